/*
 * Declares the host parameters, resets the audio thread's members before playback, and hands the
 * live bank and small requests between threads. Edits from non-audio threads replace liveBank
 * under phraseLock and raise changeCounter, which the audio thread compares with
 * appliedChangeCounter to know when to copy the bank into playbackBank. Transport requests, the
 * editor size and the playback status pass through atomics instead of the lock.
 */
#include "Plugin.h"

TavroProcessor::TavroProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Preview", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "TAVRO", parameters())
{
    // A fresh instance starts with a generated phrase rather than an empty one, and playbackBank
    // starts equal to liveBank so that the first blocks play it before any hand-over.
    vn::Melody phrase;
    phrase.scale = vn::phrygianDominant;
    phrase.style = vn::flowGoa;
    phrase.generate (false);
    liveBank = vn::PatternBank::holding (phrase);
    playbackBank = liveBank;

    // Recorded for the LV2 entry point, which takes the processor the framework has just built on
    // this thread.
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

    // Answers from get() rather than the stored value, so a host that set 0.7 reads back 1, the
    // position the switch acts on.
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

std::unique_ptr<SwitchParameter> switchParameter (const tavro::parameters::Switch& p)
{
    // Every parameter uses version hint 0; the id string is what hosts and states keep.
    return std::make_unique<SwitchParameter> (juce::ParameterID { p.id, 0 }, p.name, p.defaultOn);
}

template <size_t count>
std::unique_ptr<juce::AudioParameterChoice> choiceParameter (const tavro::parameters::Choice<count>& p)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { p.id, 0 }, p.name, p.choiceNames(), p.defaultIndex);
}

} // namespace

// In the order the host sees them.
juce::AudioProcessorValueTreeState::ParameterLayout TavroProcessor::parameters()
{
    using tavro::parameters::level;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (switchParameter (tavro::parameters::follow));
    layout.add (switchParameter (tavro::parameters::monitor));
    // A linear range with no step, so the default 0.18 stays as given.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { level.id, 0 }, level.name,
                                                             juce::NormalisableRange<float> (level.minimum, level.maximum),
                                                             level.defaultValue));
    layout.add (choiceParameter (tavro::parameters::tone));
    layout.add (choiceParameter (tavro::parameters::midiInput));
    layout.add (choiceParameter (tavro::parameters::pattern));
    layout.add (switchParameter (tavro::parameters::chain));
    return layout;
}

const juce::String TavroProcessor::getName() const { return "Varnel TAVRO"; }

void TavroProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    localPosition = 0.0;
    // Zero differs from changeCounter, which starts at 1 and grows with each edit, so the next
    // block copies the live bank afresh.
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
    // The parameter's pattern plays from the first block, even a playing one; a state restored
    // before playback overrides it there with the pattern it was saved playing.
    chosenPattern = lastPatternParameter = playingPattern = values.pattern();
    // Playback starts again at position 0 outside any chain, an untaken transport request is
    // dropped, and the status reads stopped with the local override ended until a block reports.
    playOrigin = 0.0;
    chainPlace = {};
    transportRequest.store (TransportRequest::none);
    publishedStatus.markStopped (true);
}

void TavroProcessor::releaseResources()
{
    // Unlike prepareToPlay, this leaves a stop request for the next block and keeps the local
    // override flag in the status.
    transportRequest.store (TransportRequest::stop);
    publishedStatus.markStopped (false);
    sequencer.restart = true;
}

double TavroProcessor::getTailLengthSeconds() const { return 0.05; }
bool TavroProcessor::acceptsMidi() const { return true; }
bool TavroProcessor::producesMidi() const { return true; }
bool TavroProcessor::isMidiEffect() const { return false; }

bool TavroProcessor::hasEditor() const { return true; }
int TavroProcessor::getNumPrograms() { return 1; }
int TavroProcessor::getCurrentProgram() { return 0; }
void TavroProcessor::setCurrentProgram (int) {}
const juce::String TavroProcessor::getProgramName (int) { return "Phrase"; }
void TavroProcessor::changeProgramName (int, const juce::String&) {}

bool TavroProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    // No input bus, and a mono or stereo output only.
    return layouts.getMainInputChannelSet().size() == 0
        && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

vn::Melody TavroProcessor::melody() const
{
    const juce::SpinLock::ScopedLockType lock (phraseLock);
    // The copy is made under the lock, so a concurrent setBank cannot leave it half replaced.
    return liveBank.selectedPattern();
}

bool TavroProcessor::setMelody (const vn::Melody& candidate)
{
    return replacePhrase (candidate);
}

bool TavroProcessor::replacePhrase (const vn::Melody& candidate)
{
    // Validation runs before the lock is taken, so an invalid phrase never holds it and nothing
    // changes.
    if (! candidate.valid())
        return false;

    const juce::SpinLock::ScopedLockType lock (phraseLock);
    // Only the selected slot is replaced; the other patterns keep their contents.
    liveBank.patterns[(size_t) liveBank.selected] = candidate;
    // Raising the counter is what makes the audio thread copy the bank again; without it the edit
    // would not be heard.
    ++changeCounter;
    return true;
}

vn::PatternBank TavroProcessor::bank() const
{
    const juce::SpinLock::ScopedLockType lock (phraseLock);
    return liveBank;
}

bool TavroProcessor::setBank (const vn::PatternBank& candidate)
{
    if (! candidate.valid())
        return false;

    const juce::SpinLock::ScopedLockType lock (phraseLock);
    liveBank = candidate;
    ++changeCounter;
    return true;
}

int32_t TavroProcessor::bankChangeCount() const
{
    const juce::SpinLock::ScopedLockType lock (phraseLock);
    return changeCounter;
}

tavro::PlaybackStatus TavroProcessor::playbackStatus() const noexcept
{
    return publishedStatus.read();
}

void TavroProcessor::publishStatus (const tavro::PlaybackStatus& blockStatus) noexcept
{
    publishedStatus.publish (blockStatus);
}

TavroProcessor::EditorSize TavroProcessor::editorSize() const noexcept
{
    return { editorWidth.load(), editorHeight.load() };
}

void TavroProcessor::setEditorSize (EditorSize size) noexcept
{
    editorWidth.store (size.width);
    editorHeight.store (size.height);
}

void TavroProcessor::requestTransport (TransportRequest request) noexcept
{
    transportRequest.store (request);
}

TavroProcessor::TransportRequest TavroProcessor::pendingTransportRequest() const noexcept
{
    return transportRequest.load();
}

TavroProcessor::TransportRequest TavroProcessor::takeTransportRequest() noexcept
{
    // The exchange reads and clears in one step, so a request stored between a separate load and
    // store could not be lost.
    return transportRequest.exchange (TransportRequest::none);
}
