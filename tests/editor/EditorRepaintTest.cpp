// The editor in a real window on the display, painted by the framework's own window code: the
// pieces that the timer, edits and transport changes repaint add up, on the screen, to exactly
// what a full repaint draws; an idle tick repaints nothing, a playing one only moves the play head.
#include "EditorHarness.h"

#include <functional>
#include <utility>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress // an X event type, and the framework's key class below

namespace
{
// Lies over the whole editor and paints nothing; every repaint of the window passes through it,
// so it sees which areas were repainted.
struct PaintProbe : juce::Component
{
    juce::Rectangle<int> painted;
    int paints = 0;

    PaintProbe() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        painted = painted.isEmpty() ? g.getClipBounds() : painted.getUnion (g.getClipBounds());
        ++paints;
    }

    juce::Rectangle<int> takePainted() { return std::exchange (painted, {}); }
};

// Like a host, the test keeps the process alive through the X errors that the framework's window
// code provokes: it asks for window-manager properties that a bare display does not have.
const auto hostErrorHandling = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

// A connection of our own to the display, to read back what the window shows.
struct Screen
{
    Display* display = XOpenDisplay (nullptr);

    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool viewable (::Window window) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    juce::Image capture (::Window window, int width, int height) const
    {
        XSync (display, False);
        auto* x = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        juce::Image image (juce::Image::RGB, width, height, false);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const auto pixel = XGetPixel (x, column, row);
                image.setPixelAt (column, row, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8),
                                                             (juce::uint8) pixel));
            }
        XDestroyImage (x);
        return image;
    }

    void movePointerAway() const
    {
        const auto root = DefaultRootWindow (display);
        XWarpPointer (display, None, root, 0, 0, 0, 0, DisplayWidth (display, 0) - 1, DisplayHeight (display, 0) - 1);
        XSync (display, False);
    }
};

struct Difference
{
    int pixels = 0;
    juce::Rectangle<int> area;
};

Difference differenceOf (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                d.area = d.pixels++ == 0 ? pixel : d.area.getUnion (pixel);
            }
    return d;
}

// The editor in a window of its own on the display, as a host or the stand-alone app shows it.
struct EditorInWindow : EditorHarness
{
    Screen screen;
    juce::Component hostWindow;

    void showInWindow()
    {
        ASSERT_NE (screen.display, nullptr);
        screen.movePointerAway();
        hostWindow.setBounds (editor->getBounds());
        hostWindow.addAndMakeVisible (*editor);
        hostWindow.setVisible (true);
        hostWindow.addToDesktop (0);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            hostWindow.removeChildComponent (editor.get());
    }

    ::Window window() const { return (::Window) hostWindow.getPeer()->getNativeHandle(); }
};

struct EditorRepaint : EditorInWindow, ::testing::WithParamInterface<int>
{
    PaintProbe probe;

    void SetUp() override
    {
        EditorHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;

        editor->setSize (GetParam(), GetParam() * tavro::editorLayout::canvasHeight / tavro::editorLayout::canvasWidth);
        editor->addAndMakeVisible (probe);
        probe.setBounds (editor->getLocalBounds());
        showInWindow();
        if (HasFatalFailure())
            return;
        settle();
        ASSERT_GT (probe.paints, 0);
        ASSERT_TRUE (screen.viewable (window()));
    }

    // Lets the window paint every pending repaint: until it has been painted at all and then has
    // not painted for twenty rounds of the message loop. The editor's own poll keeps running
    // meanwhile, so a window that repaints while nothing changes never settles.
    void settle()
    {
        int lastPaints = -1;
        for (int round = 0, quiet = 0; quiet < 20; ++round)
        {
            if (round == 500)
            {
                ADD_FAILURE() << "the window keeps repainting while nothing changes";
                return;
            }
            deliverPendingMessages();
            if (auto* peer = hostWindow.getPeer())
                peer->performAnyPendingRepaintsNow();
            juce::Thread::sleep (5);
            const bool shown = probe.paints > 0 && screen.viewable (window());
            quiet = shown && probe.paints == lastPaints ? quiet + 1 : 0;
            lastPaints = probe.paints;
        }
    }

    juce::Image onScreen() const { return screen.capture (window(), editor->getWidth(), editor->getHeight()); }

    // What the window shows after the repaints so far, against the same state fully repainted.
    Difference screenAgainstFullRepaint()
    {
        settle();
        const auto pieced = onScreen();
        editor->repaint();
        settle();
        return differenceOf (pieced, onScreen());
    }

    // The window area of a design rectangle, with the pixel of antialiasing around it.
    juce::Rectangle<int> pixelsOf (juce::Rectangle<float> design) const
    {
        return design.transformedBy (editor->view()).getSmallestIntegerContainer().expanded (1);
    }

