// The editing commands without a window, a framework or a processor: the undo history and its
// limit, the range rule and the seed rule of a settings change, rejected commits, transforms
// around locked steps, step flags, the piano roll's modifier rules, and phrases changed elsewhere.
#include "BankKept.h"
#include "PhraseNotation.h"
#include "WorkingPhrase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tavro::WorkingPhrase;
using Transform = WorkingPhrase::Transform;
using StepFlag = WorkingPhrase::StepFlag;
using SettingsChange = WorkingPhrase::SettingsChange;
using Refusal = WorkingPhrase::Refusal;
using Modifiers = WorkingPhrase::Modifiers;

// The processor's first phrase (Phrygian dominant, Flow / Goa, seed 1, 32 steps).
const std::string firstPhrase = "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as";

// Each test gets a fresh store holding the processor's first phrase and a WorkingPhrase bound to
// it, so no history or refusal carries over from one test to the next.
struct WorkingPhraseTest : ::testing::Test
{
    BankKept store;
    // Collects each refusal in the order it is reported. Tests compare the whole vector, so an
    // extra or missing refusal fails as surely as a wrong one.
    std::vector<Refusal> refusals;
    // Declared after the store and the refusal list because members are constructed in declaration
    // order: the editing object takes the store at construction, and its callback may push into
    // the refusals.
    WorkingPhrase editing { store, [this] (Refusal refusal) { refusals.push_back (refusal); } };

    // Puts a phrase into the store the way a restored host state does, and takes it over.
    void adopt (const vn::Melody& phrase)
    {
        // BankKept refuses invalid phrases, so this assertion catches a test phrase the store
        // would not keep before the editing object is asked to take it over.
        ASSERT_TRUE (store.setMelody (phrase));
        // Returns true only when the store's phrase differs from the working one and no gesture is
        // active; the later outside-change test shows both false cases.
        ASSERT_TRUE (editing.adoptOutsideChange());
        ASSERT_EQ (editing.melody(), phrase);
    }

    // Works on a copy of the store's selected pattern and returns it. Neither the store nor the
    // working phrase changes until a test passes the result to adopt or to the store.
    vn::Melody phraseWith (const std::function<void (vn::Melody&)>& change) const
    {
        auto m = store.melody();
        change (m);
        return m;
    }

    // The settings of the working phrase with one change, as the editor reads them from its
    // controls, and the seed field showing the working phrase's seed.
    SettingsChange changeSettings (const std::function<void (vn::Melody&)>& change)
    {
        // The candidate starts from the working phrase. The seed text is that phrase's own seed,
        // so only the lambda's change can make the settings differ.
        auto candidate = editing.melody();
        change (candidate);
        return editing.changeSettings (candidate, std::to_string (editing.melody().seed));
    }

    // A committed edit leaves the store's selected pattern equal to the working phrase.
    void expectCommitted() const { EXPECT_EQ (store.melody(), editing.melody()); }

    // The phrase each undo step returns to, oldest first.
    std::vector<vn::Melody> undoPhrases() const
    {
        // Each history entry is a whole bank, and the tests compare only its selected pattern.
        std::vector<vn::Melody> phrases;
        for (const auto& bank : editing.undoHistory())
            phrases.push_back (bank.selectedPattern());
        return phrases;
    }
};
} // namespace

// With nothing done yet, both history moves report false and leave the phrase as it is.
TEST_F (WorkingPhraseTest, StartsWithTheStoresPhraseAndNoHistory)
{
    EXPECT_EQ (editing.melody(), store.melody());
    EXPECT_FALSE (editing.canUndo() || editing.canRedo());
    EXPECT_FALSE (editing.history (false));
    EXPECT_FALSE (editing.history (true));
}

// Each plain generate advances the seed by one, starting from seed 1, and takes one undo step
// holding the phrase from before it.
TEST_F (WorkingPhraseTest, HistoryKeepsTheLatestHundredSteps)
{
    for (int i = 0; i < 101; ++i)
        editing.generate (false);
    // 101 generates from seed 1 give seed 1 + 101 = 102. The undo history keeps only the latest
    // 100 of the 101 steps, so the oldest one (seed 1) is dropped.
    ASSERT_EQ (editing.melody().seed, 102u);
    EXPECT_EQ (editing.undoHistory().size(), 100u);

    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (editing.history (false));
    // The phrase from before the second checkpoint: the one the first GENERATE made.
    EXPECT_EQ (editing.melody().seed, 2u);
    // After 100 undos nothing is left to undo, and the working phrase is committed to the store.
    EXPECT_TRUE (editing.undoHistory().empty());
    expectCommitted();

    const auto oldest = editing.melody();
    // Undo with an empty history reports false and changes nothing, while all 100 steps now wait
    // on the redo side.
    EXPECT_FALSE (editing.history (false));
    EXPECT_EQ (editing.melody(), oldest);
    EXPECT_EQ (editing.redoHistory().size(), 100u);
}

