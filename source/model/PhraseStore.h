// The place where the live phrase is kept, as editing code sees it: a copy out, and a whole
// phrase in when it is valid. Implemented by the processor; tests give their own.
#pragma once

#include "Melody.h"

namespace vn
{

class PhraseStore
{
public:
    virtual ~PhraseStore() = default;

    virtual Melody melody() const = 0;
    virtual bool setMelody (const Melody&) = 0;
};

} // namespace vn
