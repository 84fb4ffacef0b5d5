// Time of the first editor opening in a fresh process: creating the editor and its first paint
// of the whole window, the way a host shows it. Prints milliseconds.
//
//   tavro_editor_opening tavro   the plug-in's editor at its remembered size (1080 x 936)
//   tavro_editor_opening floor   an editor of the same size that paints its background and one
//                                line of text: what any editor pays the first time (the
//                                framework's font set-up, the window-sized image)
//
//   ... screens-known            the same, with the framework's list of screens read before the
//                                clock starts. Reading it first connects to the display and sets
//                                up the framework's side of it, once per process; the window any
//                                editor opens in reads it, TAVRO's editor reads it itself to fit
//                                the screen, the floor never does.
//
// One opening per process, because only the first one pays for what the process loads once;
// scripts/measure-editor-opening.sh runs it many times, taking turns with other builds.
#include "Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
struct FloorEditor : juce::AudioProcessorEditor
{
    explicit FloorEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        setOpaque (true);
        setSize (TavroProcessor::EditorSize::defaultWidth, TavroProcessor::EditorSize::defaultHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff0d141e));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText ("VARNEL", getLocalBounds().removeFromTop (40), juce::Justification::centred);
    }
};

std::unique_ptr<juce::AudioProcessorEditor> openEditor (TavroProcessor& processor, bool floor)
{
    if (floor)
        return std::make_unique<FloorEditor> (processor);
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}
} // namespace

int main (int argc, char** argv)
{
    const bool screensKnown = argc == 3 && std::strcmp (argv[2], "screens-known") == 0;
    if ((argc != 2 && ! screensKnown) || (std::strcmp (argv[1], "tavro") != 0 && std::strcmp (argv[1], "floor") != 0))
    {
        std::fprintf (stderr, "usage: %s tavro|floor [screens-known]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TavroProcessor processor;
    if (screensKnown)
        juce::Desktop::getInstance().getDisplays();

    const auto start = std::chrono::steady_clock::now();
    auto editor = openEditor (processor, std::strcmp (argv[1], "floor") == 0);
    juce::Image window (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
    {
        juce::Graphics g (window);
        editor->paintEntireComponent (g, true);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    std::printf ("%.2f\n", elapsed.count());
    editor.reset();
    return 0;
}
