// Painting of everything in the editor that is not a child control: background, header, panels,
// captions, the piano roll of the working phrase, the play head and the footer. Message thread only.
//
// A paint is asked for only the areas that changed (a control whose text changed, the roll when
// the phrase changed; the moving play head is drawn over the kept image and paints nothing here),
// so every part first checks whether it reaches the area being painted: the work of a small
// repaint stays small. Whatever the area, its pixels are those of a full paint.
#include "Editor.h"
#include "EditorTypeface.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float gradientEnd = 420.0f;
constexpr float panelCorner = 10.0f;

juce::Rectangle<int> designArea (editorLayout::Box box) { return TavroEditor::designArea (box); }

struct Panel
{
    editorLayout::Box box;
    const char* heading;

    juce::Rectangle<float> area() const { return designArea (box).toFloat(); }
};

constexpr std::array<Panel, 4> panels {{
    { editorLayout::panels[0], nullptr },
    { editorLayout::panels[1], "01  Compose a melody" },
    { editorLayout::panels[2], "02  Shape the groove" },
    { editorLayout::panels[3], "03  Edit notes" },
}};

// Text may reach a little past its box (side bearings, antialiasing).
constexpr int textOverhang = 4;

constexpr int stepsPerBar = 16;
constexpr int stepsPerBeat = 4;

juce::Rectangle<int> wholePixelsWithin (juce::Rectangle<float> area)
{
    const auto left = (int) std::ceil (area.getX());
    const auto top = (int) std::ceil (area.getY());
    return juce::Rectangle<int>::leftTopRightBottom (left, top, std::max (left, (int) std::floor (area.getRight())),
                                                      std::max (top, (int) std::floor (area.getBottom())));
}

// The window pixels of a panel's four corners: each square holds the rounded corner, half the
// outline and the anti-aliasing around them. Outside these squares the panel's edges are straight.
std::array<juce::Rectangle<int>, 4> cornerPixels (const Panel& panel, const juce::AffineTransform& view)
{
    constexpr float margin = 1.0f;
    constexpr float side = panelCorner + 2.0f * margin;
    const auto area = panel.area().expanded (margin);
    const auto square = [&] (float x, float y)
    { return juce::Rectangle<float> (x, y, side, side).transformedBy (view).getSmallestIntegerContainer(); };

    return { square (area.getX(), area.getY()), square (area.getRight() - side, area.getY()),
             square (area.getX(), area.getBottom() - side), square (area.getRight() - side, area.getBottom() - side) };
}

// The window pixels that a panel's fill covers completely: all whole pixels within the panel
// but its corner squares, as a top strip, a middle band and a bottom strip.
std::array<juce::Rectangle<int>, 3> solidPixels (const Panel& panel, const juce::AffineTransform& view)
{
    const auto whole = wholePixelsWithin (panel.area().transformedBy (view));
    const auto corners = cornerPixels (panel, view);
    using R = juce::Rectangle<int>;
    return { R::leftTopRightBottom (corners[0].getRight(), whole.getY(), corners[1].getX(), corners[0].getBottom()),
             R::leftTopRightBottom (whole.getX(), corners[0].getBottom(), whole.getRight(), corners[2].getY()),
             R::leftTopRightBottom (corners[2].getRight(), corners[2].getY(), corners[3].getX(), whole.getBottom()) };
}

// The renderer sizes the scratch table of every path it fills by the clip bounds, not by the
// path: a small shape drawn under the window-sized clip costs as much as a window-sized one.
// Clipping to the shape's surroundings first keeps the cost to the shape's own size.
template <typename Draw>
void drawShapeWithin (juce::Graphics& g, juce::Rectangle<float> shapeBounds, Draw&& draw)
{
    const juce::Graphics::ScopedSaveState aroundShape (g);
    if (g.reduceClipRegion (shapeBounds.getSmallestIntegerContainer().expanded (2)))
        draw();
}

void drawBoldText (juce::Graphics& g, const juce::String& text, juce::Colour colour, float height,
                   juce::Rectangle<int> box, juce::Justification justification)
{
    if (! g.clipRegionIntersects (box.expanded (textOverhang)))
        return;
    g.setColour (colour);
    g.setFont (EditorTypeface::forEditor ({ height, juce::Font::bold }));
    g.drawText (text, box, justification, true);
}

juce::Colour columnLineColour (int j)
{
    if (j % stepsPerBar == 0)
        return palette::barLine;
    return j % stepsPerBeat == 0 ? palette::beatLine : palette::bg;
}
} // namespace

void TavroEditor::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintPanelShapes (g);
    g.addTransform (viewTransform);

    paintHeader (g);
    paintCaptions (g);
    paintRows (g);
    paintSteps (g);
    if (! paintingImage)
        paintPlayHead (g);
    paintFooter (g);
}

