// Editing commands through the editor's buttons, setting controls and keys: which control runs
// which command, what the controls show afterwards, and the messages in the status line. The
// commands' own rules are tested without a window in tests/unit/WorkingPhraseTest.cpp.
#include "EditorHarness.h"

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

TEST_P (EditorCommands, ChangesThePhraseAndUndoesInOneStep)
{
    const auto& c = GetParam();
    const auto before = editor->editing().melody();
    ASSERT_EQ (describeSteps (before, 32), firstPhrase);

    click (c.button);
    const auto after = editor->editing().melody();
    EXPECT_EQ (describeSteps (after, 32), c.expected);
    EXPECT_EQ (after.seed, c.seed);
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
                              std::string name;
                              for (const char* c = testCase.param.button; *c != 0; ++c)
                                  if (std::isalpha ((unsigned char) *c))
                                      name += *c;
                              return name + (std::string (testCase.param.button)[0] == '-' ? "Down" : "");
                          });

TEST_F (EditorEditing, GenerateAdvancesTheSeedAndBuildsAFreshPhrase)
{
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
    auto expected = editor->editing().melody();
    expected.seed = 42;
    expected.generate (false);

    button ("GENERATE").triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (seedField().getText(), "42");

    click ("UNDO");
    EXPECT_EQ (editor->editing().melody().seed, 41u) << "the typed seed is its own undo step, as with Return";
}

TEST_F (EditorEditing, AnEditAfterUndoDiscardsTheRedoHistory)
{
    click ("GENERATE");
    click ("UNDO");
    EXPECT_TRUE (button ("REDO").isEnabled());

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

    click (captioned ("LOCK"));
    EXPECT_FALSE (editor->editing().melody().steps[0].locked);
    for (int i = 0; i < 5; ++i)
        click ("UNDO");
    EXPECT_EQ (editor->editing().melody(), before);
}

TEST_F (EditorEditing, RangeCheckRefusesToMoveALockedStep)
{
    for (const int lockedStep : { 5, 40 }) // 40 lies beyond the 32-step phrase and is not drawn
    {
        SCOPED_TRACE (lockedStep);
        const auto phrase = phraseWith ([lockedStep] (vn::Melody& m)
                                        {
                                            m.scale = vn::naturalMinor;
                                            m.range = 3;
                                            m.steps[(size_t) lockedStep].degree = 18;
                                            m.steps[(size_t) lockedStep].locked = true;
                                        });
        adopt (phrase);

        auto& rangeBox = named<juce::ComboBox> ("PITCH RANGE");
        rangeBox.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (rangeBox.getSelectedId(), 3);
        EXPECT_EQ (statusLine().getText(), "Unlock out-of-range steps before reducing range or changing scale.");
        EXPECT_EQ (editor->editing().melody(), phrase);
        EXPECT_EQ (processor.melody(), phrase);
        EXPECT_TRUE (editor->editing().undoHistory().empty());
    }
}

TEST_F (EditorEditing, SettingChangesKeepTheStepsAndTakeOneUndoStep)
{
    const auto before = editor->editing().melody();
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
    EXPECT_EQ (stepInfo().getText(), "STEP 1   /   D3   /   1 bars");
}

TEST_F (EditorEditing, ASliderDragIsOneUndoStep)
{
    auto& density = named<juce::Slider> ("NOTE DENSITY");
    density.onDragStart();
    for (const double value : { 60.0, 50.0, 40.0 })
        density.setValue (value, juce::sendNotificationSync);
    density.onDragEnd();

    EXPECT_EQ (editor->editing().melody().density, 40);
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
    click ("UNDO");
    EXPECT_EQ (editor->editing().melody().density, 85);
}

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

    typeSeed (c.text).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();

    EXPECT_EQ (editor->editing().melody(), expected);
    EXPECT_EQ (seedField().getText(), juce::String (c.stored));
    EXPECT_EQ (editor->editing().undoHistory().size(), c.undoSteps);
}

INSTANTIATE_TEST_SUITE_P (Texts, EditorSeed,
                          ::testing::Values (SeedCase { "1", 1, 0 }, SeedCase { "", 1, 0 }, SeedCase { "0", 1, 0 },
                                             SeedCase { "4294967296", 1, 0 }, SeedCase { "4294967295", vn::largestSeed, 1 },
                                             SeedCase { "77", 77, 1 }));

