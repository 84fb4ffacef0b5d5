/*
 * Gives the editor its look. The constructor sets palette colours that every control painted with
 * this look falls back on, and the overrides paint buttons, choice boxes, toggles and labels as
 * rounded, outlined shapes in the editor's typeface. Each of these controls shows the keyboard
 * focus with a thicker outline. The transport button is recognised by its component ID and gets a
 * glyph painted over its background, chosen by its caption. Helpers in the anonymous namespace
 * hold the shared geometry and stroke choices.
 */
#include "Look.h"
#include "EditorTypeface.h"

#include <algorithm>
#include <utility>

namespace
{
namespace palette = tavro::palette;
using tavro::EditorTypeface;

constexpr float buttonCornerRadius = 7.0f;
constexpr float comboCornerRadius = 6.0f;
constexpr float chevronThickness = 1.6f;

// This must equal the component ID given to the transport button, or that button is painted and
// sized as an ordinary one.
const juce::String transportButtonId { "transportPlay" };

struct Stroke
{
    juce::Colour colour;
    float thickness;
};

// Reduced rectangles clamp at zero size, so a tiny control gets an empty body rather than one
// that folds over to the other side of its origin.
juce::Rectangle<float> insetArea (const juce::Component& component, float inset)
{
    return component.getLocalBounds().toFloat().reduced (inset);
}

// When a button is both highlighted and down, both apply: the colour is brightened, then darkened.
// A disabled button keeps its colour at 35% opacity.
juce::Colour buttonFill (const juce::Button& button, juce::Colour colour, bool highlighted, bool down)
{
    if (highlighted)
        colour = colour.brighter (0.13f);

    if (down)
        colour = colour.darker (0.18f);

    return button.isEnabled() ? colour : colour.withAlpha (0.35f);
}

Stroke buttonOutlineStroke (const juce::Button& button)
{
    // A focused button gets a 2-pixel outline in the focus colour whether or not it is enabled;
    // otherwise a 1-pixel outline fades from 0.8 to 0.3 opacity when disabled.
    if (button.hasKeyboardFocus (true))
        return { palette::buttonFocusOutline, 2.0f };

    return { palette::buttonOutline.withAlpha (button.isEnabled() ? 0.8f : 0.3f), 1.0f };
}

Stroke comboOutlineStroke (const juce::ComboBox& box)
{
    // A focused choice box is outlined in the accent colour; otherwise it uses its
    // outlineColourId, which the constructor sets on the look.
    if (box.hasKeyboardFocus (true))
        return { palette::accent, 2.0f };

    return { box.findColour (juce::ComboBox::outlineColourId), 1.0f };
}

void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, Stroke stroke)
{
    g.setColour (stroke.colour);
    g.drawRoundedRectangle (area, cornerRadius, stroke.thickness);
}

// Fixed at the left edge, clear of the centred caption, and the same in every button state so
// the transport always reads at a glance.
void drawTransportGlyph (juce::Graphics& g, juce::Rectangle<float> area, bool stopping)
{
    const auto cy = area.getY() + area.getHeight() / 2.0f;
    // The glyph takes the window background colour, so it reads as cut out of the button body.
    g.setColour (palette::bg);

    if (stopping)
    {
        // The x positions are fixed pixels from the button's left edge, and the glyph is centred
        // only vertically: STOP gives a 14-pixel square from x 22 to 36.
        g.fillRoundedRectangle (22.0f, cy - 7.0f, 14.0f, 14.0f, 2.0f);
        return;
    }

    juce::Path arrow;
    // Otherwise the glyph is a right-pointing triangle from x 22 to 37, 18 pixels tall.
    arrow.addTriangle (22.0f, cy - 9.0f, 22.0f, cy + 9.0f, 37.0f, cy);
    g.fillPath (arrow);
}

void drawChevron (juce::Graphics& g, float width, float height)
{
    juce::Path chevron;
    // The chevron spans 12 pixels and ends 11 from the right edge, with its point below its ends;
    // in a 30-pixel box it runs from y 13.2 down to 18.
    chevron.startNewSubPath (width - 23.0f, height * 0.44f);
    chevron.lineTo (width - 17.0f, height * 0.6f);
    chevron.lineTo (width - 11.0f, height * 0.44f);

    g.setColour (palette::ink);
    g.strokePath (chevron, juce::PathStrokeType (chevronThickness));
}
} // namespace

TavroLook::TavroLook()
{
    const std::pair<int, juce::Colour> widgetColours[] {
        { juce::TextButton::buttonColourId, palette::buttonBody },
        { juce::TextButton::textColourOffId, palette::ink },
        { juce::TextButton::textColourOnId, palette::ink },
        { juce::ComboBox::backgroundColourId, palette::fieldBody },
        { juce::ComboBox::textColourId, palette::ink },
        { juce::ComboBox::outlineColourId, palette::fieldOutline },
        { juce::PopupMenu::backgroundColourId, palette::panel },
        { juce::PopupMenu::textColourId, palette::ink },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::menuHighlight },
        { juce::ToggleButton::textColourId, palette::ink },
        { juce::ToggleButton::tickColourId, palette::accent },
        { juce::ToggleButton::tickDisabledColourId, palette::disabledTick },
        { juce::TextEditor::backgroundColourId, palette::fieldBody },
        { juce::TextEditor::textColourId, palette::ink },
        { juce::TextEditor::outlineColourId, palette::fieldOutline },
        { juce::TextEditor::focusedOutlineColourId, palette::accent },
        { juce::Slider::textBoxBackgroundColourId, palette::fieldBody },
        { juce::Slider::textBoxTextColourId, palette::ink },
        { juce::Slider::textBoxOutlineColourId, palette::fieldOutline },
        { juce::Slider::trackColourId, palette::sliderTrack },
    };

    // Setting these on the look gives every control painted with it these colours, unless the
    // control sets its own.
    for (const auto& [id, colour] : widgetColours)
        setColour (id, colour);
}

