// The editing commands without a window: the undo history and its limit, the range rule and the
// seed rule of a settings change, rejected commits, transforms around locked steps, step flags,
// the piano roll's modifier rules, and phrases changed elsewhere.
#include "PhraseNotation.h"
#include "WorkingPhrase.h"

#include <gtest/gtest.h>

namespace
{
using Transform = WorkingPhrase::Transform;
using StepFlag = WorkingPhrase::StepFlag;
using SettingsChange = WorkingPhrase::SettingsChange;

// Expected messages are compared as exact text, so any rewording in WorkingPhrase has to be
// repeated here.
const juce::String rejected = "Change rejected: unlock out-of-range notes first. Previous phrase preserved.";
const juce::String outOfRange = "Unlock out-of-range steps before reducing range or changing scale.";
const juce::String lockedNote = "This note is locked. Disable LOCK to edit its pitch.";

// The processor's first phrase (Phrygian dominant, Flow / Goa, seed 1, 32 steps).
const std::string firstPhrase = "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as";

// Each test gets a fresh processor and editor. Members are built in declaration order: gui starts
// JUCE before the processor, and editing comes last because its constructor takes the processor
// and a callback that writes to messages.
struct WorkingPhraseTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TavroProcessor processor;
    std::vector<juce::String> messages;
    // Every message is collected, so tests can check both which messages were sent and that none
    // were.
    WorkingPhrase editing { processor, [this] (const juce::String& text) { messages.push_back (text); } };

    // Puts a phrase into the processor the way a restored host state does, and takes it over.
    void adopt (const vn::Melody& phrase)
    {
        // ASSERT inside a void helper returns only from the helper, and the calling test goes on
        // after the fatal failure is recorded.
        ASSERT_TRUE (processor.setMelody (phrase));
        // The processor's phrase has to count as new here; a second adopt with nothing new returns
        // false, as the outside-change test shows.
        ASSERT_TRUE (editing.adoptOutsideChange());
        ASSERT_EQ (editing.workingMelody, phrase);
    }

    vn::Melody phraseWith (const std::function<void (vn::Melody&)>& change) const
    {
        // Copies the processor's phrase and leaves the processor untouched until adopt is called.
        auto m = processor.melody();
        change (m);
        return m;
    }

    // The settings of the working phrase with one change, as the editor reads them from its
    // controls, and the seed field showing the working phrase's seed.
    SettingsChange changeSettings (const std::function<void (vn::Melody&)>& change)
    {
        // Builds the candidate from the working phrase and passes its own seed as text, so the
        // seed rule sees no change and only the edited setting counts.
        auto candidate = editing.workingMelody;
        change (candidate);
        return editing.changeSettings (candidate, juce::String (editing.workingMelody.seed));
    }

    // After any commit, the processor must hold exactly the working phrase.
    void expectCommitted() const { EXPECT_EQ (processor.melody(), editing.workingMelody); }
};
} // namespace

TEST_F (WorkingPhraseTest, StartsWithTheProcessorsPhraseAndNoHistory)
{
    EXPECT_EQ (editing.workingMelody, processor.melody());
    EXPECT_EQ (describeSteps (editing.workingMelody, 32), firstPhrase);
    EXPECT_TRUE (editing.undoHistory.empty() && editing.redoHistory.empty());
    // history(false) is undo and history(true) is redo; both return false when their list is
    // empty.
    EXPECT_FALSE (editing.history (false));
    EXPECT_FALSE (editing.history (true));
}

// Each GENERATE advances the seed by one, so 101 of them from seed 1 reach 102. That makes 101
// undo steps, and only the newest 100 are kept.
TEST_F (WorkingPhraseTest, HistoryKeepsTheLatestHundredSteps)
{
    for (int i = 0; i < 101; ++i)
        editing.generate (false);
    ASSERT_EQ (editing.workingMelody.seed, 102u);
    EXPECT_EQ (editing.undoHistory.size(), 100u);

    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (editing.history (false));
    // The phrase from before the second checkpoint: the one the first GENERATE made.
    EXPECT_EQ (editing.workingMelody.seed, 2u);
    EXPECT_TRUE (editing.undoHistory.empty());
    expectCommitted();

    // A 101st undo finds nothing, returns false and leaves the phrase alone, while redo now holds
    // all 100 undone phrases.
    const auto oldest = editing.workingMelody;
    EXPECT_FALSE (editing.history (false));
    EXPECT_EQ (editing.workingMelody, oldest);
    EXPECT_EQ (editing.redoHistory.size(), 100u);
}

