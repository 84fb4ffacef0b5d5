// Renders the editor's look into images and reads the pixels back. Drawing is magnified so that
// one unit of a control's own coordinates spans several pixels: strokes, fills and glyph edges can
// then be sampled well inside their areas, away from anti-aliased borders.
//
// Keyboard focus is window-system state, so the focus cases put their control on the desktop of
// the X display that scripts/test.sh provides.

#include "DesktopAtoms.h"
#include "Look.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>

namespace
{

// Each unit of a control's own coordinates becomes 10 pixels. `render` and `Rendering::at` both
// use this value, so a point given in control units is read back from the pixel it was drawn to.
constexpr float magnification = 10.0f;
// The 4 units of backdrop let paint that falls at negative control coordinates, down to -4, still
// land in the image. The tiny-button test and the combo box probe at x -0.3 rely on this.
constexpr float margin = 4.0f; // backdrop around the control, in control units
// This opaque colour fills every image before painting. A pixel that still equals it was left
// untouched, and `overBackdrop` blends translucent expectations over it.
const juce::Colour backdrop { 0xff7a2e63 };
const juce::Colour buttonFocusOutline { 0xffffd78a };
// The button outline test draws this colour at different alphas, so it is always compared through
// `overBackdrop`.
const juce::Colour buttonOutline { 0xff4c667b };

struct Rendering
{
    juce::Image image;

    // The pixel under a point given in the control's own coordinates.
    juce::Colour at (float x, float y) const
    {
        // The conversion truncates rather than rounds. For example, x = 0.75 maps to (0.75 + 4) *
        // 10 = 47.5 and reads pixel 47, so probes are placed well inside the areas they test.
        return image.getPixelAt ((int) ((x + margin) * magnification), (int) ((y + margin) * magnification));
    }
};

Rendering render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // The cast to int comes before the multiplication, so the size in units is truncated first: a
    // width of 120 gives (120 + 8) * 10 = 1280 pixels, and the margin shows as 40 pixels of
    // backdrop on every side.
    const auto side = [] (int size) { return (int) ((float) size + 2.0f * margin) * (int) magnification; };
    // Passing false for the clear flag leaves the pixels uncleared, which is fine because the
    // `fillAll` below covers every pixel. The RGB format has no alpha, so translucent paint is
    // stored already blended.
    Rendering r { juce::Image (juce::Image::RGB, side (width), side (height), false) };
    juce::Graphics g (r.image);
    g.fillAll (backdrop);
    // The translation is applied first and the scaling second, so control point (x, y) lands on
    // pixel ((x + 4) * 10, (y + 4) * 10). This is the same mapping `at` inverts.
    g.addTransform (juce::AffineTransform::translation (margin, margin).scaled (magnification));
    paint (g);
    return r;
}

::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected)
{
    // A tolerance of 2 per channel absorbs rounding in blending and anti-aliasing. Alpha is not
    // compared, because the rendered images are RGB.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (false) << ", expected "
                                         << expected.toDisplayString (false);
}

// Scans row by row and stops at the first pixel for which `matches` holds. An image of zero size
// yields false.
bool anyPixel (const juce::Image& image, const std::function<bool (int x, int y)>& matches)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (x, y))
                return true;

    return false;
}

// What a colour looks like once painted over the backdrop.
juce::Colour overBackdrop (juce::Colour colour)
{
    // Composites the colour over the opaque backdrop, giving the value an RGB image holds after a
    // translucent fill. A colour with alpha 1 comes back unchanged.
    return backdrop.overlaidWith (colour);
}

// With none, focus is left alone. With control, the control itself is focused. With child, its
// child is focused, so the tests can check that focus anywhere inside the control counts.
enum class Focus
{
    none,
    control,
    child
};

// A control using the look, with a focusable child, that can be put on screen and given keyboard
// focus itself or through the child.
template <typename Control>
struct Focusable
{
    Control control;
    juce::Component child;

    Focusable (juce::LookAndFeel& look, int width, int height)
    {
        control.setLookAndFeel (&look);
        control.setSize (width, height);
        // The child is a 4 by 4 focusable component at the control's corner. Rendering calls the
        // look's drawing methods directly, so the child never appears in the images.
        child.setBounds (0, 0, 4, 4);
        child.setWantsKeyboardFocus (true);
        control.addAndMakeVisible (child);
    }

