// Editing commands through the editor's buttons, setting controls and keys: which control runs
// which command, what the controls show afterwards, and the messages in the status line (one
// table of control, command and status). The
// commands' own rules are tested without a window in tests/unit/WorkingPhraseTest.cpp.
#include "EditorHarness.h"
#include "EditorSettings.h"

namespace
{
// The processor's first phrase (Phrygian dominant, Flow / Goa, seed 1, 32 steps).
const std::string firstPhrase = "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as";

struct CommandCase
{
    const char* button;
    std::string expected;
    uint32_t seed;
};

const CommandCase commandCases[] = {
    { "VARIATION", "0s 1s 3 3r 0as 2r 3ras 2a 0s 0 0s 4r 0 2a 0a 0s 0 2s 0 1r 0 0a 0s 0 0 0r 0 0r 0as 1a 0 1a", 2 },
    { "REVERSE", "2as 0 0s 0a 0r 0 0a 0 0 0s 0a 0a 0 0 2s 0 1a 3ra 2a 0 4r 3 2a 0s 2a 3ras 2r 0as 3r 3 1s 0", 1 },
    { "ROTATE", "2as 0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0", 1 },
    { "+ DEGREE", "1 2s 4 4r 1as 3r 4ras 3a 1s 3a 4 5r 1 3a 4ra 2a 1 3s 1 1 1a 1a 1s 1 1 1a 1 1r 1a 1s 1 3as", 1 },
    { "- DEGREE", "0 0s 2 2r 0as 1r 2ras 1a 0s 1a 2 3r 0 1a 2ra 0a 0 1s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 1as", 1 },
};

struct EditorCommands : EditorHarness, ::testing::WithParamInterface<CommandCase>
{
};

struct EditorEditing : EditorHarness
{
};
} // namespace

// Every table entry runs the same check. The processor's first phrase is the starting point. One
// click changes it in both the editor and the processor and leaves exactly one undo step. UNDO
// then restores the phrase in both, and REDO puts the changed phrase back in both.
TEST_P (EditorCommands, ChangesThePhraseAndUndoesInOneStep)
{
    const auto& c = GetParam();
    const auto before = editor->editing().melody();
    // Each expected string in the table is derived from this phrase, so the test stops here if the
    // processor starts from another one rather than comparing against stale expectations.
    ASSERT_EQ (describeSteps (before, 32), firstPhrase);

    click (c.button);
    const auto after = editor->editing().melody();
    EXPECT_EQ (describeSteps (after, 32), c.expected);
    // Only VARIATION moves the seed (to 2). The other commands keep seed 1 and change only the
    // steps.
    EXPECT_EQ (after.seed, c.seed);
    // The processor holds the edited phrase as soon as the click returns, with no tick in between.
    EXPECT_EQ (processor.melody(), after);
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
    EXPECT_TRUE (button ("UNDO").isEnabled());
    EXPECT_FALSE (button ("REDO").isEnabled());

    click ("UNDO");
    EXPECT_EQ (editor->editing().melody(), before);
    EXPECT_EQ (processor.melody(), before);
    EXPECT_FALSE (button ("UNDO").isEnabled());

    click ("REDO");
    EXPECT_EQ (editor->editing().melody(), after);
    EXPECT_EQ (processor.melody(), after);
}

INSTANTIATE_TEST_SUITE_P (Buttons, EditorCommands, ::testing::ValuesIn (commandCases),
                          [] (const auto& testCase)
                          {
                              // Test names may hold only letters and digits, so the caption is
                              // reduced to its letters. Without the suffix, "+ DEGREE" and "-
                              // DEGREE" would both become "DEGREE". The minus case becomes
                              // "DEGREEDown", which keeps every name unique.
                              std::string name;
                              // The cast to unsigned char keeps std::isalpha defined for bytes
                              // above 127.
                              for (const char* c = testCase.param.button; *c != 0; ++c)
                                  if (std::isalpha ((unsigned char) *c))
                                      name += *c;
                              return name + (std::string (testCase.param.button)[0] == '-' ? "Down" : "");
                          });