TEST_F (WorkingPhraseTest, UndoAndRedoMoveOnePhraseAndCommitIt)
{
    const auto before = editing.melody();
    // One transform takes one undo step; undo and redo then move the phrase between two states and
    // commit each one.
    editing.transform (Transform::rotate);
    const auto rotated = editing.melody();

    EXPECT_TRUE (editing.history (false));
    EXPECT_EQ (editing.melody(), before);
    expectCommitted();
    EXPECT_TRUE (editing.history (true));
    EXPECT_EQ (editing.melody(), rotated);
    expectCommitted();
    // After redo, the single step is back on the undo side and the redo side is empty.
    EXPECT_EQ (editing.undoHistory().size(), 1u);
    EXPECT_TRUE (editing.redoHistory().empty());
}

TEST_F (WorkingPhraseTest, AnEditAfterUndoDiscardsTheRedoHistory)
{
    // Generate and then undo leaves one redo step, which the next edit must discard.
    editing.generate (false);
    editing.history (false);
    ASSERT_EQ (editing.redoHistory().size(), 1u);

    editing.transform (Transform::rotate);
    const auto rotated = editing.melody();
    EXPECT_TRUE (editing.redoHistory().empty());
    // With the redo history cleared by the rotate, redo reports false and keeps the rotated
    // phrase.
    EXPECT_FALSE (editing.history (true));
    EXPECT_EQ (editing.melody(), rotated);
}

// The seed wraps from largestSeed to 1 rather than overflowing. The wrapped phrase must match the
// first phrase's 32-step text exactly.
TEST_F (WorkingPhraseTest, GenerateAfterTheLargestSeedUsesSeedOne)
{
    adopt (phraseWith ([] (vn::Melody& m) { m.seed = vn::largestSeed; }));
    editing.generate (false);
    EXPECT_EQ (editing.melody().seed, 1u);
    EXPECT_EQ (describeSteps (editing.melody(), 32), firstPhrase);
    expectCommitted();
}

TEST_F (WorkingPhraseTest, VariationAdvancesTheSeedAndKeepsLockedSteps)
{
    // Step 2 gets degree 6 with all four flags set, including the lock, so a variation must keep
    // it untouched.
    adopt (phraseWith ([] (vn::Melody& m) { m.steps[2] = { 6, true, true, true, true }; }));
    const auto before = editing.melody();
    auto expected = before;
    expected.seed = 2;
    // The expected phrase comes from Melody::generate itself, with the seed advanced from 1 to 2
    // and variation set to true.
    expected.generate (true);

    editing.generate (true);
    EXPECT_EQ (editing.melody(), expected);
    // The text of steps 0 to 2 minus the text of steps 0 to 1 leaves step 2's token with its
    // leading space: " 6ras".
    EXPECT_EQ (describeSteps (editing.melody(), 3).substr (describeSteps (editing.melody(), 2).size()), " 6ras");
    EXPECT_EQ (undoPhrases(), std::vector<vn::Melody> { before });
}

TEST_F (WorkingPhraseTest, TransformsLeaveLockedStepsInPlace)
{
    // Sixteen steps with degrees j % 7 give 0 1 2 3 4 5 6 0 1 2 3 4 5 6 0 1, and only step 0 is
    // locked.
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.length = 16;
                           for (int j = 0; j < 16; ++j)
                               m.steps[(size_t) j] = { j % 7, false, false, false, false };
                           m.steps[0].locked = true;
                       }));

    editing.transform (Transform::rotate);
    // The expected text equals the whole phrase moved one step later (1 0 1 2 … 6 0), with locked
    // step 0 then given back its 0.
    EXPECT_EQ (describeSteps (editing.melody(), 16), "0 0 1 2 3 4 5 6 0 1 2 3 4 5 6 0");
    EXPECT_TRUE (editing.melody().steps[0].locked);

    // Undo returns to the unrotated phrase so each transform starts from the same input. Reversed
    // whole gives 1 0 6 5 … 1 0, and step 0 again keeps its 0.
    editing.history (false);
    editing.transform (Transform::reverse);
    EXPECT_EQ (describeSteps (editing.melody(), 16), "0 0 6 5 4 3 2 1 0 6 5 4 3 2 1 0");

    editing.history (false);
    // Every unlocked degree rises by one, so 6 becomes 7, while the locked step 0 stays at 0.
    editing.transform (Transform::degreeUp);
    EXPECT_EQ (describeSteps (editing.melody(), 16), "0 2 3 4 5 6 7 1 2 3 4 5 6 7 1 2");
    expectCommitted();
}