    // Clears the look before the control is destroyed. The control is a local of the test body and
    // the look belongs to the fixture, so this keeps the control from pointing at the look beyond
    // its own life.
    ~Focusable() { control.setLookAndFeel (nullptr); }

    ::testing::AssertionResult focus (Focus which)
    {
        // Returns at once without touching the window system, so cases that need no focus also run
        // without a display.
        if (which == Focus::none)
            return ::testing::AssertionSuccess();

        // A missing display is reported as a failure, not a skip, so focus cases cannot pass
        // silently.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return ::testing::AssertionFailure() << "keyboard focus needs an X display (DISPLAY is not set)";

        auto& target = which == Focus::child ? child : static_cast<juce::Component&> (control);
        // The control must accept focus itself for the control case. Putting it on the desktop
        // with no style flags and making it visible gives it a native window, which the window
        // system needs before it can hand over focus.
        control.setWantsKeyboardFocus (true);
        control.addToDesktop (0);
        control.setVisible (true);
        // Other test processes may share the display and take the input focus in between.
        for (int attempt = 0; attempt < 10 && ! target.hasKeyboardFocus (false); ++attempt)
            target.grabKeyboardFocus();

        // The focus is checked once more, because the loop can end after its tenth attempt without
        // having succeeded.
        if (target.hasKeyboardFocus (false))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the window system did not hand over keyboard focus";
    }
};

// The members are built in declaration order: the desktop atoms first, then the GUI initialiser,
// then the look. They are destroyed in reverse, so the look is gone before the GUI shuts down.
struct LookTest : ::testing::Test
{
    DesktopAtoms desktopAtoms;
    juce::ScopedJuceInitialiser_GUI gui;
    TavroLook look;
};

// ---- colours and fonts ------------------------------------------------------------------------

TEST_F (LookTest, WidgetColoursOverrideTheBaseScheme)
{
    // Each entry pairs a colour id with the exact ARGB value the look must return for it.
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] {
        { juce::TextButton::buttonColourId, 0xff25394d },
        { juce::TextButton::textColourOffId, 0xffd9e7ef },
        { juce::TextButton::textColourOnId, 0xffd9e7ef },
        { juce::ComboBox::backgroundColourId, 0xff101c2a },
        { juce::ComboBox::textColourId, 0xffd9e7ef },
        { juce::ComboBox::outlineColourId, 0xff466076 },
        { juce::PopupMenu::backgroundColourId, 0xff162333 },
        { juce::PopupMenu::textColourId, 0xffd9e7ef },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff2a5262 },
        { juce::ToggleButton::textColourId, 0xffd9e7ef },
        { juce::ToggleButton::tickColourId, 0xff66e5c0 },
        { juce::ToggleButton::tickDisabledColourId, 0xff8ea5b7 },
        { juce::TextEditor::backgroundColourId, 0xff101c2a },
        { juce::TextEditor::textColourId, 0xffd9e7ef },
        { juce::TextEditor::outlineColourId, 0xff466076 },
        { juce::TextEditor::focusedOutlineColourId, 0xff66e5c0 },
        { juce::Slider::textBoxBackgroundColourId, 0xff101c2a },
        { juce::Slider::textBoxTextColourId, 0xffd9e7ef },
        { juce::Slider::textBoxOutlineColourId, 0xff466076 },
        { juce::Slider::trackColourId, 0xff456b78 },
    };

    // Compares the raw ARGB words exactly, including alpha. A failure prints the colour id in hex.
    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << std::hex << c.id;
}

TEST_F (LookTest, UnlistedColoursKeepTheBaseDarkScheme)
{
    // A default `LookAndFeel_V4` uses the dark colour scheme, so it gives the values the look
    // should keep for ids it does not set.
    juce::LookAndFeel_V4 base;

    // The ids come from different enums, so each is cast to int to form a single initializer list.
    for (const auto id : { (int) juce::Slider::thumbColourId, (int) juce::Label::textColourId,
                           (int) juce::ScrollBar::thumbColourId, (int) juce::TextButton::buttonOnColourId })
        EXPECT_EQ (look.findColour (id), base.findColour (id)) << "colour id 0x" << std::hex << id;
}