TEST_F (EditorEditing, GenerateAdvancesTheSeedAndBuildsAFreshPhrase)
{
    // The expectation is the current phrase regenerated with seed 2 and every setting kept, which
    // is what one GENERATE press from seed 1 should give.
    auto expected = editor->editing().melody();
    expected.seed = 2;
    expected.generate (false);

    click ("GENERATE");
    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (processor.melody(), expected);
    EXPECT_EQ (seedField().getText(), "2");
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
}

TEST_F (EditorEditing, GenerateUsesASeedTypedWithoutReturn)
{
    // A press that does not come from the pointer (a screen reader's) finds the seed still being
    // typed; a click is tested on screen (EditorOnScreen).
    typeSeed ("41");
    // The seed 41 was typed without Return, yet GENERATE starts from it. It advances to 42 and
    // generates from that.
    auto expected = editor->editing().melody();
    expected.seed = 42;
    expected.generate (false);

    // triggerClick posts the click as a message, so the messages are delivered before the result
    // is checked.
    button ("GENERATE").triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (seedField().getText(), "42");

    click ("UNDO");
    EXPECT_EQ (editor->editing().melody().seed, 41u) << "the typed seed is its own undo step, as with Return";
}

TEST_F (EditorEditing, AnEditAfterUndoDiscardsTheRedoHistory)
{
    // GENERATE then UNDO leaves exactly one step to redo.
    click ("GENERATE");
    click ("UNDO");
    EXPECT_TRUE (button ("REDO").isEnabled());

    // Any new edit drops the redo step. The REDO click below therefore does nothing, and the
    // rotated phrase stays.
    click ("ROTATE");
    EXPECT_FALSE (button ("REDO").isEnabled());
    const auto rotated = editor->editing().melody();
    click ("REDO");
    EXPECT_EQ (editor->editing().melody(), rotated);
}

TEST_F (EditorEditing, StepTogglesSetTheSelectedStepsFlags)
{
    const auto before = editor->editing().melody();
    ASSERT_EQ (editor->editing().selectedStep(), 0);

    // Each toggle acts on step 0, the selected step, and each one is its own undo step, four in
    // all.
    for (const auto* caption : { "REST", "ACCENT", "SLIDE", "LOCK" })
    {
        SCOPED_TRACE (caption);
        click (captioned (caption));
        EXPECT_TRUE (captioned (caption).getToggleState());
    }

    const auto& step = editor->editing().melody().steps[0];
    EXPECT_TRUE (step.rest && step.accent && step.slide && step.locked);
    EXPECT_EQ (processor.melody(), editor->editing().melody());
    EXPECT_EQ (editor->editing().undoHistory().size(), 4u);

    // Clicking LOCK again clears it as a fifth undo step. Five UNDO clicks then return to the
    // phrase as it was before the toggles.
    click (captioned ("LOCK"));
    EXPECT_FALSE (editor->editing().melody().steps[0].locked);
    for (int i = 0; i < 5; ++i)
        click ("UNDO");
    EXPECT_EQ (editor->editing().melody(), before);
}

TEST_F (EditorEditing, SettingChangesKeepTheStepsAndTakeOneUndoStep)
{
    const auto before = editor->editing().melody();
    // Combo box ids are one above the value they stand for. Id 3 gives key 2, and PHRASE LENGTH id
    // 1 gives 16 steps. sendNotificationSync makes each change reach the editor before the next
    // line.
    named<juce::ComboBox> ("ROOT NOTE").setSelectedId (3, juce::sendNotificationSync);
    named<juce::Slider> ("SWING").setValue (40.0, juce::sendNotificationSync);
    named<juce::ComboBox> ("PHRASE LENGTH").setSelectedId (1, juce::sendNotificationSync);

    auto expected = before;
    expected.key = 2;
    expected.swing = 40;
    expected.length = 16;
    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (processor.melody(), expected);
    EXPECT_EQ (editor->editing().undoHistory().size(), 3u);
    // With 16 steps the step line reads "1 bar", against "2 bars" for the 32 steps checked at the
    // end of the arrow-key test.
    EXPECT_EQ (stepInfo().getText(), "STEP 1   /   D3   /   1 bar");
}