    juce::Rectangle<int> pixelsOf (tavro::editorLayout::Box box) const { return pixelsOf (TavroEditor::designArea (box).toFloat()); }

    void tickAt (double position, bool playing)
    {
        processor.report ([&] (tavro::PlaybackStatus& s)
                          {
                              s.phrasePosition = position;
                              s.playing = playing;
                          });
        editor->timerCallback();
    }
};

struct Change
{
    const char* what;
    std::function<void (EditorRepaint&)> act;
};

const Change changes[] = {
    { "preview starts", [] (EditorRepaint& t) { t.tickAt (0.3, true); } },
    { "play head moves", [] (EditorRepaint& t) { t.tickAt (1.7, true); } },
    { "play head moves one unit", [] (EditorRepaint& t) { t.tickAt (1.72, true); } },
    { "a note is drawn", [] (EditorRepaint& t) { t.pressRoll (cellCentre (t.editor->editing().melody(), 9, 2)); } },
    { "the selection moves", [] (EditorRepaint& t) { t.press (juce::KeyPress (juce::KeyPress::rightKey)); } },
    { "GENERATE", [] (EditorRepaint& t) { t.click ("GENERATE"); } },
    { "REVERSE", [] (EditorRepaint& t) { t.click ("REVERSE"); } },
    { "the host follows at another tempo",
      [] (EditorRepaint& t)
      {
          t.processor.report ([] (tavro::PlaybackStatus& s)
                              {
                                  s.following = true;
                                  s.tempo = 128.0;
                              });
          t.tickAt (2.5, true);
      } },
    { "a shorter phrase arrives from outside",
      [] (EditorRepaint& t)
      {
          t.processor.setMelody (t.phraseWith ([] (vn::Melody& m) { m.length = 16; }));
          t.tickAt (2.5, true);
      } },
    { "UNDO", [] (EditorRepaint& t) { t.click ("UNDO"); } },
    { "playback stops",
      [] (EditorRepaint& t)
      {
          t.processor.report ([] (tavro::PlaybackStatus& s) { s.following = false; });
          t.tickAt (-1.0, false);
      } },
    // Last: the editor's own poll ends the message after 5 s, which must not fall between the
    // two captures of a later change.
    { "a message in the status line",
      [] (EditorRepaint& t)
      {
          t.editor->showStatus ("Saved");
          t.tickAt (-1.0, false);
      } },
};
} // namespace

TEST_P (EditorRepaint, PiecewiseRepaintsShowWhatAFullRepaintShows)
{
    {
        const auto start = screenAgainstFullRepaint();
        ASSERT_EQ (start.pixels, 0) << "the first paint already differs";
    }

    for (const auto& change : changes)
    {
        change.act (*this);
        const auto difference = screenAgainstFullRepaint();
        EXPECT_EQ (difference.pixels, 0) << "after " << change.what << ": differs in " << difference.area.toString();
    }
}

TEST_P (EditorRepaint, IdleTicksRepaintNothing)
{
    settle();
    probe.takePainted();
    const int paints = probe.paints;

    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    settle();

    EXPECT_EQ (probe.paints, paints);
    EXPECT_TRUE (probe.takePainted().isEmpty());
}

// A playing tick paints nothing of the editor again: the window copies the editor's kept image
// back where the line was and draws the line where it is. Nothing else on screen changes.
TEST_P (EditorRepaint, PlayingTicksOnlyMoveThePlayHeadLine)
{
    tickAt (1.0, true);
    settle();
    probe.takePainted();
    const auto before = onScreen();

    // 32 steps of 33.125 units, 8 quarter notes: 1.0 is at design x 92 + 1060 / 8 = 224.5, 1.5 at
    // 290.75.
    ASSERT_EQ (editor->editing().melody().length, 32);
    tickAt (1.5, true);
    settle();

    EXPECT_TRUE (probe.takePainted().isEmpty()) << "a playing tick painted the editor again";
    const auto roll = TavroEditor::designArea (tavro::editorLayout::roll).toFloat();
    const auto lines = pixelsOf (roll.withX (224.0f).withWidth (1.0f)).getUnion (pixelsOf (roll.withX (290.0f).withWidth (1.0f)));
    const auto changed = differenceOf (before, onScreen());
    EXPECT_GT (changed.pixels, 0) << "the play head did not move on screen";
    EXPECT_TRUE (lines.contains (changed.area)) << changed.area.toString() << " is not within " << lines.toString();
}