// Text and button height vary freely, and only an id of exactly "transportPlay" yields 20. An
// empty id, a prefix, a different letter case or a trailing space all fall back to 14. Bold and
// not italic hold for every case.
TEST_F (LookTest, TextButtonFontDependsOnlyOnTheComponentId)
{
    const struct
    {
        const char* componentId;
        const char* text;
        int buttonHeight;
        float fontHeight;
    } cases[] {
        { "transportPlay", "PLAY", 40, 20.0f },
        { "transportPlay", "STOP", 12, 20.0f },
        { "transportPlay", "", 100, 20.0f },
        { "", "PLAY", 40, 14.0f },
        { "transport", "STOP", 40, 14.0f },
        { "TransportPlay", "PLAY", 60, 14.0f },
        { "transportPlay ", "PLAY", 8, 14.0f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        button.setComponentID (c.componentId);
        const auto font = look.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << '"' << c.componentId << "\" at " << c.buttonHeight;
        EXPECT_TRUE (font.isBold()) << c.componentId;
        EXPECT_FALSE (font.isItalic()) << c.componentId;
    }
}

// Heights from 0 to 200 are tried to show that the combo box's size does not affect its font.
TEST_F (LookTest, ComboBoxFontIsPlainFourteenAtAnyHeight)
{
    for (const auto height : { 0, 12, 30, 200 })
    {
        juce::ComboBox box;
        box.setSize (120, height);
        const auto font = look.getComboBoxFont (box);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f) << height;
        EXPECT_FALSE (font.isBold()) << height;
        EXPECT_FALSE (font.isItalic()) << height;
    }
}

// ---- button background --------------------------------------------------------------------------

struct LookButtonTest : LookTest
{
    static constexpr int width = 120;
    static constexpr int height = 40;
    static constexpr float midline = height / 2.0f;

    // Draws only the background, at the button's own size. The highlighted and down flags are
    // passed in rather than taken from the button, while enablement and focus do come from the
    // button.
    Rendering renderButton (juce::Button& button, juce::Colour fill, bool highlighted = false, bool down = false)
    {
        return render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            look.drawButtonBackground (g, button, fill, highlighted, down);
        });
    }
};

// The expected fills compose in a fixed order: brighten by 0.13 when highlighted, then darken by
// 0.18 when down, then alpha 0.35 when disabled. The centre point (60, 20) is sampled, well away
// from the outline.
TEST_F (LookButtonTest, FillFollowsHighlightPressAndEnablement)
{
    const auto base = juce::Colour (0xff25394d);
    const struct
    {
        bool highlighted, down, enabled;
        juce::Colour expected;
    } cases[] {
        { false, false, true, base },
        { true, false, true, base.brighter (0.13f) },
        { false, true, true, base.darker (0.18f) },
        { true, true, true, base.brighter (0.13f).darker (0.18f) },
        { false, false, false, base.withAlpha (0.35f) },
        { true, true, false, base.brighter (0.13f).darker (0.18f).withAlpha (0.35f) },
        { false, true, false, base.darker (0.18f).withAlpha (0.35f) },
    };

    for (const auto& c : cases)
    {
        // A fresh button for each case keeps the enablement set in one case from carrying over
        // into the next.
        Focusable<juce::TextButton> button (look, width, height);
        button.control.setEnabled (c.enabled);
        const auto r = renderButton (button.control, base, c.highlighted, c.down);
        EXPECT_TRUE (sameColour (r.at (width / 2.0f, midline), overBackdrop (c.expected)))
            << "highlighted " << c.highlighted << ", down " << c.down << ", enabled " << c.enabled;
    }
}

// The given colour is opaque, so the highlighted fill is compared without blending it over the
// backdrop.
TEST_F (LookButtonTest, FillStartsFromTheColourItIsGiven)
{
    Focusable<juce::TextButton> button (look, width, height);
    const auto given = juce::Colour (0xff66e5c0);
    const auto r = renderButton (button.control, given, true, false);
    EXPECT_TRUE (sameColour (r.at (width / 2.0f, midline), given.brighter (0.13f)));
}

