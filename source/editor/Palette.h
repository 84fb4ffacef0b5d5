// Every colour the editor paints with, named once: the window and its panels, texts, the piano
// roll and the controls. Constant data; any thread.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavro
{

namespace palette
{
// The window: its background, the gradient at the top of the canvas, the panels.
inline const juce::Colour bg { 0xff0d141e };
inline const juce::Colour gradientTop { 0xff142738 };
inline const juce::Colour panel { 0xff162333 };
inline const juce::Colour panelOutline { 0xff2d455b };

// Texts: headings and values, captions, the status and hint lines, the roll's note names. The
// accent also marks the product name, notes, ticks, thumbs and focus.
inline const juce::Colour ink { 0xffd9e7ef };
inline const juce::Colour accent { 0xff66e5c0 };
inline const juce::Colour secondaryText { 0xffaebfce };
inline const juce::Colour lineText { 0xffb1c7d7 };
inline const juce::Colour rowNameText { 0xff91a8b9 };

// The piano roll: its column lines, rests, accented notes, the marks of locked and sliding
// notes, the play head.
inline const juce::Colour barLine { 0xff658092 };
inline const juce::Colour beatLine { 0xff344d60 };
inline const juce::Colour restOutline { 0xff486071 };
inline const juce::Colour accentedNote { 0xfff7c979 };
inline const juce::Colour noteMark { 0xffffffff };
inline const juce::Colour playHead { 0xffecf8ff };

// Controls: buttons, fields (combo boxes, text fields, slider text boxes), menus, toggles,
// sliders, and the two buttons with bodies of their own.
inline const juce::Colour buttonBody { 0xff25394d };
inline const juce::Colour buttonOutline { 0xff4c667b };
inline const juce::Colour buttonFocusOutline { 0xffffd78a };
inline const juce::Colour fieldBody { 0xff101c2a };
inline const juce::Colour fieldOutline { 0xff466076 };
inline const juce::Colour menuHighlight { 0xff2a5262 };
inline const juce::Colour disabledTick { 0xff8ea5b7 };
inline const juce::Colour sliderTrack { 0xff456b78 };
inline const juce::Colour generateButtonBody { 0xff62c5ec };
inline const juce::Colour dragButtonBody { 0xff285c61 };
} // namespace palette

} // namespace tavro