TEST_F (WorkingPhraseTest, TransformsLeaveStepsBeyondTheLengthAlone)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.length = 16;
                           // Steps 16 and 40 lie past the 16-step length, so none of the four
                           // transforms may touch them.
                           m.steps[16].degree = 5;
                           m.steps[40].degree = 0;
                       }));
    for (const auto mode : { Transform::reverse, Transform::rotate, Transform::degreeUp, Transform::degreeDown })
        editing.transform (mode);
    EXPECT_EQ (editing.melody().steps[16].degree, 5);
    EXPECT_EQ (editing.melody().steps[40].degree, 0);
}

TEST_F (WorkingPhraseTest, ReverseTwiceRestoresAnUnlockedPhrase)
{
    const auto before = editing.melody();
    // Reversing twice restores a phrase with no locked step, yet each command still takes its own
    // undo step.
    editing.transform (Transform::reverse);
    editing.transform (Transform::reverse);
    EXPECT_EQ (editing.melody(), before);
    EXPECT_EQ (editing.undoHistory().size(), 2u);
}

TEST_F (WorkingPhraseTest, DegreeAtTheTopOrBottomStillTakesAnUndoStep)
{
    // Every step at 13 for degree up, or at 0 for degree down, makes the transform leave the
    // phrase unchanged.
    for (const auto& [mode, degree] : { std::pair { Transform::degreeUp, 13 }, std::pair { Transform::degreeDown, 0 } })
    {
        // The init-capture copies the structured binding into the lambda, since a structured
        // binding is not captured directly before C++20.
        adopt (phraseWith ([degree = degree] (vn::Melody& m) { for (auto& s : m.steps) s.degree = degree; }));
        const auto before = editing.melody();
        editing.transform (mode);
        EXPECT_EQ (editing.melody(), before);
        // Adopting an outside change clears the history, so each pass of the loop counts only its
        // own step, which the transform takes even though nothing moved.
        EXPECT_EQ (editing.undoHistory().size(), 1u);
    }
}

TEST_F (WorkingPhraseTest, StepFlagsActOnTheSelectedStepEvenWhenLocked)
{
    editing.moveSelection (3);
    // Locking comes first, which shows that the other flags still apply to a locked step. Four
    // calls take four undo steps.
    editing.setStepFlag (StepFlag::lock, true);
    for (const auto flag : { StepFlag::rest, StepFlag::accent, StepFlag::slide })
        editing.setStepFlag (flag, true);

    const auto& step = editing.melody().steps[3];
    EXPECT_TRUE (step.rest && step.accent && step.slide && step.locked);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory().size(), 4u);

    editing.setStepFlag (StepFlag::accent, false);
    EXPECT_FALSE (editing.melody().steps[3].accent);
}

TEST_F (WorkingPhraseTest, RejectedCommitRestoresTheProcessorsPhrase)
{
    // A starting point narrows the span to two octaves without the range check; the locked high
    // step makes the result invalid.
    const auto phrase = phraseWith ([] (vn::Melody& m)
                                    {
                                        // Range 3 allows degree 20 on step 3. The lock keeps that
                                        // step in place when the starting point narrows the span.
                                        m.range = 3;
                                        m.steps[3].degree = 20;
                                        m.steps[3].locked = true;
                                    });
    adopt (phrase);

    // The call still reports true: the store rejects the invalid result, the working phrase falls
    // back to the store's phrase, and a commitRejected refusal is reported.
    EXPECT_TRUE (editing.applyStartingPoint (vn::psyAcid));
    EXPECT_EQ (editing.melody(), phrase);
    EXPECT_EQ (store.melody(), phrase);
    EXPECT_EQ (refusals, std::vector { Refusal::commitRejected });
    EXPECT_EQ (undoPhrases(), std::vector<vn::Melody> { phrase }) << "the command's undo step stays";
}