// The outline is centred on the body's edge one unit inside the button: a thin outline covers
// 0.5..1.5, a focus outline 0..2.
TEST_F (LookButtonTest, OutlineShowsEnablementUnlessTheButtonOrAChildHasFocus)
{
    const auto body = juce::Colour (0xff25394d);
    const struct
    {
        bool enabled;
        Focus focus;
        bool focusOutline;
        float outlineAlpha;
    } cases[] {
        { true, Focus::none, false, 0.8f },
        { false, Focus::none, false, 0.3f },
        { true, Focus::control, true, 1.0f },
        { false, Focus::control, true, 1.0f },
        { true, Focus::child, true, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "enabled " << c.enabled << ", focus " << (int) c.focus);
        Focusable<juce::TextButton> button (look, width, height);
        button.control.setEnabled (c.enabled);
        // If focus cannot be obtained, for example with no display, the assertion ends the whole
        // test rather than checking a wrong outline.
        ASSERT_TRUE (button.focus (c.focus));
        // Confirms that the focusing steps left enablement as the case set it, so the outline
        // reflects the intended state.
        ASSERT_EQ (button.control.isEnabled(), c.enabled);

        const auto r = renderButton (button.control, body);
        // A disabled body is painted at alpha 0.35, so part of the backdrop shows through it.
        const auto fill = overBackdrop (c.enabled ? body : body.withAlpha (0.35f));

        if (c.focusOutline)
        {
            // The points 0.1, 0.75 and 1.85 fall inside the focus band from 0 to 2, and the point
            // 2.2 checked next lies just past it, in the body.
            for (const auto x : { 0.1f, 0.75f, 1.85f })
                EXPECT_TRUE (sameColour (r.at (x, midline), buttonFocusOutline)) << "x " << x;
            EXPECT_TRUE (sameColour (r.at (2.2f, midline), fill));
        }
        else
        {
            // In the thin case, 0.2 lies before the band from 0.5 to 1.5, 0.75 lies inside it, and
            // 1.7 lies past it in the body.
            EXPECT_TRUE (sameColour (r.at (0.2f, midline), backdrop));
            EXPECT_TRUE (sameColour (r.at (0.75f, midline), overBackdrop (buttonOutline.withAlpha (c.outlineAlpha))));
            EXPECT_TRUE (sameColour (r.at (1.7f, midline), fill));
        }
    }
}

// However small the button, nothing is painted before the body's own edge (at 1) minus half a
// thin outline; a body of negative size would reach back past the button's origin.
TEST_F (LookButtonTest, TinyButtonsDrawNoNegativeBody)
{
    // The sizes include zero and one along either axis, where a body inset by one unit on each
    // side would get a negative extent.
    const struct
    {
        int width, height;
    } sizes[] { { 2, 40 }, { 40, 2 }, { 1, 40 }, { 40, 1 }, { 0, 40 }, { 40, 0 }, { 0, 0 }, { 1, 1 } };

    for (const auto& s : sizes)
    {
        Focusable<juce::TextButton> button (look, s.width, s.height);
        const auto r = renderButton (button.control, juce::Colour (0xff66e5c0), true, true);
        // The edge is (4 + 0.45) * 10 = 44.5, which becomes 44. Pixels 0 to 43 cover control
        // coordinates below 0.4, just short of the thin outline's start at 0.5, which leaves room
        // for anti-aliasing.
        const auto edge = (int) ((margin + 0.45f) * magnification);
        const auto beforeEdge = [&] (int x, int y) { return x < edge || y < edge; };

        EXPECT_FALSE (anyPixel (r.image, [&] (int x, int y) {
            // The comparison is exact, with no tolerance, so even faint anti-aliased paint before
            // the edge fails the case.
            return beforeEdge (x, y) && r.image.getPixelAt (x, y) != backdrop;
        })) << s.width << " x " << s.height;
    }
}

// ---- transport glyph ----------------------------------------------------------------------------

enum class Glyph
{
    none,
    square,
    triangle
};

