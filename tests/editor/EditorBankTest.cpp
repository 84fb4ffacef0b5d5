// The bank in the editor, operated through its named controls: what the pattern buttons show of a
// published playback status, a click that selects a pattern for editing and chooses it to play
// through the "pattern" parameter as a gesture, the buttons' menus, the chain's entries and its
// switch, and the chain's place in the status line. The operations' own rules are tested without
// a window in tests/editing/BankEditingTest.cpp.
#include "DesktopAtoms.h"
#include "DialogFolder.h"
#include "EditorHarness.h"

#include <optional>

namespace
{
// OPEN BANK and SAVE BANK open a real file dialog; it must outlive every test's framework connection.
const DesktopAtoms desktopAtoms;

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

const juce::String times = juce::String::fromUTF8 ("\xc3\x97");

vn::Melody phraseOfSeed (uint32_t seed)
{
    vn::Melody m;
    m.seed = seed;
    m.generate (false);
    return m;
}

// Counts the gestures a host would see.
struct GestureCount final : juce::AudioProcessorListener
{
    int begun = 0, ended = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
};

struct EditorBank : EditorHarness
{
    tavro::BankButton& patternButton (int pattern) const
    {
        return named<tavro::BankButton> ("Pattern " + juce::String (vn::patternNames[(size_t) pattern]));
    }

    tavro::BankButton& chainEntry (int entry) const
    {
        return named<tavro::BankButton> ("Chain entry " + juce::String (entry + 1));
    }

    // Whether the roll draws a play head anywhere along a row through it.
    bool playHeadDrawn() const
    {
        constexpr auto area = tavro::editorLayout::roll;
        juce::Image image (juce::Image::ARGB, tavro::editorLayout::canvasWidth, tavro::editorLayout::canvasHeight, true);
        {
            juce::Graphics g (image);
            dynamic_cast<tavro::PianoRoll&> (roll()).paintPlayHead (g);
        }
        for (int x = area.x; x < area.right(); ++x)
            if (image.getPixelAt (x, area.y + area.height / 2).getAlpha() > 0)
                return true;
        return false;
    }

    tavro::PatternPanel& patternPanel() const { return named<tavro::PatternPanel> ("Patterns"); }
    tavro::ChainPanel& chainPanel() const { return named<tavro::ChainPanel> ("Chain"); }

    // Puts a bank into the processor the way a restored host state does, and lets the editor
    // adopt it on its next tick.
    void adoptBank (const vn::PatternBank& bank)
    {
        ASSERT_TRUE (processor.setBank (bank));
        editor->timerCallback();
        ASSERT_EQ (editor->editing().bank(), bank);
    }

    // The item of a menu, submenus included, with this text.
    static std::optional<juce::PopupMenu::Item> itemOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
            if (items.getItem().text == text)
                return items.getItem();
        return std::nullopt;
    }

    // Chooses a menu item by its text, as a click on it does; false when it is not there or not
    // enabled.
    template <typename Panel>
    static bool choose (Panel& panel, int index, const juce::String& text)
    {
        const auto item = itemOf (panel.menuFor (index), text);
        if (! item || ! item->isEnabled)
            return false;
        panel.menuItemChosen (index, item->itemID);
        return true;
    }
};

// A, C and F filled; C selected.
vn::PatternBank bankOfThree()
{
    vn::PatternBank bank;
    for (const int p : { A, C, F })
    {
        bank.patterns[(size_t) p] = phraseOfSeed ((uint32_t) p + 1);
        bank.filled[(size_t) p] = true;
    }
    bank.selected = C;
    return bank;
}

using Mark = tavro::BankButton::Mark;

struct ButtonStatesCase
{
    const char* name;
    bool playing;
    int playingPattern;
    int pendingPattern;
    std::array<Mark, vn::patternCount> marks;
};

constexpr auto none = Mark::none, plays = Mark::playing, waits = Mark::waiting;

const ButtonStatesCase buttonStatesCases[] = {
    { "StoppedOnA", false, A, tavro::PlaybackStatus::noPattern, { plays, none, none, none, none, none, none, none } },
    { "PlayingTheSelected", true, C, tavro::PlaybackStatus::noPattern, { none, none, plays, none, none, none, none, none } },
    { "SwitchWaitingForTheBarLine", true, A, F, { plays, none, none, none, none, waits, none, none } },
    { "PlayingAnEmptyPattern", true, H, tavro::PlaybackStatus::noPattern, { none, none, none, none, none, none, none, plays } },
};

