// Where the live bank is kept: what editing code reads and commits to, without knowing the
// plug-in that implements it. The phrase of the PhraseStore it extends is the bank's selected
// pattern.
#pragma once

#include "PatternBank.h"
#include "PhraseStore.h"

#include <cstdint>

namespace vn
{

class BankStore : public PhraseStore
{
public:
    // A copy of the live bank.
    virtual PatternBank bank() const = 0;

    // Replaces the live bank when it is valid; false leaves everything unchanged.
    virtual bool setBank (const PatternBank&) = 0;

    // A count that moves on with every change of the live bank, so that a reader that polls it
    // copies the bank only when it may have changed.
    virtual int32_t bankChangeCount() const = 0;
};

} // namespace vn
