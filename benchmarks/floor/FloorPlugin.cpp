// The floor of the editor's idle cost: a plug-in with the same stand-alone wrapper, the same
// output bus and an editor of the same size as the real one, which paints once (a plain fill)
// and has no timer. Whatever the message thread spends with this window open (the wrapper, the
// audio device's callbacks, the framework's own timers) any editor of this size pays;
// scripts/measure-editor.sh compares the real editor against it.
//
// With TAVRO_FLOOR_MOVING set, the editor also moves a one-pixel line across a strip as tall as
// the piano roll, twenty times a second, repainting only the line's old and new place: the least
// that any moving play head costs in the framework's window code.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class FloorEditor : public juce::AudioProcessorEditor
{
public:
    FloorEditor (juce::AudioProcessor& p, int width, int height, bool moving) : juce::AudioProcessorEditor (p)
    {
        setOpaque (true);
        setSize (width, height);
        if (moving)
            refreshes = std::make_unique<juce::VBlankAttachment> (this, [this] { moveLine(); });
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff0d141e));
        g.setColour (juce::Colours::white);
        g.fillRect (lineArea());
    }

private:
    juce::Rectangle<int> lineArea() const { return { lineX, getHeight() / 2, 1, getHeight() / 4 }; }

    void moveLine()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastMove < 45.0)
            return;
        lastMove = now;
        repaint (lineArea());
        lineX = (lineX + 15) % getWidth();
        repaint (lineArea());
    }

    std::unique_ptr<juce::VBlankAttachment> refreshes;
    double lastMove = 0.0;
    int lineX = 0;
};

class FloorProcessor : public juce::AudioProcessor
{
public:
    FloorProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Preview", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "TAVRO floor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return true; }
    bool hasEditor() const override { return true; }

    // The size in pixels comes from TAVRO_FLOOR_SIZE ("width x height"), so that the floor is
    // measured at the same window size as the editor it stands for.
    juce::AudioProcessorEditor* createEditor() override
    {
        const auto size = juce::StringArray::fromTokens (
            juce::SystemStats::getEnvironmentVariable ("TAVRO_FLOOR_SIZE", "1080x936"), "x", "");
        return new FloorEditor (*this, size[0].getIntValue(), size[1].getIntValue(),
                                juce::SystemStats::getEnvironmentVariable ("TAVRO_FLOOR_MOVING", {}).isNotEmpty());
    }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FloorProcessor();
}