TEST_F (WorkingPhraseTest, StartingPointsOutsideTheListChangeNothing)
{
    const auto before = editing.melody();
    // Ids 0 and 5 fall outside the list: the call returns false and takes no undo step.
    for (const int id : { 0, 5 })
        EXPECT_FALSE (editing.applyStartingPoint (id));
    EXPECT_EQ (editing.melody(), before);
    EXPECT_TRUE (editing.undoHistory().empty());

    EXPECT_TRUE (editing.applyStartingPoint (vn::upliftingTrance));
    auto expected = before;
    // The expected result comes from the library's applyStartingPoint applied to the same phrase.
    vn::applyStartingPoint (expected, vn::upliftingTrance);
    EXPECT_EQ (editing.melody(), expected);
    EXPECT_EQ (editing.melody().harmony, vn::scaleThirds);
}

TEST_F (WorkingPhraseTest, ReducingTheRangeMovesUnlockedStepsToTheTop)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.scale = vn::naturalMinor;
                           m.range = 3;
                           // In natural minor with range 3, degree 18 lies within the span.
                           // Narrowing the range to 2 must move this unlocked step to 13.
                           m.steps[5].degree = 18;
                       }));

    EXPECT_EQ (changeSettings ([] (vn::Melody& m) { m.range = 2; }), SettingsChange::committed);
    EXPECT_EQ (editing.melody().range, 2);
    EXPECT_EQ (editing.melody().steps[5].degree, 13);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory().size(), 1u);
    EXPECT_TRUE (refusals.empty());
}

TEST_F (WorkingPhraseTest, RangeCheckRefusesToMoveALockedStep)
{
    // Step 40 is checked even though the 32-step phrase never plays it, so a locked high step
    // beyond the length still blocks the change.
    for (const int lockedStep : { 5, 40 }) // 40 lies beyond the 32-step phrase and is not drawn
    {
        SCOPED_TRACE (lockedStep);
        // The loop reuses one fixture, so refusals from the previous pass are cleared before the
        // next check.
        refusals.clear();
        const auto phrase = phraseWith ([lockedStep] (vn::Melody& m)
                                        {
                                            m.scale = vn::naturalMinor;
                                            m.range = 3;
                                            m.steps[(size_t) lockedStep].degree = 18;
                                            m.steps[(size_t) lockedStep].locked = true;
                                        });
        adopt (phrase);

        EXPECT_EQ (changeSettings ([] (vn::Melody& m) { m.range = 2; }), SettingsChange::refused);
        EXPECT_EQ (refusals, std::vector { Refusal::lockedAboveSpan });
        EXPECT_EQ (editing.melody(), phrase);
        EXPECT_EQ (store.melody(), phrase);
        // A refused change leaves both the working phrase and the store as adopted and takes no
        // undo step.
        EXPECT_TRUE (editing.undoHistory().empty());
    }
}

TEST_F (WorkingPhraseTest, PentatonicMovesHighDegreesDown)
{
    adopt (phraseWith ([] (vn::Melody& m)
                       {
                           m.scale = vn::naturalMinor;
                           // Degrees 10 to 13 all lie above what the pentatonic scale allows; the
                           // test expects each to come down to 9.
                           for (int j = 0; j < 4; ++j)
                               m.steps[(size_t) j].degree = 10 + j;
                       }));

    changeSettings ([] (vn::Melody& m) { m.scale = vn::minorPentatonic; });
    EXPECT_EQ (editing.melody().scale, vn::minorPentatonic);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (editing.melody().steps[(size_t) j].degree, 9);
}

TEST_F (WorkingPhraseTest, AListWithoutSelectionIsRefusedSilently)
{
    const auto before = editing.melody();
    // A combo box without a selection has id 0: scale -1, range 0.
    for (const auto& change : { std::function<void (vn::Melody&)> ([] (vn::Melody& m) { m.scale = -1; }),
                                std::function<void (vn::Melody&)> ([] (vn::Melody& m) { m.range = 0; }) })
        EXPECT_EQ (changeSettings (change), SettingsChange::refused);
    EXPECT_EQ (editing.melody(), before);
    EXPECT_TRUE (editing.undoHistory().empty());
    EXPECT_TRUE (refusals.empty());
}

