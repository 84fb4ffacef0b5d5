// A bank store kept as the processor keeps it, for driving the editing commands without one.
#pragma once

#include "BankStore.h"

// Keeps a bank as the processor does: it starts with the processor's first phrase in A and
// takes only valid banks and phrases; the phrase is the selected pattern.
class BankKept final : public vn::BankStore
{
public:
    BankKept()
    {
        vn::Melody phrase;
        phrase.scale = vn::phrygianDominant;
        phrase.style = vn::flowGoa;
        phrase.generate (false);
        kept = vn::PatternBank::holding (phrase);
    }

    vn::Melody melody() const override { return kept.selectedPattern(); }

    bool setMelody (const vn::Melody& candidate) override
    {
        if (! candidate.valid())
            return false;
        kept.patterns[(size_t) kept.selected] = candidate;
        ++changes;
        return true;
    }

    vn::PatternBank bank() const override { return kept; }

    bool setBank (const vn::PatternBank& candidate) override
    {
        if (! candidate.valid())
            return false;
        kept = candidate;
        ++changes;
        return true;
    }

    int32_t bankChangeCount() const override { return changes; }

private:
    vn::PatternBank kept;
    int32_t changes = 0;
};