TEST_F (WorkingPhraseTest, UndoAndRedoMoveOnePhraseAndCommitIt)
{
    const auto before = editing.workingMelody;
    editing.transform (Transform::rotate);
    const auto rotated = editing.workingMelody;

    // Each move also commits to the processor. After one undo and one redo, the single step is
    // back in undo and redo is empty.
    EXPECT_TRUE (editing.history (false));
    EXPECT_EQ (editing.workingMelody, before);
    expectCommitted();
    EXPECT_TRUE (editing.history (true));
    EXPECT_EQ (editing.workingMelody, rotated);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory.size(), 1u);
    EXPECT_TRUE (editing.redoHistory.empty());
}

TEST_F (WorkingPhraseTest, AnEditAfterUndoDiscardsTheRedoHistory)
{
    editing.generate (false);
    editing.history (false);
    ASSERT_EQ (editing.redoHistory.size(), 1u);

    // A new edit after an undo empties redo, so redo then returns false and leaves the rotated
    // phrase in place.
    editing.transform (Transform::rotate);
    const auto rotated = editing.workingMelody;
    EXPECT_TRUE (editing.redoHistory.empty());
    EXPECT_FALSE (editing.history (true));
    EXPECT_EQ (editing.workingMelody, rotated);
}

TEST_F (WorkingPhraseTest, GenerateAfterTheLargestSeedUsesSeedOne)
{
    // The seed wraps from the largest value to 1. Because every other setting is the processor's
    // own, the phrase it produces is exactly firstPhrase.
    adopt (phraseWith ([] (vn::Melody& m) { m.seed = vn::largestSeed; }));
    editing.generate (false);
    EXPECT_EQ (editing.workingMelody.seed, 1u);
    EXPECT_EQ (describeSteps (editing.workingMelody, 32), firstPhrase);
    expectCommitted();
}

TEST_F (WorkingPhraseTest, VariationAdvancesTheSeedAndKeepsLockedSteps)
{
    // Step 2 is locked, so the variation has to keep it exactly as written.
    adopt (phraseWith ([] (vn::Melody& m) { m.steps[2] = { 6, true, true, true, true }; }));
    const auto before = editing.workingMelody;
    auto expected = before;
    // The expected result is vn::Melody's own variation with the seed advanced from 1 to 2, so the
    // editor's variation must match it exactly.
    expected.seed = 2;
    expected.generate (true);

    editing.generate (true);
    EXPECT_EQ (editing.workingMelody, expected);
    // Taking the notation of steps 0–1 away from that of steps 0–2 leaves step 2 alone, with its
    // leading space.
    EXPECT_EQ (describeSteps (editing.workingMelody, 3).substr (describeSteps (editing.workingMelody, 2).size()), " 6ras");
    EXPECT_EQ (editing.undoHistory, std::vector<vn::Melody> { before });
}