TEST_F (WorkingPhraseTest, ASettingChangeDuringAGestureTakesNoFurtherUndoStep)
{
    // The checkpoint stands for the drag start. While the gesture is active, each change commits
    // but takes no further undo step.
    editing.checkpoint(); // a slider's drag start
    editing.setGestureActive (true);
    for (const int density : { 60, 50, 40 })
        EXPECT_EQ (changeSettings ([density] (vn::Melody& m) { m.density = density; }), SettingsChange::committed);
    editing.setGestureActive (false);

    EXPECT_EQ (editing.melody().density, 40);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory().size(), 1u);
    editing.history (false);
    // The single undo returns to the density before the drag, 85 in the first phrase.
    EXPECT_EQ (editing.melody().density, 85);
}

TEST_F (WorkingPhraseTest, UnchangedSettingsTakeNoUndoStep)
{
    EXPECT_EQ (changeSettings ([] (vn::Melody&) {}), SettingsChange::unchanged);
    EXPECT_TRUE (editing.undoHistory().empty());
}

namespace
{
// Text typed in the seed field, the outcome expected, and the seed the store should hold
// afterwards.
struct SeedCase
{
    const char* text;
    SettingsChange outcome;
    uint32_t stored;
};

// The current seed is 1, so "1" is unchanged. 4294967295 (2^32 − 1) is stored as largestSeed, but
// 4294967296 is refused. Leading spaces and trailing text are accepted ("77x" gives 77), while
// empty, zero, negative and "-0" are refused.
const SeedCase seedCases[] = {
    { "1", SettingsChange::unchanged, 1 },           { "", SettingsChange::refused, 1 },
    { "0", SettingsChange::refused, 1 },             { "4294967296", SettingsChange::refused, 1 },
    { "-5", SettingsChange::refused, 1 },            { "4294967295", SettingsChange::committed, vn::largestSeed },
    { "77", SettingsChange::committed, 77 },         { " 77", SettingsChange::committed, 77 },
    { "77x", SettingsChange::committed, 77 },        { "-0", SettingsChange::refused, 1 },
    // 2^64 + 77: read as a number too large, not wrapped round to 77.
    { "18446744073709551693", SettingsChange::refused, 1 },
};

struct WorkingPhraseSeed : WorkingPhraseTest, ::testing::WithParamInterface<SeedCase>
{
};
} // namespace

TEST_P (WorkingPhraseSeed, OnlySeedsInRangeAreStored)
{
    const auto& c = GetParam();
    auto expected = editing.melody();
    expected.seed = c.stored;

    // The phrase itself is passed unchanged, so only the seed text decides the outcome.
    EXPECT_EQ (editing.changeSettings (editing.melody(), c.text), c.outcome);
    EXPECT_EQ (editing.melody(), expected);
    EXPECT_EQ (store.melody(), expected);
    // Only a committed seed takes an undo step, and no case reports a refusal.
    EXPECT_EQ (editing.undoHistory().size(), c.outcome == SettingsChange::committed ? 1u : 0u);
    EXPECT_TRUE (refusals.empty());
}

INSTANTIATE_TEST_SUITE_P (Texts, WorkingPhraseSeed, ::testing::ValuesIn (seedCases));