// Points in the button's coordinates relative to the vertical centre cy of its body: inside only
// the stop square (x 22..36, cy -7..+7), inside only the play triangle ((22, cy -9), (22, cy +9),
// (37, cy)), inside both, and inside neither.
struct GlyphProbe
{
    // `x` is in button units and `dy` is measured from the body's vertical centre. The two flags
    // record which glyph should cover the point.
    float x, dy;
    bool inSquare, inTriangle;
} const glyphProbes[] {
    { 35.0f, -6.0f, true, false },
    { 35.0f, 6.0f, true, false },
    { 23.0f, -8.0f, false, true },
    { 23.0f, 8.0f, false, true },
    { 26.0f, 0.0f, true, true },
    { 20.0f, 0.0f, false, false },
    { 40.0f, 0.0f, false, false },
};

// Only the exact text "STOP" gives a square. Any other text, including "Stop", "STOP " and the
// empty string, gives a triangle, and any id other than exactly "transportPlay" gives no glyph.
// Heights of 31 and 56 check that the glyph follows the vertical centre.
TEST_F (LookButtonTest, TransportGlyphIsASquareExactlyForStop)
{
    const struct
    {
        const char* componentId;
        const char* text;
        int height;
        bool enabled, highlighted, down;
        Glyph glyph;
    } cases[] {
        { "transportPlay", "STOP", 40, true, false, false, Glyph::square },
        { "transportPlay", "STOP", 31, false, true, true, Glyph::square },
        { "transportPlay", "STOP", 56, true, true, false, Glyph::square },
        { "transportPlay", "PLAY", 40, true, false, false, Glyph::triangle },
        { "transportPlay", "PLAY", 31, false, false, true, Glyph::triangle },
        { "transportPlay", "Stop", 40, true, false, false, Glyph::triangle },
        { "transportPlay", "STOP ", 40, true, true, true, Glyph::triangle },
        { "transportPlay", "", 40, true, false, false, Glyph::triangle },
        { "transport", "STOP", 40, true, false, false, Glyph::none },
        { "", "PLAY", 40, true, false, false, Glyph::none },
        { "TransportPlay", "STOP", 40, true, false, false, Glyph::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << '"' << c.componentId << "\" \"" << c.text << "\" height " << c.height
                                         << ", enabled " << c.enabled << ", highlighted " << c.highlighted
                                         << ", down " << c.down);
        Focusable<juce::TextButton> button (look, width, c.height);
        button.control.setComponentID (c.componentId);
        button.control.setButtonText (c.text);
        button.control.setEnabled (c.enabled);
        // The body is filled with the accent colour. A probe counts as covered only when its pixel
        // equals `tavro::palette::bg` exactly, so partial coverage at a glyph's edge would read as
        // uncovered.
        const auto r = renderButton (button.control, tavro::palette::accent, c.highlighted, c.down);

        // For a height of 31 the centre is 15.5, so the probe with dy -8 reads y 7.5.
        const auto cy = (float) c.height / 2.0f;
        for (const auto& p : glyphProbes)
        {
            // A point is expected to be covered only when the case's glyph contains it. With no
            // glyph, every probe must be uncovered.
            const auto covered = (c.glyph == Glyph::square && p.inSquare) || (c.glyph == Glyph::triangle && p.inTriangle);
            EXPECT_EQ (r.at (p.x, cy + p.dy) == tavro::palette::bg, covered) << "at " << p.x << ", cy " << p.dy;
        }
    }
}

// ---- combo box ----------------------------------------------------------------------------------

struct LookComboTest : LookTest
{
    static constexpr int width = 200;
    static constexpr int height = 30;
    static constexpr float midline = height / 2.0f;

    Rendering renderBox (juce::ComboBox& box, bool isButtonDown = false)
    {
        return render (width, height, [&] (juce::Graphics& g) {
            // The arrow button area is passed as the rightmost 30 units over the full height.
            // `isButtonDown` is the only argument that varies.
            look.drawComboBox (g, width, height, isButtonDown, width - 30, 0, 30, height, box);
        });
    }
};