TEST_F (WorkingPhraseTest, TransformsLeaveLockedStepsInPlace)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           // Degrees run 0 1 2 3 4 5 6 0 1 … 1 across the 16 steps, with locked
                           // step 0 at degree 0.
                           m.length = 16;
                           for (int j = 0; j < 16; ++j)
                               m.steps[(size_t) j] = { j % 7, false, false, false, false };
                           m.steps[0].locked = true;
                       }));

    editing.transform (Transform::rotate);
    // Each step takes the degree of the step before it, as in a one-place rotation of all 16
    // steps, while locked step 0 keeps its 0.
    EXPECT_EQ (describeSteps (editing.workingMelody, 16), "0 0 1 2 3 4 5 6 0 1 2 3 4 5 6 0");
    EXPECT_TRUE (editing.workingMelody.steps[0].locked);

    // Undo before each transform, so each one starts from the adopted phrase rather than from the
    // last result.
    editing.history (false);
    editing.transform (Transform::reverse);
    // This is a full reversal of the 16 degrees, with locked step 0 left at 0.
    EXPECT_EQ (describeSteps (editing.workingMelody, 16), "0 0 6 5 4 3 2 1 0 6 5 4 3 2 1 0");

    editing.history (false);
    editing.transform (Transform::degreeUp);
    // Every unlocked degree rises by one; locked step 0 stays at 0.
    EXPECT_EQ (describeSteps (editing.workingMelody, 16), "0 2 3 4 5 6 7 1 2 3 4 5 6 7 1 2");
    expectCommitted();
}

TEST_F (WorkingPhraseTest, TransformsLeaveStepsBeyondTheLengthAlone)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.length = 16;
                           // Steps 16 and 40 lie beyond length 16. All four transforms must leave
                           // them at 5 and 0.
                           m.steps[16].degree = 5;
                           m.steps[40].degree = 0;
                       }));
    for (const auto mode : { Transform::reverse, Transform::rotate, Transform::degreeUp, Transform::degreeDown })
        editing.transform (mode);
    EXPECT_EQ (editing.workingMelody.steps[16].degree, 5);
    EXPECT_EQ (editing.workingMelody.steps[40].degree, 0);
}

TEST_F (WorkingPhraseTest, ReverseTwiceRestoresAnUnlockedPhrase)
{
    const auto before = editing.workingMelody;
    editing.transform (Transform::reverse);
    editing.transform (Transform::reverse);
    EXPECT_EQ (editing.workingMelody, before);
    // Each reverse is its own undo step, even though the pair restores the phrase.
    EXPECT_EQ (editing.undoHistory.size(), 2u);
}

TEST_F (WorkingPhraseTest, DegreeAtTheTopOrBottomStillTakesAnUndoStep)
{
    // Every step is set to 13 and then raised, or set to 0 and then lowered. The phrase does not
    // change, yet one undo step is taken. Each adopt clears the history, so the count is 1 in both
    // rounds.
    for (const auto& [mode, degree] : { std::pair { Transform::degreeUp, 13 }, std::pair { Transform::degreeDown, 0 } })
    {
        adopt (phraseWith ([degree = degree] (vn::Melody& m) { for (auto& s : m.steps) s.degree = degree; }));
        const auto before = editing.workingMelody;
        editing.transform (mode);
        EXPECT_EQ (editing.workingMelody, before);
        EXPECT_EQ (editing.undoHistory.size(), 1u);
    }
}

TEST_F (WorkingPhraseTest, StepFlagsActOnTheSelectedStepEvenWhenLocked)
{
    editing.selectedStep = 3;
    // The step is locked first, which shows the later flags still apply to a locked step; the four
    // flag changes make four undo steps.
    editing.setStepFlag (StepFlag::lock, true);
    for (const auto flag : { StepFlag::rest, StepFlag::accent, StepFlag::slide })
        editing.setStepFlag (flag, true);

    const auto& step = editing.workingMelody.steps[3];
    EXPECT_TRUE (step.rest && step.accent && step.slide && step.locked);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory.size(), 4u);

    // Passing false clears a flag.
    editing.setStepFlag (StepFlag::accent, false);
    EXPECT_FALSE (editing.workingMelody.steps[3].accent);
}