TEST_P (EditorRepaint, TransportChangesRepaintOnlyTheButtonAndTheStateLine)
{
    settle();
    probe.takePainted();

    tickAt (-1.0, true);
    settle();

    const auto captions = pixelsOf (tavro::editorLayout::playButton).getUnion (pixelsOf (tavro::editorLayout::transportState));
    const auto painted = probe.takePainted();
    EXPECT_FALSE (painted.isEmpty());
    EXPECT_TRUE (captions.contains (painted)) << painted.toString() << " is not within " << captions.toString();
}

// A window that fits the test display at 100 % and at a scale with fractional pixels.
INSTANTIATE_TEST_SUITE_P (Widths, EditorRepaint, ::testing::Values (1200, 1044),
                          [] (const auto& testCase) { return std::to_string (testCase.param); });

namespace
{
// The editor in a window, with the display's pointer moved over it.
struct EditorOnScreen : EditorInWindow
{
    void SetUp() override
    {
        EditorHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        showInWindow();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (runUntil ([&] { return screen.viewable (window()); }));
        // Tooltips show only in the application the user works in, as on a desktop.
        hostWindow.toFront (true);
        ASSERT_TRUE (runUntil ([] { return juce::Process::isForegroundProcess(); }));
    }

    void movePointerTo (juce::Point<int> inEditor)
    {
        XWarpPointer (screen.display, None, window(), 0, 0, 0, 0, inEditor.x, inEditor.y);
        XSync (screen.display, False);
    }

    // A left click in the middle of a control, handed to the window as the display hands it on,
    // so that it passes the framework's checks for a field being edited.
    void clickThroughWindow (juce::Component& control)
    {
        auto* peer = hostWindow.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = hostWindow.getLocalArea (&control, control.getLocalBounds()).getCentre().toFloat();
        auto time = juce::Time::currentTimeMillis();
        for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 50);
        deliverPendingMessages();
    }
};

struct TipRecorder : juce::LookAndFeel_V4
{
    void drawTooltip (juce::Graphics&, const juce::String& text, int, int) override { shown = text; }
    juce::String shown;
};
} // namespace

TEST_F (EditorOnScreen, TooltipsExistWhileThePointerIsOverTheEditorAndShowTheControlsTip)
{
    EXPECT_FALSE ((editor->tooltipWindow() != nullptr));

    auto& generate = captioned ("GENERATE");
    movePointerTo (editor->getLocalArea (&generate, generate.getLocalBounds()).getCentre());
    ASSERT_TRUE (runUntil ([&] { return (editor->tooltipWindow() != nullptr); })) << "no tooltip window over the editor";

    TipRecorder recorder;
    editor->tooltipWindow()->setLookAndFeel (&recorder);
    ASSERT_TRUE (runUntil ([&] { return editor->tooltipWindow()->isVisible(); })) << "no tooltip appeared over GENERATE";
    editor->tooltipWindow()->createComponentSnapshot (editor->tooltipWindow()->getLocalBounds());
    EXPECT_EQ (recorder.shown, generate.getTooltip());
    EXPECT_TRUE (recorder.shown.startsWith ("Create a new melody"));
    editor->tooltipWindow()->setLookAndFeel (nullptr);

    screen.movePointerAway();
    EXPECT_TRUE (runUntil ([&] { return ! (editor->tooltipWindow() != nullptr); })) << "the tooltip window outlived the pointer";
}

// On screen the poll rides on the window's refreshes instead of a timer of its own; it must
// keep showing what the audio thread reports.
TEST_F (EditorOnScreen, ThePollKeepsRunningFromTheWindowsRefreshes)
{
    for (const bool playing : { true, false, true })
    {
        processor.report ([&] (tavro::PlaybackStatus& s) { s.playing = playing; });
        EXPECT_TRUE (runUntil ([&] { return withID<juce::Button> ("transportPlay").getButtonText() == (playing ? "STOP" : "PLAY"); }))
            << "the PLAY button did not follow the transport";
    }
}

// While a seed is being typed the field holds back clicks on the rest of the window; a click on
// GENERATE must hand the typed seed on and still generate, in that one click.
TEST_F (EditorOnScreen, GenerateClickedWhileTypingASeedGeneratesFromTheTypedSeed)
{
    clickThroughWindow (seedField());
    auto* typing = seedField().getCurrentTextEditor();
    ASSERT_NE (typing, nullptr) << "a click on the seed field did not start editing it";
    typing->setText ("41", false);

    clickThroughWindow (captioned ("GENERATE"));
    EXPECT_EQ (editor->editing().melody().seed, 42u);
    EXPECT_EQ (seedField().getText(), "42");
    EXPECT_FALSE (seedField().isBeingEdited());

    click ("UNDO");
    EXPECT_EQ (editor->editing().melody().seed, 41u) << "the typed seed is its own undo step, as with Return";
}
