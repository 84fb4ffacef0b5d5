// The bank's operations without a window, a framework or a processor: each one as an undo step of
// the whole bank that undo and redo move exactly, the operations that are refused without a step,
// the rules of clearing a pattern, the chain's limits, and the selection inside snapshots.
#include "BankKept.h"
#include "WorkingPhrase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using tavro::WorkingPhrase;

// The letters are the bank's pattern indices from 0 upward; each one indexes `patterns` and
// `filled` and names the pattern of a chain entry, and `vn::patternCount` stands for one past H.
enum Pattern
{
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H
};

// A seed and `generate (false)` give the same melody on each call, which the later checks rely on
// when they compare a pattern with a fresh `phraseOfSeed (4)`.
vn::Melody phraseOfSeed (uint32_t seed)
{
    vn::Melody m;
    m.seed = seed;
    m.generate (false);
    return m;
}

// A, B and D hold phrases of seeds 1, 2 and 4; B is selected; the chain plays A, B twice, D,
// B three times.
vn::PatternBank startingBank()
{
    vn::PatternBank bank;
    for (const int p : { A, B, D })
    {
        // The seed is the index plus one, so A, B and D get seeds 1, 2 and 4.
        bank.patterns[(size_t) p] = phraseOfSeed ((uint32_t) p + 1);
        bank.filled[(size_t) p] = true;
    }
    bank.selected = B;
    // The chain is a fixed array (`setChain` copies into it from `begin()`), so only the first
    // `chainLength` entries count; each entry is a pattern and its repeat count.
    bank.chain = { { { A, 1 }, { B, 2 }, { D, 1 }, { B, 3 } } };
    bank.chainLength = 4;
    return bank;
}

// `store` holds the committed bank and `editing` works on it; the refusal handler fails the test,
// so every refused call below must return false without reporting a refusal.
struct BankEditing : ::testing::Test
{
    BankKept store;
    // `editing` takes `store` by reference, so `store` must stay declared first: members are built
    // in declaration order.
    WorkingPhrase editing { store, [] (WorkingPhrase::Refusal) { ADD_FAILURE() << "no refusal expected"; } };

    void SetUp() override
    {
        ASSERT_TRUE (store.setBank (startingBank()));
        // Adopting the store's bank starts each test with the starting bank and empty undo and
        // redo histories.
        ASSERT_TRUE (editing.adoptOutsideChange());
    }

    // Every edit, undo and redo must reach the store as well, not only the working copy.
    void expectCommitted() const { EXPECT_EQ (store.bank(), editing.bank()); }
};

using Operation = std::function<bool (WorkingPhrase&)>;
using Change = std::function<void (vn::PatternBank&)>;

// Resetting the whole array first leaves the slots past the new length at their defaults, so
// whole-bank comparisons match; `entries` must not be longer than the array.
void setChain (vn::PatternBank& bank, std::vector<vn::ChainEntry> entries)
{
    bank.chain = {};
    std::copy (entries.begin(), entries.end(), bank.chain.begin());
    bank.chainLength = (int32_t) entries.size();
}

struct BankOperationCase
{
    const char* name;
    Operation operation;
    // The change is applied to a copy of the starting bank, and the operation's result must equal
    // that copy exactly.
    Change expected; // what the operation does to the starting bank
};