void TavroEditor::paintIntoImage (juce::Graphics& g)
{
    const juce::ScopedValueSetter<bool> intoImage (paintingImage, true);
    paintEntireComponent (g, true);
}

void TavroEditor::paintOverImage (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (viewTransform);
    paintPlayHead (g);
}

void TavroEditor::paintBackground (juce::Graphics& g) const
{
    // Filling the whole window at 150 % is a large part of the cost of a repaint, so the
    // background leaves out the pixels that the panels cover completely anyway. The window is bg,
    // margins included, apart from the vertical gradient at the top of the canvas. Each window row
    // of the gradient has one colour, so rows of equal colour are filled as whole-pixel
    // rectangles: a fraction of the cost of a per-pixel gradient.
    const juce::Graphics::ScopedSaveState outsidePanels (g);
    for (const auto& panel : panels)
        for (const auto& solid : solidPixels (panel, viewTransform))
            g.excludeClipRegion (solid);

    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) designWidth, gradientEnd).transformedBy (viewTransform);
    const auto pixels = area.getSmallestIntegerContainer();

    {
        const juce::Graphics::ScopedSaveState outsideGradient (g);
        g.excludeClipRegion (pixels);
        g.fillAll (palette::bg);
    }

    const juce::ColourGradient gradient (palette::gradientTop, 0.0f, area.getY(), palette::bg, 0.0f, area.getBottom(), false);
    const auto colourOfRow = [&] (int y)
    { return gradient.getColourAtPosition (((double) y + 0.5 - area.getY()) / area.getHeight()); };

    const auto rows = pixels.getIntersection (g.getClipBounds());
    for (int y = rows.getY(); y < rows.getBottom();)
    {
        const auto colour = colourOfRow (y);
        int end = y + 1;
        while (end < rows.getBottom() && colourOfRow (end) == colour)
            ++end;
        g.setColour (colour);
        g.fillRect (pixels.getX(), y, pixels.getWidth(), end - y);
        y = end;
    }
}

// In window pixels, before the view transform. Only the four corners go through the rounded
// shape, each clipped to its own square: the renderer's work on a shape grows with the rows of
// the clip, and the straight rest of a panel is a plain rectangle fill, a fraction of the cost.
// Fill and outline come out as the rounded shapes alone would make them.
void TavroEditor::paintPanelShapes (juce::Graphics& g) const
{
    const juce::PathStrokeType outlineStroke (1.0f);

    for (const auto& panel : panels)
    {
        const auto area = panel.area();
        if (! g.clipRegionIntersects (area.expanded (2.0f).transformedBy (viewTransform).getSmallestIntegerContainer()))
            continue;

        const auto corners = cornerPixels (panel, viewTransform);
        juce::Path shape, outline;
        for (const auto& corner : corners)
        {
            if (! g.clipRegionIntersects (corner))
                continue;
            if (shape.isEmpty())
            {
                shape.addRoundedRectangle (area, panelCorner);
                // Stroked in design units, as drawing it under the view transform would.
                outlineStroke.createStrokedPath (outline, shape, {}, viewScale);
            }

            const juce::Graphics::ScopedSaveState cornerOnly (g);
            g.reduceClipRegion (corner);
            g.setColour (palette::panel);
            g.fillPath (shape, viewTransform);
            g.setColour (palette::panelOutline);
            g.fillPath (outline, viewTransform);
        }

        const juce::Graphics::ScopedSaveState straightParts (g);
        for (const auto& corner : corners)
            g.excludeClipRegion (corner);

        g.setColour (palette::panel);
        g.fillRect (area.transformedBy (viewTransform));

        const float half = outlineStroke.getStrokeThickness() / 2.0f;
        g.setColour (palette::panelOutline);
        for (const auto& side : { area.withHeight (0.0f), area.withY (area.getBottom()).withHeight (0.0f),
                                  area.withWidth (0.0f), area.withX (area.getRight()).withWidth (0.0f) })
            g.fillRect (side.expanded (half).transformedBy (viewTransform));
    }
}

void TavroEditor::paintHeader (juce::Graphics& g) const
{
    namespace L = editorLayout;
    using J = juce::Justification;
    drawBoldText (g, "TAVRO", palette::accent, 36.0f, designArea (L::productName), J::centredLeft);
    drawBoldText (g, "VARNEL", palette::ink, 15.0f, designArea (L::makerName), J::centredLeft);
    drawBoldText (g, "Trance & Goa melody instrument", palette::secondaryText, 14.0f, designArea (L::tagline), J::centredLeft);
    drawBoldText (g, "MIDI INPUT", palette::secondaryText, 12.0f, designArea (L::inputCaption), J::centredLeft);
    drawBoldText (g, "DISPLAY SIZE", palette::secondaryText, 12.0f, designArea (L::sizeCaption), J::centredLeft);
}

