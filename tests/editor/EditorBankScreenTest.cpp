// The bank's buttons in a window on the display, clicked as the window delivers clicks: a right-
// click opens a pattern's menu and selects nothing, and a click on a bank button takes the
// keyboard focus from a list. Pop-up menus and focus need the editor on the desktop; this suite
// keeps the process alive through the display's errors about window-manager properties.
#include "EditorHarness.h"

namespace
{
struct EditorBankOnScreen : EditorHarness
{
    void SetUp() override
    {
        EditorHarness::SetUp();
        if (HasFatalFailure())
            return;
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (runUntil ([&] { return editor->isShowing(); }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
        if (editor != nullptr)
            editor->removeFromDesktop();
    }

    // A press and release in the middle of a control, handed to the window as the display
    // hands them on.
    void clickThroughWindow (juce::Component& control, juce::ModifierKeys::Flags mouseButton)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = editor->getLocalArea (&control, control.getLocalBounds()).getCentre().toFloat();
        auto time = juce::Time::currentTimeMillis();
        for (const auto mods : { juce::ModifierKeys (mouseButton), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 50);
        deliverPendingMessages();
    }
};
} // namespace

TEST_F (EditorBankOnScreen, ARightClickOpensThePatternsMenuWithoutSelecting)
{
    const auto before = processor.bank();
    clickThroughWindow (named<tavro::BankButton> ("Pattern B"), juce::ModifierKeys::rightButtonModifier);

    EXPECT_TRUE (runUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); })) << "no menu opened";
    EXPECT_EQ (processor.bank(), before);
    EXPECT_EQ (plainValue (processor, "pattern"), 0.0f);
}

// The arrows and Space act on the editor again, not on the list.
TEST_F (EditorBankOnScreen, AClickOnABankButtonTakesTheFocusFromAList)
{
    auto& scale = named<juce::ComboBox> ("SCALE");
    for (auto* target : std::initializer_list<juce::Component*> { &named<tavro::BankButton> ("Pattern B"),
                                                                 &button ("Add chain entry"),
                                                                 &named<juce::ToggleButton> ("CHAIN") })
    {
        // As a producer leaves it there: a click opens the list, whose menu is then closed.
        clickThroughWindow (scale, juce::ModifierKeys::leftButtonModifier);
        ASSERT_TRUE (runUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); })) << "the list did not open";
        ASSERT_TRUE (runUntil ([&] { return scale.hasKeyboardFocus (true); }));

        clickThroughWindow (*target, juce::ModifierKeys::leftButtonModifier);
        EXPECT_FALSE (scale.hasKeyboardFocus (true)) << target->getName();
    }
    EXPECT_EQ (processor.bank().selected, 1) << "the clicks reached the buttons";
    EXPECT_EQ (processor.bank().chainLength, 1);
    EXPECT_EQ (plainValue (processor, "chain"), 1.0f);
}