const BankOperationCase bankOperationCases[] = {
    { "SelectingAnEmptyPatternFillsItWithTheSelected", [] (WorkingPhrase& e) { return e.selectPattern (E); },
      [] (vn::PatternBank& b)
      {
          // E is empty, so selecting it fills it with a copy of the selected B.
          b.patterns[E] = b.patterns[B];
          b.filled[E] = true;
          b.selected = E;
      } },
    { "PasteIntoAnEmptyPattern",
      [] (WorkingPhrase& e) { return e.copyPattern (D) && e.pastePattern (H); },
      [] (vn::PatternBank& b)
      {
          b.patterns[H] = b.patterns[D];
          b.filled[H] = true;
      } },
    { "PasteOverTheSelectedPattern", [] (WorkingPhrase& e) { return e.copyPattern (A) && e.pastePattern (B); },
      [] (vn::PatternBank& b) { b.patterns[B] = b.patterns[A]; } },
    { "ClearAPatternAndItsChainEntries", [] (WorkingPhrase& e) { return e.clearPattern (D); },
      [] (vn::PatternBank& b)
      {
          // Clearing resets D to a default melody and drops every chain entry that plays D, here
          // the third.
          b.patterns[D] = {};
          b.filled[D] = false;
          setChain (b, { { A, 1 }, { B, 2 }, { B, 3 } });
      } },
    { "ClearTheSelectedPatternSelectsTheNearestBefore", [] (WorkingPhrase& e) { return e.clearPattern (B); },
      [] (vn::PatternBank& b)
      {
          b.patterns[B] = {};
          b.filled[B] = false;
          // A is the nearest filled pattern before B; both B entries leave the chain, so only A,1
          // and D,1 remain.
          b.selected = A;
          setChain (b, { { A, 1 }, { D, 1 } });
      } },
    { "AppendAnEntry", [] (WorkingPhrase& e) { return e.appendChainEntry (D); },
      [] (vn::PatternBank& b) { setChain (b, { { A, 1 }, { B, 2 }, { D, 1 }, { B, 3 }, { D, 1 } }); } },
    { "InsertAnEntryFirst", [] (WorkingPhrase& e) { return e.insertChainEntry (0, B); },
      [] (vn::PatternBank& b) { setChain (b, { { B, 1 }, { A, 1 }, { B, 2 }, { D, 1 }, { B, 3 } }); } },
    { "InsertAnEntryInTheMiddle", [] (WorkingPhrase& e) { return e.insertChainEntry (2, A); },
      [] (vn::PatternBank& b) { setChain (b, { { A, 1 }, { B, 2 }, { A, 1 }, { D, 1 }, { B, 3 } }); } },
    { "RemoveAnEntry", [] (WorkingPhrase& e) { return e.removeChainEntry (1); },
      [] (vn::PatternBank& b) { setChain (b, { { A, 1 }, { D, 1 }, { B, 3 } }); } },
    { "RemoveTheLastEntry", [] (WorkingPhrase& e) { return e.removeChainEntry (3); },
      [] (vn::PatternBank& b) { setChain (b, { { A, 1 }, { B, 2 }, { D, 1 } }); } },
    { "SetAnEntrysPattern", [] (WorkingPhrase& e) { return e.setChainEntryPattern (2, A); },
      [] (vn::PatternBank& b) { b.chain[2].pattern = A; } },
    { "SetAnEntrysRepeatsToTheMost", [] (WorkingPhrase& e) { return e.setChainEntryRepeats (0, vn::maxChainRepeats); },
      [] (vn::PatternBank& b) { b.chain[0].repeats = vn::maxChainRepeats; } },
    { "SetAnEntrysRepeatsToOne", [] (WorkingPhrase& e) { return e.setChainEntryRepeats (3, 1); },
      [] (vn::PatternBank& b) { b.chain[3].repeats = 1; } },
};

// The fixture's starting bank and checks, run once for each operation case.
struct BankOperation : BankEditing, ::testing::WithParamInterface<BankOperationCase>
{
};
} // namespace

// Each operation must be exactly one undo step: undo restores the bank from before it, redo
// restores the bank after it, and the store follows each move.
TEST_P (BankOperation, IsOneUndoStepOfTheWholeBank)
{
    const auto& c = GetParam();
    const auto before = editing.bank();
    auto expected = before;
    c.expected (expected);

    ASSERT_TRUE (c.operation (editing));
    EXPECT_EQ (editing.bank(), expected);
    // The working melody is always the selected pattern of the bank.
    EXPECT_EQ (editing.melody(), expected.selectedPattern());
    expectCommitted();
    ASSERT_EQ (editing.undoHistory().size(), 1u);

    // `history (false)` undoes and `history (true)` redoes.
    EXPECT_TRUE (editing.history (false));
    EXPECT_EQ (editing.bank(), before);
    expectCommitted();
    EXPECT_TRUE (editing.history (true));
    EXPECT_EQ (editing.bank(), expected);
    expectCommitted();
}

// The case names become test names, so they must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P (Operations, BankOperation, ::testing::ValuesIn (bankOperationCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
struct RefusedCase
{
    const char* name;
    Operation operation;
};