TEST_F (EditorEditing, ASliderDragIsOneUndoStep)
{
    auto& density = named<juce::Slider> ("NOTE DENSITY");
    // Changes between drag start and drag end are gathered into one undo step. Three values are
    // set here, the density ends at 40, and UNDO goes back to the first phrase's 85.
    density.onDragStart();
    for (const double value : { 60.0, 50.0, 40.0 })
        density.setValue (value, juce::sendNotificationSync);
    density.onDragEnd();

    EXPECT_EQ (editor->editing().melody().density, 40);
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
    click ("UNDO");
    EXPECT_EQ (editor->editing().melody().density, 85);
}

// One case is the text typed into the seed field, the seed the phrase holds after Return, and how
// many undo steps that took.
struct SeedCase
{
    const char* text;
    uint32_t stored;
    size_t undoSteps;
};

struct EditorSeed : EditorHarness, ::testing::WithParamInterface<SeedCase>
{
};

TEST_P (EditorSeed, ReturnStoresOnlySeedsInRange)
{
    const auto& c = GetParam();
    auto expected = editor->editing().melody();
    expected.seed = c.stored;

    // Return commits the typed text. The pending messages are delivered so the commit has been
    // handled before the check.
    typeSeed (c.text).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();

    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (seedField().getText(), juce::String (c.stored));
    EXPECT_EQ (editor->editing().undoHistory().size(), c.undoSteps);
}

// "1" equals the current seed, so it takes no step. Empty text, "0" and 4294967296 (one past the
// largest 32-bit value) are refused, and the field goes back to 1. The test expects 4294967295 to
// be stored as vn::largestSeed.
INSTANTIATE_TEST_SUITE_P (Texts, EditorSeed,
                          ::testing::Values (SeedCase { "1", 1, 0 }, SeedCase { "", 1, 0 }, SeedCase { "0", 1, 0 },
                                             SeedCase { "4294967296", 1, 0 }, SeedCase { "4294967295", vn::largestSeed, 1 },
                                             SeedCase { "77", 77, 1 }));

TEST_F (EditorEditing, SeedFieldAcceptsOnlyTenDigits)
{
    // Letters are dropped and the digits stop at ten. "12a3456789012" keeps "123456789012", and
    // only its first ten digits "1234567890" are kept.
    typeSeed ({}).insertTextAtCaret ("12a3456789012");
    EXPECT_EQ (seedField().typedText(), "1234567890");
}

TEST_F (EditorEditing, StartingPointsApplyOnlyWhenChosen)
{
    const auto before = processor.melody();
    // The box shows a starting point at first, but the phrase matches the processor's until one is
    // chosen.
    EXPECT_EQ (named<juce::ComboBox> ("Starting point").getText(), "Goa spiral");
    EXPECT_EQ (editor->editing().melody(), before);

    // The box id is passed straight to vn::applyStartingPoint. The HARMONY box then shows the
    // setting that starting point put in, and the change is one undo step.
    named<juce::ComboBox> ("Starting point").setSelectedId (3, juce::sendNotificationSync);
    auto expected = before;
    vn::applyStartingPoint (expected, 3);
    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (named<juce::ComboBox> ("HARMONY").getText(), "Scale thirds");
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
}

TEST_F (EditorEditing, OutsideChangeClearsBothHistories)
{
    click ("GENERATE");
    click ("GENERATE");
    click ("UNDO");
    ASSERT_TRUE (button ("UNDO").isEnabled() && button ("REDO").isEnabled());

    // A phrase set in the processor from outside the editor, as a restored host state would be.
    // The editor adopts it on its next tick and empties both histories, since the old steps no
    // longer apply to it.
    const auto restored = phraseWith ([] (vn::Melody& m) { m.tempo = 128; });
    ASSERT_TRUE (processor.setMelody (restored));
    editor->timerCallback();

    EXPECT_EQ (editor->editing().melody(), restored);
    EXPECT_TRUE (editor->editing().undoHistory().empty());
    EXPECT_TRUE (editor->editing().redoHistory().empty());
    EXPECT_FALSE (button ("UNDO").isEnabled());
    EXPECT_FALSE (button ("REDO").isEnabled());
    EXPECT_EQ (named<juce::Slider> ("MANUAL TEMPO").getValue(), 128.0);
}

