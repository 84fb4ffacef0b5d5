// A real processor with its real editor, and the means to operate the editor the way a person
// does: controls found by their names, synthetic mouse events, key presses.
#pragma once

#include "Editor.h"
#include "PhraseNotation.h"
#include "ProcessorAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace juce
{
// The message loop's single step; controls such as text editors report some events through it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

inline bool displayAvailable()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

struct EditorHarness : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ReportingProcessor processor;
    std::unique_ptr<TavroEditor> editor;

    void SetUp() override
    {
        // A missing display must not pass for a working editor: the suite fails without one.
        ASSERT_TRUE (displayAvailable()) << "the editor needs a display; DISPLAY is not set";
        openEditor();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<TavroEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    // Every component inside the editor, panels' controls included, parents before children.
    std::vector<juce::Component*> allControls() const
    {
        std::vector<juce::Component*> found;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                found.push_back (child);
                collect (*child);
            }
        };
        collect (*editor);
        return found;
    }

    template <typename Control, typename Matches>
    Control& find (Matches matches, const juce::String& what) const
    {
        for (auto* component : allControls())
            if (auto* control = dynamic_cast<Control*> (component); control != nullptr && matches (*control))
                return *control;
        ADD_FAILURE() << "no control " << what;
        throw std::runtime_error ("missing control");
    }

    template <typename Control>
    Control& named (const juce::String& name) const
    {
        return find<Control> ([&] (juce::Component& c) { return c.getName() == name; }, "named " + name);
    }

    template <typename Control = juce::Component>
    Control& withID (const juce::String& id) const
    {
        return find<Control> ([&] (juce::Component& c) { return c.getComponentID() == id; }, "with ID " + id);
    }

    juce::Button& captioned (const juce::String& caption) const
    {
        return find<juce::Button> ([&] (juce::Button& b) { return b.getButtonText() == caption; }, "captioned " + caption);
    }

    // A label by the text it shows (the setting captions).
    juce::Label& labelShowing (const juce::String& text) const
    {
        return find<juce::Label> ([&] (juce::Label& l) { return l.getText() == text; }, "showing " + text);
    }

    juce::Label& statusLine() const { return named<juce::Label> ("Status line"); }
    juce::Label& stepInfo() const { return named<juce::Label> ("Step info"); }
    tavro::SeedField& seedField() const { return named<tavro::SeedField> ("Generation seed"); }
    tavro::DragButton& dragButton() const { return named<tavro::DragButton> ("DRAG MIDI"); }
    tavro::ExportPanel& exportPanel() const { return named<tavro::ExportPanel> ("Save and export"); }

    juce::Button& button (const juce::String& name) { return named<juce::Button> (name); }

    static juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                     juce::Point<float> downPosition, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downPosition, now, 1, dragged };
    }

    // Presses and releases the left button in the middle of a control.
    static void click (juce::Component& control)
    {
        const auto centre = control.getLocalBounds().getCentre().toFloat();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        control.mouseDown (mouseAt (control, centre, left, centre, false));
        control.mouseUp (mouseAt (control, centre, juce::ModifierKeys(), centre, false));
    }

    void click (const juce::String& buttonName) { click (button (buttonName)); }

    // Starts editing the seed field, as a click on it in a window does (EditorOnScreen clicks it),
    // and puts the text in without Return.
    juce::TextEditor& typeSeed (const juce::String& text)
    {
        seedField().showEditor();
        auto* typing = seedField().getCurrentTextEditor();
        if (typing == nullptr)
        {
            ADD_FAILURE() << "the seed field did not start editing";
            throw std::runtime_error ("seed field not editing");
        }
        typing->setText (text, false);
        return *typing;
    }

    // The piano roll, which spans the design canvas under the view transform.
    juce::Component& roll() const
    {
        return withID ("pianoRoll");
    }

    // Window pixel of a point of the design canvas.
    juce::Point<float> pixelOf (juce::Point<float> design) const { return editor->getLocalPoint (&roll(), design); }

    static juce::ModifierKeys buttonWith (int keys, int mouseButton = juce::ModifierKeys::leftButtonModifier)
    {
        return juce::ModifierKeys (keys | mouseButton);
    }

    // A mouse gesture at window pixels, delivered as the window delivers it: each event to the
    // component under the press, in that component's coordinates.
    struct WindowGesture
    {
        juce::Component& target;
        juce::Point<float> start; // in the target's coordinates
        juce::ModifierKeys mods;
    };

    juce::Point<float> localPixel (const WindowGesture& gesture, juce::Point<float> pixel) const
    {
        return gesture.target.getLocalPoint (editor.get(), pixel);
    }

    // The component that a press at a window pixel reaches: the front-most child that takes it,
    // as the window finds it (the editor itself need not be showing), or else the editor.
    juce::Component& componentAt (juce::Point<float> pixel) const
    {
        for (int i = editor->getNumChildComponents(); --i >= 0;)
        {
            auto* child = editor->getChildComponent (i);
            if (auto* found = child->getComponentAt (child->getLocalPoint (editor.get(), pixel)))
                return *found;
        }
        return *editor;
    }

    WindowGesture pressWindow (juce::Point<float> pixel, juce::ModifierKeys mods)
    {
        WindowGesture gesture { componentAt (pixel), {}, mods };
        gesture.start = localPixel (gesture, pixel);
        gesture.target.mouseDown (mouseAt (gesture.target, gesture.start, mods, gesture.start, false));
        return gesture;
    }

    void dragWindow (const WindowGesture& gesture, juce::Point<float> pixel)
    {
        gesture.target.mouseDrag (mouseAt (gesture.target, localPixel (gesture, pixel), gesture.mods, gesture.start, true));
    }

    void releaseWindow (const WindowGesture& gesture, juce::Point<float> pixel, bool dragged)
    {
        gesture.target.mouseUp (mouseAt (gesture.target, localPixel (gesture, pixel), gesture.mods.withoutMouseButtons(),
                                         gesture.start, dragged));
    }

    // A press at `down`, drags through `path` and a release at `up`, all window pixels.
    void strokeWindow (juce::Point<float> down, const std::vector<juce::Point<float>>& path, juce::Point<float> up,
                       juce::ModifierKeys mods)
    {
        const auto gesture = pressWindow (down, mods);
        for (auto pixel : path)
            dragWindow (gesture, pixel);
        releaseWindow (gesture, up, ! path.empty());
    }

    void pressRoll (juce::Point<float> design, juce::ModifierKeys mods = buttonWith (0))
    {
        const auto at = pixelOf (design);
        strokeWindow (at, {}, at, mods);
    }

    void strokeRoll (std::initializer_list<juce::Point<float>> designPath, juce::ModifierKeys mods = buttonWith (0))
    {
        std::vector<juce::Point<float>> pixels;
        for (auto point : designPath)
            pixels.push_back (pixelOf (point));
        strokeWindow (pixels.front(), pixels, pixels.back(), mods);
    }

    static void deliverPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    // Runs the message loop until the condition holds, for at most three seconds.
    template <typename Condition>
    static bool runUntil (Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
        {
            deliverPendingMessages();
            juce::Thread::sleep (5);
        }
        return condition();
    }

    bool press (const juce::KeyPress& key) { return editor->keyPressed (key); }

    // Selects a step of the phrase with the arrow keys.
    void selectStep (int step)
    {
        ASSERT_LT (step, editor->editing().melody().length);
        while (editor->editing().selectedStep() > step)
            ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey)));
        while (editor->editing().selectedStep() < step)
            ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    }

    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

    // Whether the status line's message is held for five seconds from when it was shown, which
    // was at or after `shownFrom` (the counter read before the action that showed it) and is no
    // later than now: true however long the action and the steps since took.
    bool statusHeldForFiveSecondsSince (double shownFrom) const
    {
        constexpr double hold = 5000.0;
        const auto until = editor->statusHeldUntil();
        return until >= shownFrom + hold && until <= now() + hold;
    }

    // Puts a phrase into the processor the way a restored host state does, and lets the editor
    // adopt it on its next tick.
    void adopt (const vn::Melody& phrase)
    {
        ASSERT_TRUE (processor.setMelody (phrase));
        editor->timerCallback();
        ASSERT_EQ (editor->editing().melody(), phrase);
    }

    // The processor's first phrase with a few fields changed, for tests that need a known record.
    vn::Melody phraseWith (std::function<void (vn::Melody&)> change) const
    {
        auto m = processor.melody();
        change (m);
        return m;
    }
};

// Design coordinates of the centre of a roll cell.
inline juce::Point<float> cellCentre (const vn::Melody& m, int step, int degree)
{
    constexpr auto roll = tavro::editorLayout::roll;
    const float columnWidth = (float) roll.width / (float) m.length;
    const float rowHeight = (float) roll.height / (float) m.span();
    return { (float) roll.x + ((float) step + 0.5f) * columnWidth,
             (float) roll.bottom() - ((float) degree + 0.5f) * rowHeight };
}