// Every slot holds {A, 1}, which leaves the chain with no room for another entry.
vn::PatternBank withFullChain()
{
    auto bank = startingBank();
    bank.chainLength = vn::maxChainEntries;
    for (auto& entry : bank.chain)
        entry = { A, 1 };
    return bank;
}

// With the starting chain of four entries at 0..3, index 4 lies outside the chain. Setting an
// entry to the pattern or repeat count it already has is refused as well, since it would change
// nothing.
const RefusedCase refusedCases[] = {
    { "SelectTheSelectedPattern", [] (WorkingPhrase& e) { return e.selectPattern (B); } },
    { "SelectBeforeA", [] (WorkingPhrase& e) { return e.selectPattern (-1); } },
    { "SelectAfterH", [] (WorkingPhrase& e) { return e.selectPattern (vn::patternCount); } },
    { "CopyAnEmptyPattern", [] (WorkingPhrase& e) { return e.copyPattern (C); } },
    { "PasteWithoutACopy", [] (WorkingPhrase& e) { return e.pastePattern (C); } },
    { "PasteAfterH", [] (WorkingPhrase& e) { return e.copyPattern (A) && e.pastePattern (vn::patternCount); } },
    { "ClearAnEmptyPattern", [] (WorkingPhrase& e) { return e.clearPattern (C); } },
    { "ClearAfterH", [] (WorkingPhrase& e) { return e.clearPattern (vn::patternCount); } },
    { "AppendAnEmptyPattern", [] (WorkingPhrase& e) { return e.appendChainEntry (C); } },
    { "InsertAfterTheEnd", [] (WorkingPhrase& e) { return e.insertChainEntry (5, A); } },
    { "InsertBeforeTheStart", [] (WorkingPhrase& e) { return e.insertChainEntry (-1, A); } },
    { "RemoveAnEntryThatIsNotThere", [] (WorkingPhrase& e) { return e.removeChainEntry (4); } },
    { "SetAnEmptyPattern", [] (WorkingPhrase& e) { return e.setChainEntryPattern (0, C); } },
    { "SetThePatternAnEntryHas", [] (WorkingPhrase& e) { return e.setChainEntryPattern (1, B); } },
    { "SetThePatternOfAnEntryThatIsNotThere", [] (WorkingPhrase& e) { return e.setChainEntryPattern (4, A); } },
    { "SetNoRepeats", [] (WorkingPhrase& e) { return e.setChainEntryRepeats (0, 0); } },
    { "SetTooManyRepeats", [] (WorkingPhrase& e) { return e.setChainEntryRepeats (0, vn::maxChainRepeats + 1); } },
    { "SetTheRepeatsAnEntryHas", [] (WorkingPhrase& e) { return e.setChainEntryRepeats (1, 2); } },
    { "SetTheRepeatsOfAnEntryThatIsNotThere", [] (WorkingPhrase& e) { return e.setChainEntryRepeats (-1, 2); } },
};

struct RefusedBankOperation : BankEditing, ::testing::WithParamInterface<RefusedCase>
{
};
} // namespace

// A refused operation returns false and leaves the working bank, the store and the undo history as
// they were.
TEST_P (RefusedBankOperation, ChangesNothingAndTakesNoStep)
{
    const auto before = editing.bank();
    EXPECT_FALSE (GetParam().operation (editing));
    EXPECT_EQ (editing.bank(), before);
    EXPECT_EQ (store.bank(), before);
    EXPECT_TRUE (editing.undoHistory().empty());
}

