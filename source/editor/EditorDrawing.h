// Drawing helpers shared by the editor's painted parts (canvas, panels, piano roll). Message
// thread only.
#pragma once

#include "EditorLayout.h"
#include "EditorTypeface.h"
#include "Melody.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavro
{

namespace editorDrawing
{
// Text may reach a little past its box (side bearings, antialiasing).
inline constexpr int textOverhang = 4;

inline juce::Rectangle<int> designArea (editorLayout::Box box) { return { box.x, box.y, box.width, box.height }; }

// Bold text in its box; nothing is laid out when the box lies outside the area being painted.
inline void drawBoldText (juce::Graphics& g, const juce::String& text, juce::Colour colour, float height,
                          juce::Rectangle<int> box, juce::Justification justification)
{
    if (! g.clipRegionIntersects (box.expanded (textOverhang)))
        return;
    g.setColour (colour);
    g.setFont (EditorTypeface::forEditor ({ height, juce::Font::bold }));
    g.drawText (text, box, justification, true);
}

// The renderer sizes the scratch table of every path it fills by the clip bounds, not by the
// path: a small shape drawn under the window-sized clip costs as much as a window-sized one.
// Clipping to the shape's surroundings first keeps the cost to the shape's own size.
template <typename Draw>
void drawShapeWithin (juce::Graphics& g, juce::Rectangle<float> shapeBounds, Draw&& draw)
{
    const juce::Graphics::ScopedSaveState aroundShape (g);
    if (g.reduceClipRegion (shapeBounds.getSmallestIntegerContainer().expanded (2)))
        draw();
}

inline juce::Font plainFont (float height) { return EditorTypeface::forEditor (juce::Font (height)); }

inline void setTextStyle (juce::Label& label, juce::Colour colour, float height)
{
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (plainFont (height));
}

// A note named with flats or sharps; C4 = MIDI 60.
inline juce::String noteName (int midiNote, bool flats)
{
    return juce::MidiMessage::getMidiNoteName (midiNote, ! flats, true, 4);
}

// A note named in the phrase's key, sharps or flats as its root and scale spell them.
inline juce::String noteName (int midiNote, const vn::Melody& key)
{
    return noteName (midiNote, vn::spellsWithFlats (key.key, key.scale));
}

// "1 bar", "2 bars".
inline juce::String barCount (int bars)
{
    return juce::String (bars) + (bars == 1 ? " bar" : " bars");
}
} // namespace editorDrawing

} // namespace tavro
