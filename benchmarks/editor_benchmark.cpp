// Cost of the editor's repaint work: one full paint of the editor with all its controls into an
// image at 100 % and 150 % (opening, resizing, a changed phrase), what a playing tick paints to
// move the play head, and one status-poll tick.
//
// These need a display; without DISPLAY they are not registered and a note says so.
#include "Editor.h"
#include "../tests/unit/ProcessorAccess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    ReportingProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };

    explicit OpenEditor (float scale)
    {
        // A playing phrase draws everything a paint can draw, play head included (from the
        // editor's next tick).
        processor.report ([] (tavro::PlaybackStatus& s) { s.phrasePosition = 3.3; });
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

// What a playing tick costs to paint: the window's copy of the editor's kept image where the
// old and the new play head lie (a quarter note apart), and the line drawn over it.
void playHeadMove (benchmark::State& state, float scale)
{
    OpenEditor open (scale);
    auto& editor = dynamic_cast<TavroEditor&> (*open.editor);
    auto& kept = *editor.getCachedComponentImage();
    juce::Image window (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (window);
        kept.paint (g);
    }

    const auto roll = TavroEditor::designArea (tavro::editorLayout::roll).toFloat();
    const auto lineAt = [&] (float x)
    { return roll.withX (x).withWidth (1.0f).transformedBy (editor.view()).getSmallestIntegerContainer().expanded (1); };
    juce::RectangleList<int> strips (lineAt (224.0f));
    strips.add (lineAt (290.0f));

    for (auto _ : state)
    {
        juce::Graphics g (window);
        g.reduceClipRegion (strips);
        kept.paint (g);
        benchmark::DoNotOptimize (window.getPixelAt (300, 600));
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
    benchmark::RegisterBenchmark ("EditorPlayHeadMove/100%", playHeadMove, 1.0f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("EditorPlayHeadMove/150%", playHeadMove, 1.5f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("EditorTimerTick", timerTick)->Unit (benchmark::kMillisecond);
    return true;
}

const bool editorBenchmarksRegistered = registerEditorBenchmarks();
} // namespace