TEST_F (WorkingPhraseTest, RejectedCommitRestoresTheProcessorsPhrase)
{
    // A starting point narrows the span to two octaves without the range check; the locked high
    // step makes the result invalid.
    const auto phrase = phraseWith ([] (vn::Melody& m)
                                    {
                                        m.range = 3;
                                        // Degree 20 is locked, so the two-octave span the starting
                                        // point brings cannot hold it.
                                        m.steps[3].degree = 20;
                                        m.steps[3].locked = true;
                                    });
    adopt (phrase);

    // The call still returns true. The working phrase falls back to the processor's, and the
    // rejected message is sent.
    EXPECT_TRUE (editing.applyStartingPoint (vn::psyAcid));
    EXPECT_EQ (editing.workingMelody, phrase);
    EXPECT_EQ (processor.melody(), phrase);
    EXPECT_EQ (messages, std::vector<juce::String> { rejected });
    EXPECT_EQ (editing.undoHistory, std::vector<vn::Melody> { phrase }) << "the command's undo step stays";
}

TEST_F (WorkingPhraseTest, StartingPointsOutsideTheListChangeNothing)
{
    const auto before = editing.workingMelody;
    // Both ids are refused, with no change and no undo step.
    for (const int id : { 0, 5 })
        EXPECT_FALSE (editing.applyStartingPoint (id));
    EXPECT_EQ (editing.workingMelody, before);
    EXPECT_TRUE (editing.undoHistory.empty());

    EXPECT_TRUE (editing.applyStartingPoint (vn::upliftingTrance));
    auto expected = before;
    // The editor's result must equal vn::applyStartingPoint applied to the same phrase.
    vn::applyStartingPoint (expected, vn::upliftingTrance);
    EXPECT_EQ (editing.workingMelody, expected);
    EXPECT_EQ (editing.workingMelody.harmony, vn::scaleThirds);
}

TEST_F (WorkingPhraseTest, ReducingTheRangeMovesUnlockedStepsToTheTop)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.scale = vn::naturalMinor;
                           m.range = 3;
                           m.steps[5].degree = 18;
                       }));

    // Unlocked degree 18 does not block the narrower range; it moves to 13, and one undo step is
    // taken with no message.
    EXPECT_EQ (changeSettings ([] (vn::Melody& m) { m.range = 2; }), SettingsChange::committed);
    EXPECT_EQ (editing.workingMelody.range, 2);
    EXPECT_EQ (editing.workingMelody.steps[5].degree, 13);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory.size(), 1u);
    EXPECT_TRUE (messages.empty());
}

TEST_F (WorkingPhraseTest, RangeCheckRefusesToMoveALockedStep)
{
    for (const int lockedStep : { 5, 40 }) // 40 lies beyond the 32-step phrase and is not drawn
    {
        SCOPED_TRACE (lockedStep);
        messages.clear();
        const auto phrase = phraseWith ([lockedStep] (vn::Melody& m)
                                        {
                                            m.scale = vn::naturalMinor;
                                            m.range = 3;
                                            m.steps[(size_t) lockedStep].degree = 18;
                                            m.steps[(size_t) lockedStep].locked = true;
                                        });
        adopt (phrase);

        // The locked step is checked even when it lies beyond the phrase length. The change is
        // refused with the outOfRange message, and neither phrase nor history changes.
        EXPECT_EQ (changeSettings ([] (vn::Melody& m) { m.range = 2; }), SettingsChange::refused);
        EXPECT_EQ (messages, std::vector<juce::String> { outOfRange });
        EXPECT_EQ (editing.workingMelody, phrase);
        EXPECT_EQ (processor.melody(), phrase);
        EXPECT_TRUE (editing.undoHistory.empty());
    }
}

TEST_F (WorkingPhraseTest, PentatonicMovesHighDegreesDown)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.scale = vn::naturalMinor;
                           for (int j = 0; j < 4; ++j)
                               m.steps[(size_t) j].degree = 10 + j;
                       }));

    // In natural minor, degrees 10 to 13 all land on 9 after the switch to minor pentatonic.
    changeSettings ([] (vn::Melody& m) { m.scale = vn::minorPentatonic; });
    EXPECT_EQ (editing.workingMelody.scale, vn::minorPentatonic);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (editing.workingMelody.steps[(size_t) j].degree, 9);
}

