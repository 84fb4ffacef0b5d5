// The editor's keyboard: the keys of the step flags, the order in which Tab visits the controls,
// and a tooltip on every control a producer can use.
#include "EditorHarness.h"

#include <string>
#include <vector>

namespace
{
struct EditorKeyboard : EditorHarness
{
    // What Tab visits, by the name a person reads on it: a control's name, else its caption; a
    // slider's value box by its slider's name.
    std::vector<std::string> tabOrder() const
    {
        std::vector<std::string> names;
        for (auto* control : editor->createKeyboardFocusTraverser()->getAllComponents (editor.get()))
        {
            auto name = control->getName();
            if (auto* button = dynamic_cast<juce::Button*> (control); name.isEmpty() && button != nullptr)
                name = button->getButtonText();
            if (auto* slider = dynamic_cast<juce::Slider*> (control->getParentComponent()); name.isEmpty() && slider != nullptr)
                name = slider->getName() + " value";
            names.push_back (name.toStdString());
        }
        return names;
    }
};

struct FlagKey
{
    char key;
    bool vn::Step::*flag;
};

const FlagKey flagKeys[] = {
    { 'r', &vn::Step::rest },
    { 'a', &vn::Step::accent },
    { 's', &vn::Step::slide },
    { 'l', &vn::Step::locked },
};

struct EditorFlagKeys : EditorHarness, ::testing::WithParamInterface<FlagKey>
{
};
} // namespace

// Each key turns its flag of the selected step over, one undo step a press, as the toggle's click
// does; the toggle shows it.
TEST_P (EditorFlagKeys, TurnOverTheSelectedStepsFlag)
{
    const auto [key, flag] = GetParam();
    selectStep (3);
    const auto before = editor->editing().melody();

    ASSERT_TRUE (press (juce::KeyPress (key)));
    auto after = before;
    after.steps[3].*flag = ! (before.steps[3].*flag);
    EXPECT_EQ (editor->editing().melody(), after);
    EXPECT_EQ (processor.melody(), after);
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);

    ASSERT_TRUE (press (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key))));
    EXPECT_EQ (editor->editing().melody(), before);
    EXPECT_EQ (editor->editing().undoHistory().size(), 2u);

    // With Ctrl or Alt held the letter stays the host's.
    for (const auto mods : { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (press (juce::KeyPress (key, juce::ModifierKeys (mods), 0)));
    EXPECT_EQ (editor->editing().melody(), before);
}

INSTANTIATE_TEST_SUITE_P (Keys, EditorFlagKeys, ::testing::ValuesIn (flagKeys),
                          [] (const auto& testCase) { return std::string (1, testCase.param.key); });

// Tab reads the editor as a person does: the header, then each panel line by line, left to
// right, the roll between the history buttons and the step toggles, the bank's row last; nothing
// it stops at is invisible (the chain's unused entries are hidden), and it stays in the editor. UNDO and REDO join once there is something to undo.
TEST_F (EditorKeyboard, TabVisitsTheControlsInReadingOrder)
{
    const std::vector<std::string> header {
        "MIDI input", "Display size",
        "Play or stop melody", "SYNC TO DAW", "MONITOR SOUND", "Audition sound", "Audition volume value",
        "Starting point", "GENERATE", "VARIATION",
        "ROOT NOTE", "REGISTER", "SCALE", "HARMONY",
        "CHORD PROGRESSION", "PHRASE LENGTH", "MELODY CONTOUR", "PITCH RANGE",
        "NOTE DENSITY value", "ACCENTS value", "LEGATO / SLIDES value", "NOTE LENGTH value", "SWING value",
        "MANUAL TEMPO value",
    };
    const std::vector<std::string> edit { "Piano roll keys", "REST", "ACCENT", "SLIDE", "LOCK" };
    const std::vector<std::string> footer {
        "Generation seed", "REVERSE", "ROTATE", "+ DEGREE", "- DEGREE",
        "OPEN PHRASE", "SAVE PHRASE", "OPEN BANK", "SAVE BANK", "SAVE MIDI", "DRAG MIDI",
        "Pattern A", "Pattern B", "Pattern C", "Pattern D", "Pattern E", "Pattern F", "Pattern G", "Pattern H",
        "CHAIN", "Add chain entry",
    };
    const auto joined = [] (std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());
        return all;
    };

    EXPECT_EQ (tabOrder(), joined ({ header, edit, footer }));
    EXPECT_TRUE (editor->isKeyboardFocusContainer());

    click ("GENERATE");
    click ("GENERATE");
    click ("UNDO");
    EXPECT_EQ (tabOrder(), joined ({ header, { "UNDO", "REDO" }, edit, footer }));
}

// Every control a producer can point at explains itself; labels and lines of text do not.
TEST_F (EditorKeyboard, EveryControlHasATooltip)
{
    int controls = 0;
    for (auto* component : allControls())
    {
        const bool isControl = dynamic_cast<juce::Button*> (component) != nullptr
                            || dynamic_cast<juce::ComboBox*> (component) != nullptr
                            || dynamic_cast<juce::Slider*> (component) != nullptr
                            || dynamic_cast<tavro::SeedField*> (component) != nullptr
                            || dynamic_cast<tavro::PianoRoll*> (component) != nullptr;
        if (! isControl)
            continue;

        ++controls;
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (component);
        ASSERT_NE (client, nullptr) << component->getName();
        EXPECT_TRUE (client->getTooltip().isNotEmpty())
            << "no tooltip on \"" << component->getName() << "\" (\""
            << (dynamic_cast<juce::Button*> (component) ? dynamic_cast<juce::Button*> (component)->getButtonText() : juce::String())
            << "\")";
    }
    EXPECT_EQ (controls, 68) << "the controls were not all found";
}