TEST_F (EditorEditing, SeedFieldAcceptsOnlyTenDigits)
{
    typeSeed ({}).insertTextAtCaret ("12a3456789012");
    EXPECT_EQ (seedField().typedText(), "1234567890");
}

TEST_F (EditorEditing, RejectedCommitRestoresTheProcessorsPhrase)
{
    // A starting point narrows the span to two octaves without the range check; the locked high
    // step makes the result invalid.
    const auto phrase = phraseWith ([] (vn::Melody& m)
                                    {
                                        m.range = 3;
                                        m.steps[3].degree = 20;
                                        m.steps[3].locked = true;
                                    });
    adopt (phrase);

    named<juce::ComboBox> ("Starting point").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (editor->editing().melody(), phrase);
    EXPECT_EQ (processor.melody(), phrase);
    EXPECT_EQ (statusLine().getText(), "Change rejected: unlock out-of-range notes first. Previous phrase preserved.");
    EXPECT_EQ (named<juce::ComboBox> ("PITCH RANGE").getSelectedId(), 3);
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);

    editor->timerCallback();
    EXPECT_EQ (statusLine().getText(), "Change rejected: unlock out-of-range notes first. Previous phrase preserved.");
}

TEST_F (EditorEditing, StartingPointsApplyOnlyWhenChosen)
{
    const auto before = processor.melody();
    EXPECT_EQ (named<juce::ComboBox> ("Starting point").getText(), "Goa spiral");
    EXPECT_EQ (editor->editing().melody(), before);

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
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (editor->editing().selectedStep(), 0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (editor->editing().selectedStep(), 2);
    EXPECT_TRUE (editor->editing().undoHistory().empty());

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (editor->editing().melody().steps[2].degree, 4);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (editor->editing().melody().steps[2].degree, 2);
    EXPECT_EQ (processor.melody().steps[2].degree, 2);
    EXPECT_EQ (editor->editing().undoHistory().size(), 3u);

    for (int i = 0; i < 40; ++i)
        press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (editor->editing().selectedStep(), 31);
    EXPECT_EQ (stepInfo().getText(), "STEP 32   /   E3   /   2 bars");
}

TEST_F (EditorEditing, UpOnALockedStepIsRefusedWithAMessage)
{
    click (captioned ("LOCK"));
    const auto locked = editor->editing().melody();

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (editor->editing().melody(), locked);
    EXPECT_EQ (statusLine().getText(), "This note is locked. Disable LOCK to edit its pitch.");
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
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

    EXPECT_TRUE (press (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'Z')))
        << "with nothing to redo the key is still used";
    EXPECT_EQ (editor->editing().melody(), rotated);

    EXPECT_FALSE (press (juce::KeyPress ('z', juce::ModifierKeys::altModifier, 'z')));
    EXPECT_FALSE (press (juce::KeyPress ('x', juce::ModifierKeys::ctrlModifier, 'x')));
    EXPECT_FALSE (press (juce::KeyPress ('q', {}, 'q')));
    EXPECT_EQ (editor->editing().melody(), rotated);
}

TEST_F (EditorEditing, SpaceAndThePlayButtonRequestPlayOrStop)
{
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::play);

    processor.report ([] (tavro::PlaybackStatus& s) { s.playing = true; });
    click ("Play or stop melody");
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::stop);
    EXPECT_EQ (editor->editing().melody(), processor.melody());
}

TEST_F (EditorEditing, AListWithoutSelectionChangesNothing)
{
    const auto before = editor->editing().melody();
    for (const auto* name : { "SCALE", "PITCH RANGE" })
    {
        SCOPED_TRACE (name);
        auto& box = named<juce::ComboBox> (name);
        const auto shown = box.getText();
        box.setSelectedId (0, juce::sendNotificationSync);
        EXPECT_EQ (box.getText(), shown);
        EXPECT_EQ (editor->editing().melody(), before);
        EXPECT_TRUE (editor->editing().undoHistory().empty());
    }
}
