// Cost of the editor's repaint work: one full paint of the editor with all its controls into an
// image at 100 % and 150 % (opening, resizing, a changed phrase), the repaint of the columns that
// a playing tick repaints, and one status-poll tick.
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
        // A playing phrase draws everything a paint can draw, play head included (from the
        // editor's next tick).
        processor.phrasePosition.store (3.3);
        auto& tavroEditor = dynamic_cast<TavroEditor&> (*editor);
        tavroEditor.timerCallback();
        tavroEditor.setViewScale (scale);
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

// What a playing tick costs to paint: the columns of the old and the new play head (steps 3 to 6
// of the 32-step phrase), clipped as the window clips a partial repaint.
void playHeadColumns (benchmark::State& state, float scale)
{
    OpenEditor open (scale);
    auto& editor = dynamic_cast<TavroEditor&> (*open.editor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    const auto roll = TavroEditor::designArea (editorLayout::roll).toFloat();
    const float column = roll.getWidth() / 32.0f;
    const auto columns = roll.withX (roll.getX() + 3.0f * column).withWidth (4.0f * column);
    const auto pixels = columns.transformedBy (editor.viewTransform).getSmallestIntegerContainer();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (pixels);
        editor.paintEntireComponent (g, true);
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
    benchmark::RegisterBenchmark ("EditorPlayHeadColumns/100%", playHeadColumns, 1.0f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("EditorPlayHeadColumns/150%", playHeadColumns, 1.5f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("EditorTimerTick", timerTick)->Unit (benchmark::kMillisecond);
    return true;
}

const bool editorBenchmarksRegistered = registerEditorBenchmarks();
} // namespace
