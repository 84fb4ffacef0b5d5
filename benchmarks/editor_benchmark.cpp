// Cost of the editor's repaint work: one full paint of the editor with all its controls into an
// image at 100 % and 150 %, and one status-poll tick. The editor repaints everything twenty
// times a second, so a full paint at 150 % should stay well under 4 ms.
//
// These need a display; without DISPLAY they are not registered and a note says so.
#include "Editor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    TavroProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };

    explicit OpenEditor (float scale)
    {
        // A playing phrase draws everything a paint can draw, play head included.
        processor.phrasePosition.store (3.3);
        dynamic_cast<TavroEditor&> (*editor).setViewScale (scale);
    }
};

void fullPaint (benchmark::State& state, float scale)
{
    OpenEditor open (scale);
    juce::Image image (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true);

    // The first paint of a process loads the fonts' glyphs; the timer's repaints never do.
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 600));
    }
}

void timerTick (benchmark::State& state)
{
    OpenEditor open (1.0f);
    auto& editor = dynamic_cast<TavroEditor&> (*open.editor);

    for (auto _ : state)
        editor.timerCallback();
}

bool registerEditorBenchmarks()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        std::cerr << "Editor benchmarks skipped: they need a display and DISPLAY is not set.\n";
        return false;
    }

    benchmark::RegisterBenchmark ("EditorFullPaint/100%", fullPaint, 1.0f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("EditorFullPaint/150%", fullPaint, 1.5f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("EditorTimerTick", timerTick)->Unit (benchmark::kMillisecond);
    return true;
}

const bool editorBenchmarksRegistered = registerEditorBenchmarks();
} // namespace