TEST_F (EditorEditing, OutsideChangeWaitsForTheGestureToEnd)
{
    const auto mine = editor->editing().melody();
    const auto restored = phraseWith ([] (vn::Melody& m) { m.tempo = 128; });

    auto& density = named<juce::Slider> ("NOTE DENSITY");
    // While a drag is under way the editor keeps its own phrase over the outside one. It takes the
    // outside phrase only on the first tick after the drag ends.
    density.onDragStart();
    ASSERT_TRUE (processor.setMelody (restored));
    editor->timerCallback();
    EXPECT_EQ (editor->editing().melody(), mine);

    density.onDragEnd();
    editor->timerCallback();
    EXPECT_EQ (editor->editing().melody(), restored);
    EXPECT_TRUE (editor->editing().undoHistory().empty());
}

TEST_F (EditorEditing, ArrowKeysMoveTheSelectionAndNudgeTheDegree)
{
    // Left at step 0 is still consumed but does not wrap. Moving the selection never adds an undo
    // step.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (editor->editing().selectedStep(), 0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (editor->editing().selectedStep(), 2);
    EXPECT_TRUE (editor->editing().undoHistory().empty());

    // Step 2 of the first phrase has degree 3. Up gives 4, and two downs give 2. Each nudge is an
    // undo step, three in all, and reaches the processor at once.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (editor->editing().melody().steps[2].degree, 4);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (editor->editing().melody().steps[2].degree, 2);
    EXPECT_EQ (processor.melody().steps[2].degree, 2);
    EXPECT_EQ (editor->editing().undoHistory().size(), 3u);

    // Forty presses to the right stop at step 31, the last of the 32 steps, which the step line
    // shows as "STEP 32".
    for (int i = 0; i < 40; ++i)
        press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (editor->editing().selectedStep(), 31);
    EXPECT_EQ (stepInfo().getText(), "STEP 32   /   E3   /   2 bars");
}

TEST_F (EditorEditing, CtrlZUndoesAndCtrlShiftZRedoes)
{
    const auto before = editor->editing().melody();
    click ("ROTATE");
    const auto rotated = editor->editing().melody();

    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0x1a)));
    EXPECT_EQ (editor->editing().melody(), before);
    EXPECT_TRUE (press (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'Z')));
    EXPECT_EQ (editor->editing().melody(), rotated);

    // Ctrl+Shift+Z is consumed even with nothing to redo, so a host does not receive it.
    EXPECT_TRUE (press (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'Z')))
        << "with nothing to redo the key is still used";
    EXPECT_EQ (editor->editing().melody(), rotated);

    // Keys the editor does not handle return false and leave the phrase alone.
    EXPECT_FALSE (press (juce::KeyPress ('z', juce::ModifierKeys::altModifier, 'z')));
    EXPECT_FALSE (press (juce::KeyPress ('x', juce::ModifierKeys::ctrlModifier, 'x')));
    EXPECT_FALSE (press (juce::KeyPress ('q', {}, 'q')));
    EXPECT_EQ (editor->editing().melody(), rotated);
}

TEST_F (EditorEditing, SpaceAndThePlayButtonRequestPlayOrStop)
{
    // Space while stopped leaves a play request for the processor.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::play);

    // Once a block reports playing, the play button asks for a stop instead. Neither request
    // touches the phrase.
    processor.report ([] (tavro::PlaybackStatus& s) { s.playing = true; });
    click ("Play or stop melody");
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::stop);
    EXPECT_EQ (editor->editing().melody(), processor.melody());
}