INSTANTIATE_TEST_SUITE_P (Operations, RefusedBankOperation, ::testing::ValuesIn (refusedCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Both append and insert are refused while the chain is at its limit, and neither leaves an undo
// step.
TEST_F (BankEditing, AFullChainTakesNoFurtherEntry)
{
    ASSERT_TRUE (store.setBank (withFullChain()));
    ASSERT_TRUE (editing.adoptOutsideChange());
    const auto full = editing.bank();

    EXPECT_FALSE (editing.appendChainEntry (A));
    EXPECT_FALSE (editing.insertChainEntry (0, B));
    EXPECT_EQ (editing.bank(), full);
    EXPECT_TRUE (editing.undoHistory().empty());

    // Room again after a removal.
    EXPECT_TRUE (editing.removeChainEntry (15));
    // The new entry lands in slot 15, the slot the removal freed, and the length is back at the
    // limit.
    EXPECT_TRUE (editing.appendChainEntry (D));
    EXPECT_EQ (editing.bank().chainLength, vn::maxChainEntries);
    EXPECT_EQ (editing.bank().chain[15], (vn::ChainEntry { D, 1 }));
}

// Appending into an empty chain alternates the filled patterns A and D. Each append is its own
// undo step, and the history holds one step for each of them.
TEST_F (BankEditing, TheChainGrowsToItsLimitFromEmpty)
{
    auto bank = startingBank();
    setChain (bank, {});
    ASSERT_TRUE (store.setBank (bank));
    ASSERT_TRUE (editing.adoptOutsideChange());

    for (int i = 0; i < vn::maxChainEntries; ++i)
        ASSERT_TRUE (editing.appendChainEntry (i % 2 == 0 ? A : D)) << i;
    EXPECT_FALSE (editing.appendChainEntry (A));
    EXPECT_EQ (store.bank().chainLength, vn::maxChainEntries);
    EXPECT_EQ (editing.undoHistory().size(), (size_t) vn::maxChainEntries);
}

namespace
{
// `allowed` tells whether the clear must succeed; `selectedAfter` is the selection expected
// whether or not it does.
struct ClearCase
{
    const char* name;
    std::vector<int> filled;
    int selected;
    int cleared;
    bool allowed;
    int selectedAfter;
};

// At equal distance the earlier pattern wins: B and F both lie two away from D. From H only A is
// filled, so the selection goes back seven. Clearing the only filled pattern, or one that is
// empty, is refused.
const ClearCase clearCases[] = {
    { "SelectionStaysOnAnotherPattern", { A, C, F }, A, C, true, A },
    { "SelectionToTheNearestBefore", { A, C, F }, C, C, true, A },
    { "SelectionToTheNearestAfterWhenNoneBefore", { C, D, F }, C, C, true, D },
    { "EarlierPatternWinsAtEqualDistance", { B, D, F }, D, D, true, B },
    { "SelectionFromHToTheNearestBefore", { A, H }, H, H, true, A },
    { "TheLastFilledPatternStays", { E }, E, E, false, E },
    { "AnEmptyPatternCannotBeCleared", { A, B }, A, E, false, A },
};

// Each case builds its own bank and store, so this suite needs no fixture.
struct ClearRule : ::testing::TestWithParam<ClearCase>
{
};
} // namespace

TEST_P (ClearRule, LeavesAFilledPatternSelected)
{
    const auto& c = GetParam();
    vn::PatternBank bank;
    // Clearing the flags first makes only the listed patterns count as filled, whatever a default
    // bank marks.
    bank.filled = {};
    for (const int p : c.filled)
    {
        bank.patterns[(size_t) p] = phraseOfSeed ((uint32_t) p + 1);
        bank.filled[(size_t) p] = true;
    }
    bank.selected = c.selected;
    BankKept store;
    ASSERT_TRUE (store.setBank (bank));
    // The handler ignores refusals because two cases expect one. The checks below need `editing`
    // to start on the store's bank without calling `adoptOutsideChange`.
    WorkingPhrase editing { store, [] (WorkingPhrase::Refusal) {} };

    EXPECT_EQ (editing.canClearPattern (c.cleared), c.allowed);
    EXPECT_EQ (editing.clearPattern (c.cleared), c.allowed);
    EXPECT_EQ (editing.bank().selected, c.selectedAfter);
    // The cleared pattern stays filled only when the clear was refused and it was filled before;
    // an empty pattern stays empty.
    EXPECT_EQ (editing.bank().isFilled (c.cleared), ! c.allowed && bank.isFilled (c.cleared));
    EXPECT_TRUE (editing.bank().valid());
    EXPECT_EQ (store.bank(), editing.bank());
    EXPECT_EQ (editing.melody(), editing.bank().selectedPattern());
}

INSTANTIATE_TEST_SUITE_P (Banks, ClearRule, ::testing::ValuesIn (clearCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Selecting a filled pattern reaches the store at once but is no undo step.
TEST_F (BankEditing, SelectingAFilledPatternCommitsItWithoutAnUndoStep)
{
    ASSERT_TRUE (editing.selectPattern (D));
    EXPECT_EQ (editing.bank().selected, D);
    EXPECT_EQ (editing.melody(), phraseOfSeed (4));
    EXPECT_EQ (store.melody(), phraseOfSeed (4));
    EXPECT_TRUE (editing.undoHistory().empty());
}

// Selecting a pattern takes no step, yet each command's step keeps the selection it was made
// under, so undoing a step also selects that pattern again.
TEST_F (BankEditing, CommandsWorkOnTheSelectedPatternAndUndoReturnsToIt)
{
    const auto before = editing.bank();
    ASSERT_TRUE (editing.selectPattern (A)); // no step
    editing.generate (false);
    ASSERT_TRUE (editing.selectPattern (D)); // no step
    editing.transform (WorkingPhrase::Transform::rotate);

    EXPECT_NE (editing.bank().patterns[A], before.patterns[A]);
    EXPECT_EQ (editing.bank().patterns[B], before.patterns[B]);
    EXPECT_NE (editing.bank().patterns[D], before.patterns[D]);
    ASSERT_EQ (editing.undoHistory().size(), 2u);

    // Each undo step returns to the pattern it changed, selected as it was then.
    EXPECT_TRUE (editing.history (false));
    EXPECT_EQ (editing.bank().selected, D);
    EXPECT_EQ (editing.melody(), before.patterns[D]);
    EXPECT_TRUE (editing.history (false));
    EXPECT_EQ (editing.bank().selected, A);
    EXPECT_EQ (editing.melody(), before.patterns[A]);
    expectCommitted();
}

TEST_F (BankEditing, TheStepSelectionStaysWithinAShorterSelectedPattern)
{
    // D shrinks to 16 steps while the selected B keeps its own length, so step 31 can be selected
    // before the switch.
    auto bank = startingBank();
    bank.patterns[D].length = 16;
    ASSERT_TRUE (store.setBank (bank));
    ASSERT_TRUE (editing.adoptOutsideChange());
    editing.moveSelection (31);
    ASSERT_EQ (editing.selectedStep(), 31);

    ASSERT_TRUE (editing.selectPattern (D));
    // Step 31 lies past D's end, so the selection moves to D's last step, 15.
    EXPECT_EQ (editing.selectedStep(), 15);
}

// The copy holds the melody itself, so clearing D and undoing the clear leave it intact for the
// paste into G.
TEST_F (BankEditing, TheCopyOutlivesItsPatternAndUndo)
{
    ASSERT_TRUE (editing.copyPattern (D));
    EXPECT_TRUE (editing.undoHistory().empty()) << "copying is no undo step";
    ASSERT_TRUE (editing.clearPattern (D));
    ASSERT_TRUE (editing.history (false));

    EXPECT_TRUE (editing.pastePattern (G));
    EXPECT_EQ (editing.bank().patterns[G], phraseOfSeed (4));
}

// Leaves a redo step pending so the check below shows that adopting discards it.
TEST_F (BankEditing, ABankChangedElsewhereIsAdoptedWithFreshHistories)
{
    editing.appendChainEntry (A);
    editing.history (false);
    ASSERT_TRUE (editing.canRedo());

    auto restored = startingBank();
    setChain (restored, { { D, 16 } });
    ASSERT_TRUE (store.setBank (restored));
    EXPECT_TRUE (editing.adoptOutsideChange());
    EXPECT_EQ (editing.bank(), restored);
    // Adopting a bank changed elsewhere takes no step and empties both histories.
    EXPECT_FALSE (editing.canUndo() || editing.canRedo());
}

// The store already holds the loaded bank, yet taking it makes one undo step back to the bank from
// before the load.
TEST_F (BankEditing, ALoadedBankIsOneUndoStep)
{
    const auto before = editing.bank();
    auto loaded = startingBank();
    loaded.selected = D;
    setChain (loaded, {});
    ASSERT_TRUE (store.setBank (loaded));

    editing.takeLoadedBank();
    EXPECT_EQ (editing.bank(), loaded);
    ASSERT_EQ (editing.undoHistory().size(), 1u);
    EXPECT_TRUE (editing.history (false));
    EXPECT_EQ (editing.bank(), before);
    expectCommitted();
}