void TavroEditor::paintCaptions (juce::Graphics& g) const
{
    for (const auto& panel : panels)
        if (panel.heading != nullptr)
            drawBoldText (g, panel.heading, palette::ink, 17.0f, designArea (editorLayout::headingOf (panel.box)),
                          juce::Justification::centredLeft);

    namespace L = editorLayout;
    using J = juce::Justification;
    drawBoldText (g, "STARTING POINT", palette::secondaryText, 12.0f, designArea (L::startCaption), J::centredRight);
    drawBoldText (g, "PREVIEW SOUND", palette::secondaryText, 12.0f, designArea (L::toneCaption), J::centredLeft);
    drawBoldText (g, "VOLUME", palette::secondaryText, 12.0f, designArea (L::volumeCaption), J::centredLeft);
    drawBoldText (g, "Locked notes stay in place", palette::secondaryText, 13.0f, designArea (L::lockHint), J::centredRight);
}

void TavroEditor::paintRows (juce::Graphics& g) const
{
    const auto& m = workingPhrase.melody();
    const int rows = m.span();
    if (rows <= 0)
        return;

    const auto area = roll().toFloat();
    const int notesPerOctave = m.scaleCount();
    const float rowHeight = area.getHeight() / (float) rows;
    const float nameHeight = std::min (rowHeight - 1.0f, 12.0f);

    for (int r = 0; r < rows; ++r)
    {
        const float y = area.getBottom() - (float) (r + 1) * rowHeight;
        const juce::Rectangle<float> row ((float) editorLayout::rowNamesX, y, area.getRight() - (float) editorLayout::rowNamesX,
                                          rowHeight);
        if (! g.clipRegionIntersects (row.getSmallestIntegerContainer().expanded (textOverhang)))
            continue;

        // Other rows are the panel's own colour, which the panel has already painted there.
        if (r % notesPerOctave == 0)
        {
            g.setColour (palette::panel.brighter (0.15f));
            g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), rowHeight - 1.0f));
        }
        drawBoldText (g, noteName (m.note (r)), palette::rowNameText, nameHeight,
                      { editorLayout::rowNamesX, (int) y, editorLayout::rowNamesWidth, (int) rowHeight },
                      juce::Justification::centredRight);
    }
}

void TavroEditor::paintSteps (juce::Graphics& g) const
{
    const auto& m = workingPhrase.melody();
    if (m.length <= 0 || m.span() <= 0)
        return;

    const auto area = roll().toFloat();
    const float rowHeight = area.getHeight() / (float) m.span();
    const float columnWidth = area.getWidth() / (float) m.length;

    // A step's column, from its beat label down to the roll's bottom; a bar label is wider.
    const auto stepArea = [&] (int j)
    {
        const float x = area.getX() + (float) j * columnWidth;
        const float width = std::max (columnWidth, (float) editorLayout::barLabelWidth);
        return juce::Rectangle<float>::leftTopRightBottom (x, (float) editorLayout::beatLabelsY, x + width, area.getBottom())
            .getSmallestIntegerContainer()
            .expanded (textOverhang);
    };

    for (int j = 0; j < m.length; ++j)
        if (g.clipRegionIntersects (stepArea (j)))
            paintStep (g, j, rowHeight, columnWidth);
}

void TavroEditor::paintStep (juce::Graphics& g, int j, float rowHeight, float columnWidth) const
{
    const auto& m = workingPhrase.melody();
    const auto& step = m.steps[(size_t) j];
    const auto area = roll().toFloat();
    const float x = area.getX() + (float) j * columnWidth;

    g.setColour (columnLineColour (j));
    g.drawVerticalLine ((int) x, area.getY(), area.getBottom());

    if (j == workingPhrase.selectedStep())
    {
        g.setColour (palette::accent.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float> (x, area.getY(), columnWidth, area.getHeight()));
    }

    // A bar shows the note's length in steps by the timing of playback and export, but never
    // reaches past its own column and never starts later for swing.
    const float top = area.getBottom() - (float) (step.degree + 1) * rowHeight;
    const auto length = (float) std::min (4.0 * (m.heldEnd (j) - m.stepStart (j)), 1.0);
    const juce::Rectangle<float> bar (x + 2.0f, top + 2.0f, std::max (length * columnWidth - 3.0f, 2.0f),
                                      std::max (rowHeight - 4.0f, 3.0f));

    drawShapeWithin (g, bar,
                     [&]
                     {
                         g.setColour (step.rest ? palette::restOutline : step.accent ? palette::accentedNote : palette::accent);
                         if (step.rest)
                             g.drawRoundedRectangle (bar, 2.0f, 1.0f);
                         else
                             g.fillRoundedRectangle (bar, 2.0f);

                         g.setColour (palette::noteMark);
                         if (step.locked)
                             g.drawRect (bar, 1.0f);
                     });

    if (step.slide)
    {
        const juce::Line<float> slide (x + 3.0f, top + rowHeight - 3.0f, x + columnWidth - 2.0f, top + 2.0f);
        drawShapeWithin (g, juce::Rectangle<float> (slide.getStart(), slide.getEnd()),
                         [&]
                         {
                             g.setColour (palette::noteMark);
                             g.drawLine (slide, 1.0f);
                         });
    }

    if (j % stepsPerBeat == 0)
    {
        const bool barStart = j % stepsPerBar == 0;
        const auto label = barStart ? "BAR " + juce::String (j / stepsPerBar + 1)
                                    : juce::String ((j % stepsPerBar) / stepsPerBeat + 1);
        const int width = barStart ? editorLayout::barLabelWidth : editorLayout::beatLabelWidth;
        drawBoldText (g, label, palette::ink, 12.0f, { (int) x, editorLayout::beatLabelsY, width, editorLayout::beatLabelsHeight },
                      juce::Justification::centredLeft);
    }
}