TEST_F (WorkingPhraseTest, AListWithoutSelectionIsRefusedSilently)
{
    const auto before = editing.workingMelody;
    // A combo box without a selection has id 0: scale -1, range 0.
    for (const auto& change : { std::function<void (vn::Melody&)> ([] (vn::Melody& m) { m.scale = -1; }),
                                std::function<void (vn::Melody&)> ([] (vn::Melody& m) { m.range = 0; }) })
        EXPECT_EQ (changeSettings (change), SettingsChange::refused);
    EXPECT_EQ (editing.workingMelody, before);
    EXPECT_TRUE (editing.undoHistory.empty());
    EXPECT_TRUE (messages.empty());
}

TEST_F (WorkingPhraseTest, ASettingChangeDuringAGestureTakesNoFurtherUndoStep)
{
    // The checkpoint takes the undo step. While gestureActive is set, each change commits but adds
    // no step, so one undo brings back density 85, the value from before the drag.
    editing.checkpoint(); // a slider's drag start
    editing.gestureActive = true;
    for (const int density : { 60, 50, 40 })
        EXPECT_EQ (changeSettings ([density] (vn::Melody& m) { m.density = density; }), SettingsChange::committed);
    editing.gestureActive = false;

    EXPECT_EQ (editing.workingMelody.density, 40);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory.size(), 1u);
    editing.history (false);
    EXPECT_EQ (editing.workingMelody.density, 85);
}

TEST_F (WorkingPhraseTest, UnchangedSettingsTakeNoUndoStep)
{
    // A candidate equal to the working phrase, with the same seed text, is reported as unchanged
    // and takes no undo step.
    EXPECT_EQ (changeSettings ([] (vn::Melody&) {}), SettingsChange::unchanged);
    EXPECT_TRUE (editing.undoHistory.empty());
}

namespace
{
// A case holds the text typed into the seed field, the result expected from it, and the seed
// expected afterwards.
struct SeedCase
{
    const char* text;
    SettingsChange outcome;
    uint32_t stored;
};

// The working seed is 1, so "1" counts as unchanged. Empty text, 0, negative numbers and
// 4294967296 (2^32) are refused and keep 1. 4294967295 is accepted as vn::largestSeed.
const SeedCase seedCases[] = {
    { "1", SettingsChange::unchanged, 1 },           { "", SettingsChange::refused, 1 },
    { "0", SettingsChange::refused, 1 },             { "4294967296", SettingsChange::refused, 1 },
    { "-5", SettingsChange::refused, 1 },            { "4294967295", SettingsChange::committed, vn::largestSeed },
    { "77", SettingsChange::committed, 77 },
};

struct WorkingPhraseSeed : WorkingPhraseTest, ::testing::WithParamInterface<SeedCase>
{
};
} // namespace

TEST_P (WorkingPhraseSeed, OnlySeedsInRangeAreStored)
{
    const auto& c = GetParam();
    auto expected = editing.workingMelody;
    expected.seed = c.stored;

    // The phrase itself is passed unchanged, so only the seed text can cause a change; an undo
    // step appears only when it commits, and no case sends a message.
    EXPECT_EQ (editing.changeSettings (editing.workingMelody, c.text), c.outcome);
    EXPECT_EQ (editing.workingMelody, expected);
    EXPECT_EQ (processor.melody(), expected);
    EXPECT_EQ (editing.undoHistory.size(), c.outcome == SettingsChange::committed ? 1u : 0u);
    EXPECT_TRUE (messages.empty());
}

INSTANTIATE_TEST_SUITE_P (Texts, WorkingPhraseSeed, ::testing::ValuesIn (seedCases));