// While nothing could play, PLAY and Space leave no request behind to start the phrase once the
// reason has gone; the transport state says why, and the button shows what really plays.
TEST_F (EditorEditing, NothingIsRequestedWhileNothingCouldPlay)
{
    struct Case
    {
        const char* what;
        bool outputOpen;
        tavro::MidiInputMode mode;
        bool playing; // as the last block reported it
        const char* caption;
        const char* state;
    };
    // All three cases without an audio output expect this text, whatever the MIDI input mode.
    const char* const noOutput = "No audio output: open Options > Audio/MIDI Settings";
    const Case cases[] = {
        { "no audio output", false, tavro::MidiInputMode::off, false, "PLAY", noOutput },
        { "no audio output since a block reported playing", false, tavro::MidiInputMode::off, true, "PLAY", noOutput },
        { "no audio output in Play while held", false, tavro::MidiInputMode::playWhileHeld, false, "PLAY", noOutput },
        { "Play while held, no key held", true, tavro::MidiInputMode::playWhileHeld, false, "PLAY", "Waiting for a key" },
        { "Play while held under a key", true, tavro::MidiInputMode::playWhileHeld, true, "STOP", "Preview playing" },
    };
    // Each case sets the output check, the MIDI input mode and the reported playing state, then
    // lets the editor take them on a tick. It then presses both Space and PLAY and expects no
    // request from either. After another tick it checks the button caption and the transport state
    // text.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The lambda copies the case's flag, so the check stays valid after the loop moves on.
        editor->setAudioOutputCheck ([open = c.outputOpen] { return open; });
        setHostParameter (processor, tavro::parameters::midiInput.id, (float) c.mode);
        processor.report ([&] (tavro::PlaybackStatus& s) { s.playing = c.playing; });
        editor->timerCallback();

        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
        click ("Play or stop melody");
        EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::none);
        editor->timerCallback();
        EXPECT_EQ (withID<juce::Button> ("transportPlay").getButtonText(), c.caption);
        EXPECT_EQ (named<juce::Label> ("Transport state").getText(), c.state);
    }

    // With an audio device and the keys' transport gone, PLAY plays again.
    editor->setAudioOutputCheck ([] { return true; });
    // With the MIDI input mode off and nothing reported playing, a PLAY click leaves a play
    // request once more.
    setHostParameter (processor, tavro::parameters::midiInput.id, (float) tavro::MidiInputMode::off);
    processor.report ([] (tavro::PlaybackStatus& s) { s.playing = false; });
    click ("Play or stop melody");
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::play);
}