namespace
{
struct PressCase
{
    const char* name;
    bool startLocked;
    WorkingPhrase::Modifiers mods;
    // With step 4 at degree 7 and a rest, "7r" means unchanged and "7rL" means unchanged and
    // locked.
    std::string expected; // step 4 afterwards: degree, then r a s, then L when locked
};

// The keys and buttons of the cases: shift, alt, ctrl, command, right button. Ctrl is also the
// command key here, as on every platform without a key of its own for commands.
const WorkingPhrase::Modifiers plain {};
// The flags follow the order shift, alt, ctrl, command, right button.
const WorkingPhrase::Modifiers shift { true, false, false, false, false };
const WorkingPhrase::Modifiers alt { false, true, false, false, false };
// Ctrl sets both ctrl and command, while the command case alone sets only command, which acts on
// nothing.
const WorkingPhrase::Modifiers ctrl { false, false, true, true, false };
const WorkingPhrase::Modifiers command { false, false, false, true, false };
const WorkingPhrase::Modifiers right { false, false, false, false, true };
const WorkingPhrase::Modifiers shiftCtrl { true, false, true, true, false };

// Step 4 starts as degree 7, a rest; the press lands on degree 5.
const PressCase pressCases[] = {
    { "PlainDraws", false, plain, "5" },
    { "ShiftTogglesRest", false, shift, "7" },
    { "RightTogglesAccent", false, right, "7ra" },
    { "CtrlTogglesSlide", false, ctrl, "7rs" },
    { "CommandAloneDoesNothing", false, command, "7r" },
    { "AltLocks", false, alt, "7rL" },
    { "ShiftBeatsCtrl", false, shiftCtrl, "7" },
    { "AltUnlocks", true, alt, "7r" },
    { "LockedIgnoresPlain", true, plain, "7rL" },
    { "LockedIgnoresShift", true, shift, "7rL" },
    { "LockedIgnoresRight", true, right, "7rL" },
    { "LockedIgnoresCtrl", true, ctrl, "7rL" },
};

std::string describeStep (const vn::Melody& m, int step)
{
    // For step 4, the text of steps 0 to 4 minus the text of steps 0 to 3 and one separating space
    // leaves step 4's token. An L is appended when the step is locked.
    return describeSteps (m, step + 1).substr (describeSteps (m, step).size() + (step > 0 ? 1 : 0))
         + (m.steps[(size_t) step].locked ? "L" : "");
}

// A 16-step Phrygian dominant phrase over two octaves with every step at degree 7.
vn::Melody sixteenSteps (vn::Melody m)
{
    m.length = 16;
    // Every step in the array is reset, including those past the length, so no earlier degree or
    // flag survives.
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
    // The starting phrase is built from the store's phrase, so it keeps the scale and range the
    // store already had.
    auto start = sixteenSteps (store.melody());
    start.steps[4].rest = true;
    start.steps[4].locked = c.startLocked;
    adopt (start);

    editing.press (4, 5, c.mods);
    EXPECT_EQ (describeStep (editing.melody(), 4), c.expected);
    // Every press selects the pressed step, whatever the modifiers did to it.
    EXPECT_EQ (editing.selectedStep(), 4);
    expectCommitted();

    // Every press takes exactly one undo step, even one that changes nothing.
    ASSERT_EQ (editing.undoHistory().size(), 1u);
    editing.history (false);
    // One undo step restores the phrase exactly as adopted, including the flags and the lock.
    EXPECT_EQ (editing.melody(), start);
}

INSTANTIATE_TEST_SUITE_P (Modifiers, WorkingPhrasePress, ::testing::ValuesIn (pressCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (WorkingPhraseTest, ADragDrawsOnlyPlainlyAndOnUnlockedSteps)
{
    auto start = sixteenSteps (store.melody());
    start.steps[6].locked = true;
    adopt (start);

    // The press draws degree 9 on step 2 and takes the drag's only undo step.
    editing.press (2, 9, plain);
    // Step j gets degree 11 − j, so steps 2 to 9 get 9 down to 2. Locked step 6 keeps 7.
    for (int j = 2; j <= 9; ++j)
        editing.dragOver (j, 11 - j, plain);
    // A drag with shift or the right button draws nothing, so steps 10 and 11 stay at 7, yet the
    // selection still follows to step 11.
    editing.dragOver (10, 1, shift);
    editing.dragOver (11, 1, right);

    EXPECT_EQ (describeSteps (editing.melody(), 12), "7 7 9 8 7 6 7 4 3 2 7 7");
    EXPECT_EQ (editing.selectedStep(), 11);
    EXPECT_EQ (editing.undoHistory().size(), 1u);
    expectCommitted();
}

TEST_F (WorkingPhraseTest, ArrowsMoveTheSelectionWithinThePhraseAndNudgeTheDegree)
{
    // The selection is clamped to 0 through length − 1: −1 from 0 stays 0, +40 stops at 31, and
    // −29 from 31 gives 2.
    editing.moveSelection (-1);
    EXPECT_EQ (editing.selectedStep(), 0);
    editing.moveSelection (40);
    EXPECT_EQ (editing.selectedStep(), 31);
    editing.moveSelection (-29);
    EXPECT_EQ (editing.selectedStep(), 2);
    EXPECT_TRUE (editing.undoHistory().empty());

    // Step 2 of the first phrase is degree 3, so +1 gives 4 and two −1 nudges give 2. Each nudge
    // commits and takes one undo step.
    EXPECT_TRUE (editing.nudgeDegree (1));
    EXPECT_EQ (editing.melody().steps[2].degree, 4);
    EXPECT_TRUE (editing.nudgeDegree (-1));
    EXPECT_TRUE (editing.nudgeDegree (-1));
    EXPECT_EQ (editing.melody().steps[2].degree, 2);
    expectCommitted();
    EXPECT_EQ (editing.undoHistory().size(), 3u);
}

TEST (WorkingPhraseSelection, MovesToTheLastStepOfAShorterPhrase)
{
    const auto shorter = [] (vn::Melody m)
    {
        m.length = 16;
        return m;
    };
    using Arrival = std::function<void (BankKept&, WorkingPhrase&)>;
    const std::pair<const char*, Arrival> arrivals[] = {
        { "a settings change", [&] (BankKept&, WorkingPhrase& e) { e.changeSettings (shorter (e.melody()), "1"); } },
        { "a phrase changed elsewhere",
          [&] (BankKept& s, WorkingPhrase& e)
          {
              s.setMelody (shorter (s.melody()));
              e.adoptOutsideChange();
          } },
        { "a loaded phrase",
          [&] (BankKept& s, WorkingPhrase& e)
          {
              const auto before = e.melody();
              s.setMelody (shorter (before));
              // The loaded phrase is already in the store. The phrase from before the load is
              // passed in as the one to return to.
              e.takeLoadedPhrase (before);
          } },
    };

    for (const auto& [name, arrive] : arrivals)
    {
        SCOPED_TRACE (name);
        BankKept store;
        WorkingPhrase editing { store, [] (Refusal) {} };
        // The selection starts on step 31, which a 16-step phrase does not have; each arrival must
        // clamp it to 15.
        editing.moveSelection (31);

        arrive (store, editing);
        ASSERT_EQ (editing.melody().length, 16);
        EXPECT_EQ (editing.selectedStep(), 15);
    }
}

TEST_F (WorkingPhraseTest, NudgingALockedStepIsRefusedWithAMessage)
{
    // The lock takes one undo step, and the refused nudge must add none.
    editing.setStepFlag (StepFlag::lock, true);
    const auto locked = editing.melody();

    EXPECT_FALSE (editing.nudgeDegree (1));
    EXPECT_EQ (editing.melody(), locked);
    EXPECT_EQ (refusals, std::vector { Refusal::lockedStep });
    EXPECT_EQ (editing.undoHistory().size(), 1u);
}

TEST_F (WorkingPhraseTest, OutsideChangeClearsBothHistoriesButWaitsForAGesture)
{
    editing.generate (false);
    editing.generate (false);
    // Undo leaves one step on each side, so the adopt below has both histories to clear.
    editing.history (false);
    const auto restored = phraseWith ([] (vn::Melody& m) { m.tempo = 128; });
    ASSERT_TRUE (store.setMelody (restored));

    editing.setGestureActive (true);
    const auto mine = editing.melody();
    // During a gesture the outside change is not taken and the user's phrase stays. Once the
    // gesture ends, it is adopted.
    EXPECT_FALSE (editing.adoptOutsideChange());
    EXPECT_EQ (editing.melody(), mine);

    editing.setGestureActive (false);
    EXPECT_TRUE (editing.adoptOutsideChange());
    EXPECT_EQ (editing.melody(), restored);
    EXPECT_TRUE (editing.undoHistory().empty());
    EXPECT_TRUE (editing.redoHistory().empty());
    // With the store's phrase now adopted, there is no new change left to take.
    EXPECT_FALSE (editing.adoptOutsideChange());
}

TEST_F (WorkingPhraseTest, ALoadedPhraseIsOneUndoStepWithoutTheTrim)
{
    // 100 generates fill the undo history to 100 steps, and the undo leaves 99 with one redo step.
    for (int i = 0; i < 100; ++i)
        editing.generate (false);
    editing.history (false);
    const auto before = editing.melody();
    const auto loaded = phraseWith ([] (vn::Melody& m) { m.tempo = 128; });
    ASSERT_TRUE (store.setMelody (loaded));

    // Taking the loaded phrase adds the phrase from before as one step, giving 100 again, and
    // clears the redo side.
    editing.takeLoadedPhrase (before);
    EXPECT_EQ (editing.melody(), loaded);
    EXPECT_EQ (editing.undoHistory().size(), 100u);
    EXPECT_EQ (editing.undoHistory().back().selectedPattern(), before);
    EXPECT_TRUE (editing.redoHistory().empty());
}