namespace
{
// keys and mouseButton are modifier flags that are ORed into one ModifierKeys for the press.
struct PressCase
{
    const char* name;
    bool startLocked;
    int keys;
    int mouseButton;
    std::string expected; // step 4 afterwards: degree, then r a s, then L when locked
};

// Step 4 starts as degree 7, a rest; the press lands on degree 5.
const PressCase pressCases[] = {
    { "PlainDraws", false, 0, juce::ModifierKeys::leftButtonModifier, "5" },
    { "ShiftTogglesRest", false, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::leftButtonModifier, "7" },
    { "RightTogglesAccent", false, 0, juce::ModifierKeys::rightButtonModifier, "7ra" },
    { "CtrlTogglesSlide", false, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::leftButtonModifier, "7rs" },
    { "AltLocks", false, juce::ModifierKeys::altModifier, juce::ModifierKeys::leftButtonModifier, "7rL" },
    { "ShiftBeatsCtrl", false, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier,
      juce::ModifierKeys::leftButtonModifier, "7" },
    { "AltUnlocks", true, juce::ModifierKeys::altModifier, juce::ModifierKeys::leftButtonModifier, "7r" },
    { "LockedIgnoresPlain", true, 0, juce::ModifierKeys::leftButtonModifier, "7rL" },
    { "LockedIgnoresShift", true, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::leftButtonModifier, "7rL" },
    { "LockedIgnoresRight", true, 0, juce::ModifierKeys::rightButtonModifier, "7rL" },
    { "LockedIgnoresCtrl", true, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::leftButtonModifier, "7rL" },
};

std::string describeStep (const vn::Melody& m, int step)
{
    // The notation of steps 0..step, minus that of steps 0..step-1 and its separating space (none
    // for step 0), plus L when locked: step 4 at degree 7 with a rest gives "7r".
    return describeSteps (m, step + 1).substr (describeSteps (m, step).size() + (step > 0 ? 1 : 0))
         + (m.steps[(size_t) step].locked ? "L" : "");
}

// A 16-step Phrygian dominant phrase over two octaves with every step at degree 7.
vn::Melody sixteenSteps (vn::Melody m)
{
    m.length = 16;
    // All steps are set, not just the first 16, so steps beyond the length are plain degree 7 too.
    for (auto& s : m.steps)
        s = { 7, false, false, false, false };
    return m;
}

struct WorkingPhrasePress : WorkingPhraseTest, ::testing::WithParamInterface<PressCase>
{
};
} // namespace

TEST_P (WorkingPhrasePress, FirstMatchingModifierRuleDecides)
{
    const auto& c = GetParam();
    auto start = sixteenSteps (processor.melody());
    // Step 4 is a rest, locked only in the cases that say so. A plain press draws 5 and drops the
    // rest, shift together with ctrl acts as shift alone, and on a locked step only alt changes
    // anything.
    start.steps[4].rest = true;
    start.steps[4].locked = c.startLocked;
    adopt (start);

    // Step 4 is pressed at degree 5.
    editing.press (4, 5, juce::ModifierKeys (c.keys | c.mouseButton));
    EXPECT_EQ (describeStep (editing.workingMelody, 4), c.expected);
    EXPECT_EQ (editing.selectedStep, 4);
    expectCommitted();

    // Every press takes exactly one undo step, even one that changes nothing.
    ASSERT_EQ (editing.undoHistory.size(), 1u);
    // Undo must bring back exactly the starting phrase, even when the press changed nothing.
    editing.history (false);
    EXPECT_EQ (editing.workingMelody, start);
}