struct EditorPatternButtons : EditorBank, ::testing::WithParamInterface<ButtonStatesCase>
{
};
} // namespace

TEST_P (EditorPatternButtons, ShowEmptySelectedPlayingAndWaiting)
{
    const auto& c = GetParam();
    adoptBank (bankOfThree());
    processor.report ([&] (tavro::PlaybackStatus& s)
                      {
                          s.playing = c.playing;
                          s.playingPattern = c.playingPattern;
                          s.pendingPattern = c.pendingPattern;
                      });
    editor->timerCallback();

    for (int p = 0; p < vn::patternCount; ++p)
    {
        SCOPED_TRACE (vn::patternNames[(size_t) p]);
        const auto& button = patternButton (p);
        EXPECT_EQ (button.getButtonText(), vn::patternNames[(size_t) p]);
        EXPECT_EQ (button.isEmpty(), p != A && p != C && p != F);
        EXPECT_EQ (button.getToggleState(), p == C);
        EXPECT_EQ (button.mark(), c.marks[(size_t) p]);
    }
}

INSTANTIATE_TEST_SUITE_P (Statuses, EditorPatternButtons, ::testing::ValuesIn (buttonStatesCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (EditorBank, EveryNewControlHasATooltip)
{
    for (int p = 0; p < vn::patternCount; ++p)
        EXPECT_TRUE (patternButton (p).getTooltip().isNotEmpty());
    for (int e = 0; e < vn::maxChainEntries; ++e)
        EXPECT_TRUE (chainEntry (e).getTooltip().isNotEmpty());
    EXPECT_TRUE (named<juce::ToggleButton> ("CHAIN").getTooltip().isNotEmpty());
    EXPECT_TRUE (button ("Add chain entry").getTooltip().isNotEmpty());
}

TEST_F (EditorBank, AClickOnAnEmptyPatternFillsAndSelectsItAndChoosesItToPlay)
{
    GestureCount gestures;
    processor.addListener (&gestures);
    const auto a = editor->editing().melody();

    click (patternButton (D));
    processor.removeListener (&gestures);

    const auto bank = processor.bank();
    EXPECT_EQ (bank.selected, D);
    EXPECT_TRUE (bank.isFilled (D));
    EXPECT_EQ (bank.patterns[D], a);
    EXPECT_EQ (editor->editing().bank(), bank);
    EXPECT_EQ (plainValue (processor, "pattern"), (float) D);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_TRUE (patternButton (D).getToggleState());
    EXPECT_FALSE (patternButton (D).isEmpty());
    EXPECT_FALSE (patternButton (A).getToggleState());

    // One undo step takes the fill and the selection back; the parameter stays with the host.
    ASSERT_TRUE (button ("UNDO").isEnabled());
    click ("UNDO");
    EXPECT_EQ (processor.bank().selected, A);
    EXPECT_FALSE (processor.bank().isFilled (D));
    EXPECT_TRUE (patternButton (D).isEmpty());
    EXPECT_TRUE (patternButton (A).getToggleState());
}

TEST_F (EditorBank, AClickOnAFilledPatternShowsItWithoutAnUndoStep)
{
    auto bank = bankOfThree();
    bank.patterns[F].scale = vn::naturalMinor;
    bank.patterns[F].length = 16;
    adoptBank (bank);

    click (patternButton (F));
    EXPECT_EQ (processor.bank().selected, F);
    EXPECT_EQ (plainValue (processor, "pattern"), (float) F);
    EXPECT_FALSE (button ("UNDO").isEnabled());
    // The panels and the roll show the selected pattern.
    EXPECT_EQ (named<juce::ComboBox> ("SCALE").getSelectedId(), vn::naturalMinor + 1);
    EXPECT_EQ (named<juce::ComboBox> ("PHRASE LENGTH").getSelectedId(), 1);

    // A command works on it alone.
    click ("ROTATE");
    EXPECT_NE (processor.bank().patterns[F], bank.patterns[F]);
    EXPECT_EQ (processor.bank().patterns[C], bank.patterns[C]);
}

// A program change chose another pattern; a click on the one the parameter still holds plays it.
TEST_F (EditorBank, AClickPlaysThePatternTheParameterHoldsAfterAProgramChangeChoseAnother)
{
    adoptBank (bankOfThree());
    click (patternButton (A));
    ASSERT_EQ (plainValue (processor, "pattern"), (float) A);

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    const auto block = [&]
    {
        processor.processBlock (audio, midi);
        midi.clear();
        return processor.playbackStatus().playingPattern;
    };
    midi.addEvent (juce::MidiMessage::programChange (1, C), 0);
    ASSERT_EQ (block(), C) << "stopped: the program change takes effect at once";

    click (patternButton (A));
    EXPECT_EQ (block(), A);
    processor.releaseResources();
}

TEST_F (EditorBank, MenusCopyPasteAndClear)
{
    adoptBank (bankOfThree());
    auto& panel = patternPanel();

    // Nothing copied yet; an empty pattern has nothing to copy or clear.
    EXPECT_FALSE (itemOf (panel.menuFor (A), "Paste")->isEnabled);
    EXPECT_FALSE (itemOf (panel.menuFor (B), "Copy")->isEnabled);
    EXPECT_FALSE (itemOf (panel.menuFor (B), "Clear")->isEnabled);

    ASSERT_TRUE (choose (panel, F, "Copy"));
    EXPECT_EQ (statusLine().getText(), "Pattern F copied");
    EXPECT_FALSE (button ("UNDO").isEnabled()) << "copying is no undo step";

    ASSERT_TRUE (choose (panel, H, "Paste"));
    EXPECT_EQ (processor.bank().patterns[H], processor.bank().patterns[F]);
    EXPECT_FALSE (patternButton (H).isEmpty());

    // Pasting over the selected pattern shows the pasted phrase.
    ASSERT_TRUE (choose (panel, C, "Paste"));
    EXPECT_EQ (editor->editing().melody(), processor.bank().patterns[F]);
    EXPECT_EQ (seedField().getText(), juce::String (F + 1));

    // Clearing the selected pattern selects the nearest filled one before it.
    ASSERT_TRUE (choose (panel, C, "Clear"));
    EXPECT_FALSE (processor.bank().isFilled (C));
    EXPECT_EQ (processor.bank().selected, A);
    EXPECT_TRUE (patternButton (C).isEmpty());
    EXPECT_TRUE (patternButton (A).getToggleState());

    EXPECT_EQ (editor->editing().undoHistory().size(), 3u);
    click ("UNDO");
    EXPECT_EQ (processor.bank().selected, C);
    EXPECT_TRUE (processor.bank().isFilled (C));
}

TEST_F (EditorBank, TheLastFilledPatternCannotBeCleared)
{
    EXPECT_FALSE (choose (patternPanel(), A, "Clear"));
    EXPECT_TRUE (processor.bank().isFilled (A));
}

TEST_F (EditorBank, TheChainEditorWritesTheBanksChain)
{
    adoptBank (bankOfThree());
    auto& panel = chainPanel();
    for (int e = 0; e < vn::maxChainEntries; ++e)
        EXPECT_FALSE (chainEntry (e).isVisible());

    // "+" adds the pattern being edited.
    click ("Add chain entry");
    click (patternButton (A));
    click ("Add chain entry");
    ASSERT_EQ (processor.bank().chainLength, 2);
    EXPECT_EQ (processor.bank().chain[0], (vn::ChainEntry { C, 1 }));
    EXPECT_EQ (processor.bank().chain[1], (vn::ChainEntry { A, 1 }));
    EXPECT_TRUE (chainEntry (1).isVisible());
    EXPECT_FALSE (chainEntry (2).isVisible());
    EXPECT_EQ (chainEntry (0).getButtonText(), "C " + times + "1");

    ASSERT_TRUE (choose (panel, 0, times + "16"));
    ASSERT_TRUE (choose (panel, 1, "F"));
    EXPECT_FALSE (choose (panel, 1, "B")) << "an empty pattern cannot be chained";
    ASSERT_TRUE (choose (panel, 1, "Insert before"));
    EXPECT_EQ (processor.bank().chainLength, 3);
    EXPECT_EQ (processor.bank().chain[0], (vn::ChainEntry { C, 16 }));
    EXPECT_EQ (processor.bank().chain[1], (vn::ChainEntry { F, 1 }));
    EXPECT_EQ (processor.bank().chain[2], (vn::ChainEntry { F, 1 }));
    EXPECT_EQ (chainEntry (0).getButtonText(), "C " + times + "16");
    EXPECT_EQ (chainEntry (2).getButtonText(), "F " + times + "1");

    ASSERT_TRUE (choose (panel, 0, "Remove"));
    EXPECT_EQ (processor.bank().chainLength, 2);
    EXPECT_EQ (chainEntry (0).getButtonText(), "F " + times + "1");
    EXPECT_FALSE (chainEntry (2).isVisible());

    click ("UNDO");
    EXPECT_EQ (processor.bank().chainLength, 3);
    EXPECT_TRUE (chainEntry (2).isVisible());
}

TEST_F (EditorBank, AFullChainTakesNoMoreEntries)
{
    for (int e = 0; e < vn::maxChainEntries; ++e)
        click ("Add chain entry");
    EXPECT_EQ (processor.bank().chainLength, vn::maxChainEntries);
    EXPECT_TRUE (chainEntry (vn::maxChainEntries - 1).isVisible());
    EXPECT_FALSE (button ("Add chain entry").isEnabled());
    EXPECT_FALSE (itemOf (chainPanel().menuFor (0), "Insert before")->isEnabled);

    ASSERT_TRUE (choose (chainPanel(), 3, "Remove"));
    EXPECT_TRUE (button ("Add chain entry").isEnabled());
}

TEST_F (EditorBank, TheChainSwitchIsTheChainParameter)
{
    auto& toggle = named<juce::ToggleButton> ("CHAIN");
    EXPECT_EQ (toggle.getButtonText(), "CHAIN");
    EXPECT_FALSE (toggle.getToggleState());

    click (toggle);
    EXPECT_EQ (plainValue (processor, "chain"), 1.0f);
    setHostParameter (processor, "chain", 0.0f);
    EXPECT_TRUE (runUntil ([&] { return ! toggle.getToggleState(); }));
}

namespace
{
struct ChainLineCase
{
    const char* name;
    bool playing;
    int chainEntry;
    int playingPattern;
    const char* shown; // the end of the status line; empty: no chain place in it
};

// The chain: A, B ×3, C ×2 (the third entry), A ×16, B, C.
const ChainLineCase chainLineCases[] = {
    { "ThirdEntry", true, 2, C, "  /  Chain 3/6: C \xc3\x97"
                                "2" },
    { "FirstEntry", true, 0, A, "  /  Chain 1/6: A \xc3\x97"
                                "1" },
    { "FourthEntry", true, 3, A, "  /  Chain 4/6: A \xc3\x97"
                                 "16" },
    { "NoChainPlaying", true, tavro::PlaybackStatus::noPattern, B, "" },
    { "AnEntryBeyondTheChain", true, 6, A, "" },
};

struct EditorChainLine : EditorBank, ::testing::WithParamInterface<ChainLineCase>
{
};
} // namespace

TEST_P (EditorChainLine, ShowsWhereTheChainPlays)
{
    const auto& c = GetParam();
    auto bank = bankOfThree();
    bank.filled[B] = true;
    const std::vector<vn::ChainEntry> chain { { A, 1 }, { B, 3 }, { C, 2 }, { A, 16 }, { B, 1 }, { C, 1 } };
    std::copy (chain.begin(), chain.end(), bank.chain.begin());
    bank.chainLength = (int) chain.size();
    adoptBank (bank);

    editor->releaseStatusLine();
    processor.report ([&] (tavro::PlaybackStatus& s)
                      {
                          s.playing = c.playing;
                          s.chainEntry = c.chainEntry;
                          s.playingPattern = c.playingPattern;
                      });
    editor->timerCallback();

    const auto line = statusLine().getText();
    EXPECT_TRUE (line.startsWith ("145.0 BPM")) << line;
    EXPECT_TRUE (line.endsWith (" bars" + juce::String::fromUTF8 (c.shown))) << line;
    for (int e = 0; e < (int) chain.size(); ++e)
        EXPECT_EQ (chainEntry (e).mark(), e == c.chainEntry ? Mark::playing : Mark::none) << e;
}

INSTANTIATE_TEST_SUITE_P (Places, EditorChainLine, ::testing::ValuesIn (chainLineCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (EditorBank, ThePlayHeadShowsOnlyOverThePatternThatPlays)
{
    adoptBank (bankOfThree());
    for (const auto& [playingPattern, shown] : { std::pair { C, true }, std::pair { A, false } })
    {
        processor.report ([&, playingPattern = playingPattern] (tavro::PlaybackStatus& s)
                          {
                              s.playing = true;
                              s.phrasePosition = 1.0;
                              s.playingPattern = playingPattern;
                          });
        editor->timerCallback();
        EXPECT_EQ (playHeadDrawn(), shown) << playingPattern;
    }
}

// OPEN BANK and SAVE BANK: their dialogs, started where the phrase dialogs start; the whole bank
// written and read back, a load that UNDO takes back whole, and a file that is no bank, which
// changes nothing.
TEST_F (EditorBank, BankFilesSaveOpenAndUndo)
{
    juce::PropertySet settings;
    tavro::dialogFolder::keepIn (&settings);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tavro-bank-files-" + juce::String::toHexString (juce::Random().nextInt64()));
    ASSERT_TRUE (folder.createDirectory());
    using Action = tavro::ExportPanel::FileAction;
    auto& panel = exportPanel();

    for (const auto* caption : { "SAVE BANK", "OPEN BANK" })
    {
        EXPECT_TRUE (captioned (caption).getTooltip().isNotEmpty()) << caption;
        panel.closeDialog();
        captioned (caption).triggerClick();
        deliverPendingMessages();
        EXPECT_TRUE (panel.dialogOpen()) << caption;
    }
    panel.closeDialog();

    // Saved: a name typed without the extension gets it; the dialogs start in its folder from then on.
    auto saved = bankOfThree();
    saved.chain[0] = { F, 3 };
    saved.chainLength = 1;
    adoptBank (saved);
    panel.completeFileAction (Action::saveBank, folder.getChildFile ("set"));
    const auto file = folder.getChildFile ("set.tavrobank");
    EXPECT_EQ (statusLine().getText(), "Saved / loaded successfully (set.tavrobank)");
    EXPECT_EQ (panel.startingFile (Action::saveBank), folder.getChildFile ("TAVRO-bank.tavrobank"));
    EXPECT_EQ (panel.startingFile (Action::openBank), folder);
    EXPECT_EQ (panel.startingFile (Action::savePhrase).getParentDirectory(), folder);

    // Opened over another bank: the whole bank comes back, one undo step.
    click (patternButton (H));
    click ("ROTATE");
    const auto before = processor.bank();
    ASSERT_NE (before, saved);
    panel.completeFileAction (Action::openBank, file);
    EXPECT_EQ (statusLine().getText(), "Saved / loaded successfully (set.tavrobank)");
    EXPECT_EQ (processor.bank(), saved);
    EXPECT_EQ (editor->editing().bank(), saved);
    EXPECT_TRUE (patternButton (C).getToggleState());
    EXPECT_TRUE (patternButton (H).isEmpty());

    click ("UNDO");
    EXPECT_EQ (processor.bank(), before);
    EXPECT_EQ (editor->editing().bank(), before);
    EXPECT_FALSE (patternButton (H).isEmpty());
    click ("REDO");
    EXPECT_EQ (processor.bank(), saved);

    // A phrase file is no bank file: refused, and nothing changes, histories included.
    const auto phraseFile = folder.getChildFile ("one.tavro");
    ASSERT_TRUE (processor.savePhrase (phraseFile));
    const auto undo = editor->editing().undoHistory();
    panel.completeFileAction (Action::openBank, phraseFile);
    EXPECT_EQ (statusLine().getText(), "Bank file unreadable; bank preserved. (one.tavro)");
    EXPECT_EQ (processor.bank(), saved);
    EXPECT_EQ (editor->editing().bank(), saved);
    EXPECT_EQ (editor->editing().undoHistory(), undo);

    panel.completeFileAction (Action::saveBank, folder.getChildFile ("no such folder").getChildFile ("x"));
    EXPECT_EQ (statusLine().getText(), "File operation failed; bank preserved. (x.tavrobank)");

    tavro::dialogFolder::keepIn (nullptr);
    folder.deleteRecursively();
}
