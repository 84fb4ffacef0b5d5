// The framework version that every piece of this folder was written against: each copies rules
// out of the framework's own source or relies on how its private classes behave (README.md beside
// this header says which and why). Any other version may differ in exactly those places, and
// nothing but a pixel-for-pixel comparison would tell; so each piece includes this header, and
// building against another version stops here until the pieces have been checked against it.
#pragma once

#include <juce_core/juce_core.h>

static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "source/editor/framework/ mirrors the internals of framework version 7.0.5: check every "
               "piece listed in its README.md against this version's source, then update this check");
