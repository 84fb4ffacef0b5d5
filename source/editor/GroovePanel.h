// "02  Shape the groove": the six slider settings of the phrase, the manual tempo among them.
// Message thread only.
#pragma once

#include "EditorPanel.h"
#include "EditorSettings.h"
#include "WorkingPhrase.h"

#include <array>

namespace tavro
{

class GroovePanel final : public EditorPanel
{
public:
    GroovePanel (WorkingPhrase&, PanelHost&, juce::LookAndFeel&);

    void show() override;
    void readSettings (vn::Melody&) const override;
    void paint (juce::Graphics&) override;
    // The manual tempo counts only while the host's tempo is not followed.
    void showTempoSource (bool followingHost);

private:
    WorkingPhrase& phrase;
    std::array<juce::Label, editorSettings::sliderCount> labels;
    std::array<juce::Slider, editorSettings::sliderCount> sliders;
};

} // namespace tavro
