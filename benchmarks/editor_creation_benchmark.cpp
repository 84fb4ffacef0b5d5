// Cost of creating the editor and of its first paint, side by side with an empty editor of the
// same size with the same look: each iteration creates, paints once and destroys an empty editor
// and then the plug-in's editor (neither shown), so both meet the same load on a shared machine.
// The medians of each and their ratios are the counters.
//
// The first creation in the process pays what the process sets up once (the fonts, the
// framework's desktop); it is timed before the loop and reported apart (first_*), the empty
// editor first. The first opening in a fresh process has its own tool: benchmarks/opening/.
//
// Needs a display; without DISPLAY it is not registered and a note says so.
#include "Editor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
// What every editor of this size and look pays: the framework's component, the look, the size;
// it paints the background and one bold word.
struct EmptyEditor : juce::AudioProcessorEditor
{
    explicit EmptyEditor (TavroProcessor& p) : juce::AudioProcessorEditor (p)
    {
        setOpaque (true);
        setLookAndFeel (&look);
        const auto size = p.editorSize();
        setSize (size.width, size.height);
    }

    ~EmptyEditor() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (tavro::palette::bg);
        g.setColour (tavro::palette::ink);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText ("TAVRO", getLocalBounds().removeFromTop (40), juce::Justification::centred);
    }

    TavroLook look;
};

using Clock = std::chrono::steady_clock;

struct Timings
{
    double createMs;
    double paintMs;
};

template <typename MakeEditor>
Timings createPaintAndDestroy (MakeEditor&& make)
{
    const auto start = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (make());
    const auto created = Clock::now();
    juce::Image window (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
    {
        juce::Graphics g (window);
        editor->paintEntireComponent (g, true);
    }
    const auto painted = Clock::now();
    benchmark::DoNotOptimize (window.getPixelAt (600, 600));
    editor.reset();

    using Ms = std::chrono::duration<double, std::milli>;
    return { Ms (created - start).count(), Ms (painted - created).count() };
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void editorCreation (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TavroProcessor processor;
    const auto makeEmpty = [&] { return new EmptyEditor (processor); };
    const auto makeTavro = [&] { return processor.createEditor(); };

    const auto firstEmpty = createPaintAndDestroy (makeEmpty);
    const auto firstTavro = createPaintAndDestroy (makeTavro);

    std::vector<double> emptyCreate, emptyPaint, tavroCreate, tavroPaint;
    for (auto _ : state)
    {
        const auto empty = createPaintAndDestroy (makeEmpty);
        const auto tavro = createPaintAndDestroy (makeTavro);
        emptyCreate.push_back (empty.createMs);
        emptyPaint.push_back (empty.paintMs);
        tavroCreate.push_back (tavro.createMs);
        tavroPaint.push_back (tavro.paintMs);
    }

    state.counters["first_empty_create_ms"] = firstEmpty.createMs;
    state.counters["first_empty_paint_ms"] = firstEmpty.paintMs;
    state.counters["first_tavro_create_ms"] = firstTavro.createMs;
    state.counters["first_tavro_paint_ms"] = firstTavro.paintMs;
    state.counters["empty_create_ms"] = median (emptyCreate);
    state.counters["tavro_create_ms"] = median (tavroCreate);
    state.counters["create_ratio"] = median (tavroCreate) / median (emptyCreate);
    state.counters["empty_paint_ms"] = median (emptyPaint);
    state.counters["tavro_paint_ms"] = median (tavroPaint);
    state.counters["paint_ratio"] = median (tavroPaint) / median (emptyPaint);
}

bool registerEditorCreationBenchmark()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        std::cerr << "Editor creation benchmark skipped: it needs a display and DISPLAY is not set.\n";
        return false;
    }

    benchmark::RegisterBenchmark ("EditorCreation", editorCreation)->Unit (benchmark::kMillisecond)->Iterations (200);
    return true;
}

const bool editorCreationBenchmarkRegistered = registerEditorCreationBenchmark();
} // namespace