void TavroEditor::paintPlayHead (juce::Graphics& g) const
{
    if (! playHeadX)
        return;

    const auto area = roll().toFloat();
    g.setColour (palette::playHead);
    g.drawVerticalLine (*playHeadX, area.getY(), area.getBottom());
}

void TavroEditor::movePlayHead()
{
    const double position = audioProcessor.playbackStatus().phrasePosition;
    const auto area = roll().toFloat();
    std::optional<int> x;
    if (position >= 0.0)
        x = (int) (area.getX() + area.getWidth() * position / (0.25 * workingPhrase.melody().length));

    if (x == playHeadX)
        return;

    image->repaintKeepingImage ([&] { repaintPlayHeadMove (playHeadX, x); });
    playHeadX = x;
}

// A tick moves the line by a few pixels: one repaint over both places costs the window one copy
// to the display instead of two. Far apart (the loop's wrap), each place is repainted alone.
void TavroEditor::repaintPlayHeadMove (std::optional<int> from, std::optional<int> to)
{
    constexpr int nearDesignUnits = 64;
    if (from && to && std::abs (*from - *to) <= nearDesignUnits)
    {
        repaint (playHeadPixels (*from).getUnion (playHeadPixels (*to)));
        return;
    }

    for (const auto headX : { from, to })
        if (headX)
            repaint (playHeadPixels (*headX));
}

// The window pixels that the line at design x touches, antialiasing included.
juce::Rectangle<int> TavroEditor::playHeadPixels (int x) const
{
    const auto area = roll().toFloat();
    return juce::Rectangle<float> ((float) x, area.getY(), 1.0f, area.getHeight())
        .transformedBy (viewTransform)
        .getSmallestIntegerContainer();
}

bool TavroEditor::rollLooksDifferent() const
{
    const auto& a = workingPhrase.melody();
    const auto& b = rollShown;
    if (workingPhrase.selectedStep() != selectionShown || a.key != b.key || a.octave != b.octave
        || a.scale != b.scale || a.range != b.range || a.length != b.length || a.swing != b.swing || a.gate != b.gate)
        return true;

    const auto sameStep = [] (const vn::Step& x, const vn::Step& y)
    {
        return x.degree == y.degree && x.rest == y.rest && x.accent == y.accent && x.slide == y.slide
            && x.locked == y.locked;
    };
    return ! std::equal (a.steps.begin(), a.steps.begin() + a.length, b.steps.begin(), sameStep);
}

void TavroEditor::repaintChangedRoll()
{
    if (! rollLooksDifferent())
        return;

    rollShown = workingPhrase.melody();
    selectionShown = workingPhrase.selectedStep();
    repaintDesignArea (designArea (editorLayout::rollSection).toFloat());
}

void TavroEditor::repaintDesignArea (juce::Rectangle<float> design)
{
    repaint (design.transformedBy (viewTransform).getSmallestIntegerContainer().expanded (1));
}

void TavroEditor::paintFooter (juce::Graphics& g) const
{
    namespace L = editorLayout;
    using J = juce::Justification;
    drawBoldText (g, "04  Save & export", palette::ink, 15.0f, designArea (L::exportHeading), J::centredLeft);
    drawBoldText (g, "Drag MIDI to your instrument track", palette::secondaryText, 13.0f, designArea (L::dragHint),
                  J::centredRight);
    drawBoldText (g, "0.1.1  /  PRODUCER PREVIEW    |    MIDI OUT: CHANNEL 1    |    960 PPQ", palette::secondaryText, 12.0f,
                  designArea (L::versionLine), J::centredLeft);
}