namespace
{
// The three status line texts the refused controls below are expected to show.
const std::string rangeRefused = "Unlock out-of-range steps before reducing range or changing scale.";
const std::string commitRejected = "Change rejected: unlock out-of-range notes first. Previous phrase preserved.";
const std::string stepLocked = "This note is locked. Disable LOCK to edit its pitch.";

// A control operated on a known phrase: the command it runs, seen as the change to the phrase and
// the undo steps it took, and what the status line says. The commands' rules themselves are the
// working phrase's and are tested there; this table shows that each control reaches its command
// and that the window shows the outcome.
struct ControlCase
{
    const char* name;
    std::function<void (vn::Melody&)> start;   // applied to the first phrase, which is then adopted
    std::function<void (EditorHarness&)> operate;
    std::function<void (vn::Melody&)> change;  // the command's change to the phrase; none when refused
    size_t undoSteps;
    std::string status;                        // empty: the tempo line stays
};

// Lets a failing case print as its name. The struct holds std::function members, which have no
// printer of their own.
void PrintTo (const ControlCase& c, std::ostream* out) { *out << c.name; }

// Puts a locked step at degree 18 with range 3 in natural minor. Choosing a smaller PITCH RANGE is
// then refused.
void lockHighStep (vn::Melody& m, int step)
{
    m.scale = vn::naturalMinor;
    m.range = 3;
    m.steps[(size_t) step].degree = 18;
    m.steps[(size_t) step].locked = true;
}

// Builds a case action that selects an id in the named combo box and notifies the editor
// synchronously. Id 0 leaves the box with nothing selected.
std::function<void (EditorHarness&)> choose (const char* box, int id)
{
    return [=] (EditorHarness& t) { t.named<juce::ComboBox> (box).setSelectedId (id, juce::sendNotificationSync); };
}

// Cases without a start run on the first phrase as it is. Cases without a change expect the phrase
// unchanged. An empty status expects the tempo line that was there before.
const ControlCase controlCases[] = {
    { "RangeBelowALockedStep", [] (vn::Melody& m) { lockHighStep (m, 5); }, choose ("PITCH RANGE", 2), {}, 0, rangeRefused },
    // Step 40 lies beyond the 32-step phrase and is not drawn.
    { "RangeBelowALockedStepPastTheEnd", [] (vn::Melody& m) { lockHighStep (m, 40); }, choose ("PITCH RANGE", 2), {}, 0,
      rangeRefused },
    // A starting point narrows the span to two octaves without the range check; the locked high
    // step makes the result invalid, and the refused commit still takes its undo step.
    { "StartingPointBelowALockedStep",
      [] (vn::Melody& m)
      {
          // Range 3 with step 3 at degree 20 and locked. The starting point chosen below narrows
          // the span, which leaves this step out of range.
          m.range = 3;
          m.steps[3].degree = 20;
          m.steps[3].locked = true;
      },
      choose ("Starting point", 2), {}, 1, commitRejected },
    { "UpOnALockedStep", [] (vn::Melody& m) { m.steps[0].locked = true; },
      [] (EditorHarness& t) { t.press (juce::KeyPress (juce::KeyPress::upKey)); }, {}, 0, stepLocked },
    { "ScaleWithoutSelection", {}, choose ("SCALE", 0), {}, 0, {} },
    { "RangeWithoutSelection", {}, choose ("PITCH RANGE", 0), {}, 0, {} },
    { "RootNote", {}, choose ("ROOT NOTE", 3), [] (vn::Melody& m) { m.key = 2; }, 1, {} },
    { "Swing", {}, [] (EditorHarness& t) { t.named<juce::Slider> ("SWING").setValue (40.0, juce::sendNotificationSync); },
      [] (vn::Melody& m) { m.swing = 40; }, 1, {} },
    { "Up", {}, [] (EditorHarness& t) { t.press (juce::KeyPress (juce::KeyPress::upKey)); },
      [] (vn::Melody& m) { m.steps[0].degree = 1; }, 1, {} },
    { "Slide", {}, [] (EditorHarness& t) { t.click (t.captioned ("SLIDE")); }, [] (vn::Melody& m) { m.steps[0].slide = true; },
      1, {} },
};

// expectControlsShow checks every control against the expected phrase, not only the one that was
// operated.
struct EditorControls : EditorHarness, ::testing::WithParamInterface<ControlCase>
{
    // Every setting control, the seed and the step line show the working phrase.
    void expectControlsShow (const vn::Melody& m)
    {
        using namespace tavro::editorSettings;
        for (int i = 0; i < boxCount; ++i)
        {
            auto& box = named<juce::ComboBox> (texts[(size_t) i].caption);
            // Each combo box must show the item whose id idForValue gives for its field, read from
            // the phrase through the member pointer in boxFields.
            EXPECT_EQ (box.getText(), box.getItemText (box.indexOfItemId (idForValue (i, m.*boxFields[(size_t) i]))))
                << texts[(size_t) i].caption;
        }
        // The slider captions follow the combo box captions in texts, so slider i is at index
        // boxCount + i.
        for (int i = 0; i < sliderCount; ++i)
            EXPECT_EQ ((int) named<juce::Slider> (texts[(size_t) (boxCount + i)].caption).getValue(),
                       m.*tavro::editorSettings::sliders[(size_t) i].field)
                << texts[(size_t) (boxCount + i)].caption;
        EXPECT_EQ (seedField().getText(), juce::String (m.seed));
        // Only the start of the step line is checked, that it names the selected step, numbered
        // from 1.
        EXPECT_TRUE (stepInfo().getText().startsWith ("STEP " + juce::String (editor->editing().selectedStep() + 1) + " "));
    }
};
} // namespace

TEST_P (EditorControls, RunTheirCommandAndShowTheOutcome)
{
    const auto& c = GetParam();
    auto phrase = processor.melody();
    if (c.start)
    {
        c.start (phrase);
        // Adopting the changed start phrase sets the baseline that the expected phrase and undo
        // count are measured from.
        adopt (phrase);
    }
    // The line is captured before operating. Cases without a message must leave exactly this text.
    const auto tempoLine = statusLine().getText();
    ASSERT_TRUE (tempoLine.contains (" BPM  /  ")) << tempoLine;

    c.operate (*this);

    auto expected = phrase;
    if (c.change)
        c.change (expected);
    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (processor.melody(), expected);
    EXPECT_EQ (editor->editing().undoHistory().size(), c.undoSteps);
    expectControlsShow (expected);

    const auto status = c.status.empty() ? tempoLine : juce::String (c.status);
    EXPECT_EQ (statusLine().getText(), status);
    // One more tick must not replace a message with the tempo line, nor the tempo line with
    // anything else.
    editor->timerCallback();
    EXPECT_EQ (statusLine().getText(), status) << "held over a tick";
}

INSTANTIATE_TEST_SUITE_P (Table, EditorControls, ::testing::ValuesIn (controlCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
