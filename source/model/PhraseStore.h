// Where the live phrase is kept: what editing code reads and commits to, without knowing the
// plug-in that implements it.
#pragma once

#include "Melody.h"

namespace vn
{

class PhraseStore
{
public:
    virtual ~PhraseStore() = default;

    // A copy of the live phrase.
    virtual Melody melody() const = 0;

    // Replaces the live phrase when it is valid; false leaves everything unchanged.
    virtual bool setMelody (const Melody&) = 0;
};

} // namespace vn