INSTANTIATE_TEST_SUITE_P (Modifiers, WorkingPhrasePress, ::testing::ValuesIn (pressCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (WorkingPhraseTest, ADragDrawsOnlyPlainlyAndOnUnlockedSteps)
{
    auto start = sixteenSteps (processor.melody());
    start.steps[6].locked = true;
    adopt (start);

    const juce::ModifierKeys plain (juce::ModifierKeys::leftButtonModifier);
    editing.press (2, 9, plain);
    // Steps 2 to 9 are dragged to degrees 9 down to 2. Locked step 6 keeps 7. The shift drag on
    // step 10 and the right-button drag on step 11 draw nothing, yet the selection follows to 11.
    // The whole gesture is one undo step.
    for (int j = 2; j <= 9; ++j)
        editing.dragOver (j, 11 - j, plain);
    editing.dragOver (10, 1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    editing.dragOver (11, 1, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

    EXPECT_EQ (describeSteps (editing.workingMelody, 12), "7 7 9 8 7 6 7 4 3 2 7 7");
    EXPECT_EQ (editing.selectedStep, 11);
    EXPECT_EQ (editing.undoHistory.size(), 1u);
    expectCommitted();
}

TEST_F (WorkingPhraseTest, ArrowsMoveTheSelectionWithinThePhraseAndNudgeTheDegree)
{
    // The selection is clamped to 0..31: -1 from 0 stays at 0, +40 stops at 31, and -29 then gives
    // 2. Moving the selection takes no undo step.
    editing.moveSelection (-1);
    EXPECT_EQ (editing.selectedStep, 0);
    editing.moveSelection (40);
    EXPECT_EQ (editing.selectedStep, 31);
    editing.moveSelection (-29);
    EXPECT_EQ (editing.selectedStep, 2);
    EXPECT_TRUE (editing.undoHistory.empty());

    // Step 2 of firstPhrase is degree 3: +1 gives 4, and two -1 nudges give 2, with one undo step
    // each.
    EXPECT_TRUE (editing.nudgeDegree (1));
    EXPECT_EQ (editing.workingMelody.steps[2].degree, 4);
    EXPECT_TRUE (editing.nudgeDegree (-1));
    EXPECT_TRUE (editing.nudgeDegree (-1));
    EXPECT_EQ (editing.workingMelody.steps[2].degree, 2);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory.size(), 3u);
}

TEST_F (WorkingPhraseTest, NudgingALockedStepIsRefusedWithAMessage)
{
    editing.setStepFlag (StepFlag::lock, true);
    const auto locked = editing.workingMelody;

    // Only the lock took an undo step; the refused nudge returns false, adds no step and sends
    // lockedNote.
    EXPECT_FALSE (editing.nudgeDegree (1));
    EXPECT_EQ (editing.workingMelody, locked);
    EXPECT_EQ (messages, std::vector<juce::String> { lockedNote });
    EXPECT_EQ (editing.undoHistory.size(), 1u);
}

TEST_F (WorkingPhraseTest, OutsideChangeClearsBothHistoriesButWaitsForAGesture)
{
    // Two generates and one undo leave both histories non-empty before the processor is set from
    // outside.
    editing.generate (false);
    editing.generate (false);
    editing.history (false);
    const auto restored = phraseWith ([] (vn::Melody& m) { m.tempo = 128; });
    ASSERT_TRUE (processor.setMelody (restored));

    editing.gestureActive = true;
    const auto mine = editing.workingMelody;
    // While a gesture is active, the outside phrase is not taken and the working phrase stays as
    // it was.
    EXPECT_FALSE (editing.adoptOutsideChange());
    EXPECT_EQ (editing.workingMelody, mine);

    editing.gestureActive = false;
    EXPECT_TRUE (editing.adoptOutsideChange());
    EXPECT_EQ (editing.workingMelody, restored);
    EXPECT_TRUE (editing.undoHistory.empty());
    EXPECT_TRUE (editing.redoHistory.empty());
    // With nothing new since the last adoption, a second call returns false.
    EXPECT_FALSE (editing.adoptOutsideChange());
}

TEST_F (WorkingPhraseTest, ALoadedPhraseIsOneUndoStepWithoutTheTrim)
{
    // 100 generates fill the undo list to 100 steps, and the undo leaves 99.
    for (int i = 0; i < 100; ++i)
        editing.generate (false);
    editing.history (false);
    const auto before = editing.workingMelody;
    const auto loaded = phraseWith ([] (vn::Melody& m) { m.tempo = 128; });
    ASSERT_TRUE (processor.setMelody (loaded));

    // The load adds before as one step, bringing undo back to 100 with before last, and redo is
    // emptied.
    editing.takeLoadedPhrase (before);
    EXPECT_EQ (editing.workingMelody, loaded);
    EXPECT_EQ (editing.undoHistory.size(), 100u);
    EXPECT_EQ (editing.undoHistory.back(), before);
    EXPECT_TRUE (editing.redoHistory.empty());
}
