// Painting of the editor's canvas behind its children: background, the panels' shapes, the
// header and the version line; the piano roll and the panels paint themselves. Message thread only.
//
// A paint is asked for only the areas that changed (a control whose text changed, the roll when
// the phrase changed; the moving play head is drawn over the kept image and paints nothing),
// so every part first checks whether it reaches the area being painted: the work of a small
// repaint stays small. Whatever the area, its pixels are those of a full paint.
#include "Editor.h"
#include "EditorDrawing.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
namespace editorLayout = tavro::editorLayout;
namespace palette = tavro::palette;
using tavro::editorDrawing::drawBoldText;

constexpr float gradientEnd = 420.0f;
constexpr float panelCorner = 10.0f;

juce::Rectangle<int> designArea (editorLayout::Box box) { return TavroEditor::designArea (box); }

// The rounded shape of a panel, painted in window pixels behind the panel's own painting.
struct PanelShape
{
    editorLayout::Box box;

    juce::Rectangle<float> area() const { return designArea (box).toFloat(); }
};

constexpr auto panelShapes = []
{
    std::array<PanelShape, std::size (editorLayout::panels)> shapes {};
    for (size_t i = 0; i < shapes.size(); ++i)
        shapes[i] = { editorLayout::panels[i] };
    return shapes;
}();

juce::Rectangle<int> wholePixelsWithin (juce::Rectangle<float> area)
{
    const auto left = (int) std::ceil (area.getX());
    const auto top = (int) std::ceil (area.getY());
    return juce::Rectangle<int>::leftTopRightBottom (left, top, std::max (left, (int) std::floor (area.getRight())),
                                                      std::max (top, (int) std::floor (area.getBottom())));
}

// The window pixels of a panel's four corners: each square holds the rounded corner, half the
// outline and the anti-aliasing around them. Outside these squares the panel's edges are straight.
std::array<juce::Rectangle<int>, 4> cornerPixels (const PanelShape& panel, const juce::AffineTransform& view)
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
std::array<juce::Rectangle<int>, 3> solidPixels (const PanelShape& panel, const juce::AffineTransform& view)
{
    const auto whole = wholePixelsWithin (panel.area().transformedBy (view));
    const auto corners = cornerPixels (panel, view);
    using R = juce::Rectangle<int>;
    return { R::leftTopRightBottom (corners[0].getRight(), whole.getY(), corners[1].getX(), corners[0].getBottom()),
             R::leftTopRightBottom (whole.getX(), corners[0].getBottom(), whole.getRight(), corners[2].getY()),
             R::leftTopRightBottom (corners[2].getRight(), corners[2].getY(), corners[3].getX(), whole.getBottom()) };
}

} // namespace

void TavroEditor::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintPanelShapes (g);
    g.addTransform (viewTransform);

    paintHeader (g);
    paintFooter (g);
    // The piano roll and the panels paint the rest, as children: the roll section, the panels'
    // captions and their controls. Nothing painted here reaches into what they paint.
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
    pianoRoll.paintPlayHead (g);
}

void TavroEditor::paintBackground (juce::Graphics& g) const
{
    // Filling the whole window at 150 % is a large part of the cost of a repaint, so the
    // background leaves out the pixels that the panels cover completely anyway. The window is bg,
    // margins included, apart from the vertical gradient at the top of the canvas. Each window row
    // of the gradient has one colour, so rows of equal colour are filled as whole-pixel
    // rectangles: a fraction of the cost of a per-pixel gradient.
    const juce::Graphics::ScopedSaveState outsidePanels (g);
    for (const auto& panel : panelShapes)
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

    for (const auto& panel : panelShapes)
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
                outlineStroke.createStrokedPath (outline, shape, {}, scale);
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

void TavroEditor::repaintWindow (juce::Rectangle<int> pixels, bool imageUnchanged)
{
    if (imageUnchanged)
        image->repaintKeepingImage ([&] { repaint (pixels); });
    else
        repaint (pixels);
}

void TavroEditor::paintFooter (juce::Graphics& g) const
{
    namespace L = editorLayout;
    using J = juce::Justification;
    drawBoldText (g, "0.1.1  /  PRODUCER PREVIEW    |    MIDI OUT: CHANNEL 1    |    960 PPQ", palette::secondaryText, 12.0f,
                  designArea (L::versionLine), J::centredLeft);
}