// The outline is centred on the body's edge half a unit inside the box: a thin outline covers
// 0..1, a focus outline -0.5..1.5.
TEST_F (LookComboTest, FocusOutlineIsAccentWhateverTheOutlineColour)
{
    // Without focus, the outline follows the box's outline colour, whether the default or the
    // changed one. With focus on the box or its child, it is the accent colour regardless of that
    // setting.
    const auto changedOutline = juce::Colour (0xffe04040);
    const struct
    {
        Focus focus;
        bool outlineChanged;
        juce::Colour outline;
        bool thick;
    } cases[] {
        { Focus::none, false, juce::Colour (0xff466076), false },
        { Focus::none, true, changedOutline, false },
        { Focus::control, false, tavro::palette::accent, true },
        { Focus::control, true, tavro::palette::accent, true },
        { Focus::child, true, tavro::palette::accent, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "focus " << (int) c.focus << ", outline changed " << c.outlineChanged);
        Focusable<juce::ComboBox> box (look, width, height);
        if (c.outlineChanged)
            box.control.setColour (juce::ComboBox::outlineColourId, changedOutline);
        ASSERT_TRUE (box.focus (c.focus));

        const auto r = renderBox (box.control);
        // The point 0.5 lies in both the thin and the focus band. The point -0.3 lies only in the
        // focus band, and outside it shows the backdrop. The point 1.3 lies in the focus band, and
        // otherwise in the body.
        EXPECT_TRUE (sameColour (r.at (0.5f, midline), c.outline));
        EXPECT_TRUE (sameColour (r.at (-0.3f, midline), c.thick ? c.outline : backdrop));
        EXPECT_TRUE (sameColour (r.at (1.3f, midline), c.thick ? c.outline : juce::Colour (0xff101c2a)));
    }
}

TEST_F (LookComboTest, BodyUsesTheBoxColourElseTheLook)
{
    for (const auto own : { false, true })
    {
        Focusable<juce::ComboBox> box (look, width, height);
        if (own)
            box.control.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff3a2010));

        const auto r = renderBox (box.control);
        // The point x = 40 lies in the body, clear of the outline and of the chevron at the right.
        EXPECT_TRUE (sameColour (r.at (40.0f, midline), own ? juce::Colour (0xff3a2010) : juce::Colour (0xff101c2a)))
            << "own colour " << own;
    }
}

// The chevron runs from (w - 23, 0.44 h) over (w - 17, 0.6 h) to (w - 11, 0.44 h); the probes lie on
// its two arms and in the open space between them.
TEST_F (LookComboTest, ChevronIsAlwaysInk)
{
    // The same colour is used to override both the arrow colour and the text colour, so any use of
    // either in the chevron would show.
    const auto arrow = juce::Colour (0xffe04040);
    const struct
    {
        bool enabled;
        bool arrowColourChanged;
        bool textColourChanged;
        Focus focus;
    } cases[] {
        { true, false, false, Focus::none },
        { true, true, false, Focus::none },
        { false, true, true, Focus::none },
        { true, true, true, Focus::control },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "enabled " << c.enabled << ", arrow colour changed "
                                         << c.arrowColourChanged << ", text colour changed " << c.textColourChanged);
        Focusable<juce::ComboBox> box (look, width, height);
        box.control.setEnabled (c.enabled);
        if (c.arrowColourChanged)
            box.control.setColour (juce::ComboBox::arrowColourId, arrow);
        if (c.textColourChanged)
            box.control.setColour (juce::ComboBox::textColourId, arrow);
        ASSERT_TRUE (box.focus (c.focus));

        const auto r = renderBox (box.control);
        // At 0.52 h = 15.6, the arm from (177, 13.2) to (183, 18) passes x = 180 exactly. The
        // point 186 mirrors it on the other arm, and (183, 13.2) lies in the gap between the arm
        // tips, where the body shows.
        EXPECT_TRUE (sameColour (r.at (width - 20.0f, height * 0.52f), tavro::palette::ink));
        EXPECT_TRUE (sameColour (r.at (width - 14.0f, height * 0.52f), tavro::palette::ink));
        EXPECT_TRUE (sameColour (r.at (width - 17.0f, height * 0.44f), juce::Colour (0xff101c2a)));
    }
}

// The two images are compared pixel for pixel without tolerance, so any drawing that depends on
// the press state fails the test.
TEST_F (LookComboTest, PressedBoxLooksIdle)
{
    Focusable<juce::ComboBox> box (look, width, height);
    const auto idle = renderBox (box.control, false);
    const auto pressed = renderBox (box.control, true);

    EXPECT_FALSE (anyPixel (idle.image, [&] (int x, int y) {
        return idle.image.getPixelAt (x, y) != pressed.image.getPixelAt (x, y);
    }));
}

} // namespace
