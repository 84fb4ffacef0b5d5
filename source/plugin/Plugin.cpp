#include "Plugin.h"
#include "Editor.h"

TavroProcessor::TavroProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Preview", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "TAVRO", parameters())
{
    phrase.scale = vn::phrygianDominant;
    phrase.style = vn::flowGoa;
    phrase.generate (false);
    playbackPhrase = phrase;

    if (wrapperType == wrapperType_LV2)
        newestLv2Instance = this;
}

thread_local TavroProcessor* TavroProcessor::newestLv2Instance = nullptr;

TavroProcessor::~TavroProcessor() = default;

namespace
{

// A host may set a switch to any value between 0 and 1. The framework's boolean parameter keeps
// such a value and reports it back, while the switch acts, and the state saves, only whether it
// is on; this one reports the position it acts on, so that a host reads back what the state holds.
// Any thread, like the framework's own parameters.
class SwitchParameter final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TavroProcessor::parameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { "follow", 0 }, "Follow DAW", true));
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { "monitor", 0 }, "Preview sound", true));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 0 }, "Preview level",
                                                             juce::NormalisableRange<float> (0.0f, 0.5f), 0.18f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "tone", 0 }, "Preview tone",
                                                              juce::StringArray { "Soft pluck", "Bright pluck", "Pure sine" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "midiInput", 0 }, "MIDI input",
                                                              juce::StringArray (tavro::midiInputModeNames.data(),
                                                                                 (int) tavro::midiInputModeNames.size()),
                                                              0));
    return layout;
}

const juce::String TavroProcessor::getName() const { return "Varnel TAVRO"; }

void TavroProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    localPosition = 0.0;
    appliedChangeCounter = 0;
    sequencer.restart = true;
    hostRun = {};

    voices.silenceAll();

    overrideActive = false;
    localPlaying = false;
    lastFollowing = false;
    lastHostPlaying = false;
    heldKeys.releaseAll(); // their releases may never come; the latched key stays
    heldPosition = 0.0;
    transportRequest.store (TransportRequest::none);
    playing.store (false);
    localOverride.store (false);
}

void TavroProcessor::releaseResources()
{
    transportRequest.store (TransportRequest::stop);
    playing.store (false);
    sequencer.restart = true;
}

double TavroProcessor::getTailLengthSeconds() const { return 0.05; }
bool TavroProcessor::acceptsMidi() const { return true; }
bool TavroProcessor::producesMidi() const { return true; }
bool TavroProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TavroProcessor::createEditor()
{
    return new TavroEditor (*this);
}

bool TavroProcessor::hasEditor() const { return true; }
int TavroProcessor::getNumPrograms() { return 1; }
int TavroProcessor::getCurrentProgram() { return 0; }
void TavroProcessor::setCurrentProgram (int) {}
const juce::String TavroProcessor::getProgramName (int) { return "Phrase"; }
void TavroProcessor::changeProgramName (int, const juce::String&) {}

bool TavroProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet().size() == 0
        && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

vn::Melody TavroProcessor::melody() const
{
    const juce::SpinLock::ScopedLockType lock (phraseLock);
    return phrase;
}

bool TavroProcessor::setMelody (const vn::Melody& candidate)
{
    return replacePhrase (candidate);
}

bool TavroProcessor::replacePhrase (const vn::Melody& candidate)
{
    if (! candidate.valid())
        return false;

    const juce::SpinLock::ScopedLockType lock (phraseLock);
    phrase = candidate;
    ++changeCounter;
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavroProcessor();
}