void TavroLook::givePaletteColours (juce::TextButton& button)
{
    // Colours set on the button itself take precedence over the look's, so the button keeps the
    // palette whatever look paints it.
    button.setColour (juce::TextButton::buttonColourId, palette::buttonBody);
    button.setColour (juce::TextButton::buttonOnColourId, palette::menuHighlight);
    button.setColour (juce::TextButton::textColourOffId, palette::ink);
    button.setColour (juce::TextButton::textColourOnId, palette::ink);
    // The framework's look outlines a button in the choice lists' outline colour.
    button.setColour (juce::ComboBox::outlineColourId, palette::buttonOutline);
}

void TavroLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The 1-pixel inset keeps the outline stroke, which is centred on the rounded edge, inside the
    // button's bounds.
    const auto area = insetArea (button, 1.0f);

    g.setColour (buttonFill (button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle (area, buttonCornerRadius);
    drawRoundedOutline (g, area, buttonCornerRadius, buttonOutlineStroke (button));

    // The glyph is drawn after the fill and the outline, so it sits on top of both; a caption of
    // "STOP" selects the square.
    if (button.getComponentID() == transportButtonId)
        drawTransportGlyph (g, area, button.getButtonText() == "STOP");
}

juce::Font TavroLook::getTextButtonFont (juce::TextButton& button, int /*buttonHeight*/)
{
    // The button height passed in is not used: the transport's caption is 20 points tall, and
    // every other button's is 14.
    const auto height = button.getComponentID() == transportButtonId ? 20.0f : 14.0f;
    return EditorTypeface::forEditor ({ height, juce::Font::bold });
}

// A pressed box deliberately looks like an idle one; the pop-up menu shows the interaction.
void TavroLook::drawComboBox (juce::Graphics& g, int width, int height, bool /*isButtonDown*/, int /*buttonX*/,
                              int /*buttonY*/, int /*buttonW*/, int /*buttonH*/, juce::ComboBox& box)
{
    // The half-pixel inset keeps a 1-pixel outline, centred on the edge, within the box.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, comboCornerRadius);
    drawRoundedOutline (g, area, comboCornerRadius, comboOutlineStroke (box));
    drawChevron (g, (float) width, (float) height);
}

juce::Font TavroLook::getComboBoxFont (juce::ComboBox& /*box*/)
{
    return EditorTypeface::forEditor ({ 14.0f, juce::Font::plain });
}

// As the stock toggle, with its caption in the editor's typeface, and the outline of a focused
// text button around it while it has the keyboard focus, which the stock toggle does not show.
void TavroLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown)
{
    // The focus outline is drawn first, under the tick box and the caption.
    if (button.hasKeyboardFocus (true))
        drawRoundedOutline (g, insetArea (button, 1.0f), buttonCornerRadius, { palette::buttonFocusOutline, 2.0f });

    // The caption grows with the button up to 15. A 16-pixel-high toggle gets 12-pixel text and a
    // 13.2-pixel tick box, while a 24-pixel one is capped at 15.
    const auto fontHeight = std::min (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickSize = fontHeight * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickSize) * 0.5f, tickSize, tickSize,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (EditorTypeface::forEditor (g.getCurrentFont().withHeight (fontHeight)));
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The caption starts 10 pixels past the rounded tick size from the left edge, so with a 13.2
    // tick it starts at x 23, and it keeps 2 pixels clear on the right.
    const auto captionArea = button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickSize) + 10).withTrimmedRight (2);
    g.drawFittedText (button.getButtonText(), captionArea, juce::Justification::centredLeft, 10);
}

juce::Font TavroLook::getLabelFont (juce::Label& label)
{
    return EditorTypeface::forEditor (LookAndFeel_V4::getLabelFont (label));
}

juce::Font TavroLook::getPopupMenuFont()
{
    return EditorTypeface::forEditor (LookAndFeel_V4::getPopupMenuFont());
}

// As the stock label, but an invisible outline is left out: the stock one is blended pixel by
// pixel even when fully transparent, which is most of the editor's labels' cost.
void TavroLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    auto outline = label.findColour (juce::Label::outlineColourId);

    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // The text may take as many lines as the text area's height holds whole font heights, and
        // at least one; 30 pixels at 14-pixel text allows two.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          std::max (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        outline = outline.withMultipliedAlpha (alpha);
    }
    else if (! label.isEnabled())
    {
        // This is reached only while the label is being edited, when its editor draws the text. A
        // disabled label then draws no outline either, while an enabled one goes on to an unfaded
        // outline.
        return;
    }

    if (outline.isTransparent())
        return;

    g.setColour (outline);
    g.drawRect (label.getLocalBounds());
}
