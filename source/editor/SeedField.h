// The seed field: the seed's digits in a field drawn as the framework draws an idle text field,
// which becomes a text editor only while the producer edits it. A framework text editor listens
// to the pointer over the whole desktop for as long as it exists, and the framework then asks the
// X server where the pointer is ten times a second; an open window should not cost the host's
// message thread that while nobody types a seed.
//
// A click or a tab into the field starts editing; Return and the loss of focus hand the typed
// text on through `onTextChange` (only when it differs), Escape drops it. A click on another
// control while editing first hands the text on, then reaches that control.
//
// Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavro
{

class SeedField final : public juce::Label
{
public:
    SeedField();

    // What the field holds: the text being typed while it is edited, else the text shown.
    juce::String typedText() const { return getText (true); }

    void paint (juce::Graphics&) override;

private:
    juce::TextEditor* createEditorComponent() override;
};

} // namespace tavro
