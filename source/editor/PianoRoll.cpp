// The piano roll: painting, hit testing, mouse edits and the play head. Message thread only.
//
// A paint is asked for only the areas that changed, so every part first checks whether it reaches
// the area being painted: the work of a small repaint stays small. Whatever the area, its pixels
// are those of a full paint.
#include "PianoRoll.h"
#include "EditorDrawing.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace tavro
{

namespace
{
constexpr int stepsPerBar = 16;
constexpr int stepsPerBeat = 4;
// Design units: at 60 % still several pixels.
constexpr float minimumNoteWidth = 8.0f;

juce::Rectangle<float> rollArea() { return editorDrawing::designArea (editorLayout::roll).toFloat(); }

juce::Colour columnLineColour (int j)
{
    if (j % stepsPerBar == 0)
        return palette::barLine;
    return j % stepsPerBeat == 0 ? palette::beatLine : palette::bg;
}

WorkingPhrase::Modifiers rollModifiers (const juce::ModifierKeys& mods)
{
    return { mods.isShiftDown(), mods.isAltDown(), mods.isCtrlDown(), mods.isCommandDown(), mods.isRightButtonDown() };
}
} // namespace

PianoRoll::PianoRoll (WorkingPhrase& workingPhrase, Host& window) : phrase (workingPhrase), host (window)
{
    setName ("Piano roll");
    setComponentID ("pianoRoll");
    setTooltip ("Click or drag to draw pitches; the step you click is selected. Arrows select a step and move its "
                "pitch; R, A, S and L set rest, accent, slide and lock.");
    // A press focuses the roll's keyboard stop, which the window places among the panels' controls.
    setMouseClickGrabsKeyboardFocus (false);
    setBounds (0, 0, editorLayout::canvasWidth, editorLayout::canvasHeight);
}

void PianoRoll::paint (juce::Graphics& g)
{
    paintRows (g);
    paintSteps (g);
    if (! host.paintingIntoImage())
        paintPlayHead (g);
}

void PianoRoll::paintRows (juce::Graphics& g) const
{
    const auto& m = phrase.melody();
    const int rows = m.span();
    if (rows <= 0)
        return;

    const auto area = rollArea();
    const int notesPerOctave = m.scaleCount();
    const float rowHeight = area.getHeight() / (float) rows;
    const float nameHeight = std::min (rowHeight - 1.0f, 12.0f);

    for (int r = 0; r < rows; ++r)
    {
        const float y = area.getBottom() - (float) (r + 1) * rowHeight;
        const juce::Rectangle<float> row ((float) editorLayout::rowNamesX, y, area.getRight() - (float) editorLayout::rowNamesX,
                                          rowHeight);
        if (! g.clipRegionIntersects (row.getSmallestIntegerContainer().expanded (editorDrawing::textOverhang)))
            continue;

        // Other rows are the panel's own colour, which the panel has already painted there.
        if (r % notesPerOctave == 0)
        {
            g.setColour (palette::panel.brighter (0.15f));
            g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), rowHeight - 1.0f));
        }
        editorDrawing::drawBoldText (g, editorDrawing::noteName (m.note (r), m), palette::rowNameText, nameHeight,
                                     { editorLayout::rowNamesX, (int) y, editorLayout::rowNamesWidth, (int) rowHeight },
                                     juce::Justification::centredRight);
    }
}

void PianoRoll::paintSteps (juce::Graphics& g) const
{
    const auto& m = phrase.melody();
    if (m.length <= 0 || m.span() <= 0)
        return;

    const auto area = rollArea();
    const float rowHeight = area.getHeight() / (float) m.span();
    const float columnWidth = area.getWidth() / (float) m.length;

    // A step's column, from its beat label down to the roll's bottom; a bar label is wider.
    const auto stepArea = [&] (int j)
    {
        const float x = area.getX() + (float) j * columnWidth;
        const float width = std::max (columnWidth, (float) editorLayout::barLabelWidth);
        return juce::Rectangle<float>::leftTopRightBottom (x, (float) editorLayout::beatLabelsY, x + width, area.getBottom())
            .getSmallestIntegerContainer()
            .expanded (editorDrawing::textOverhang);
    };

    for (int j = 0; j < m.length; ++j)
        if (g.clipRegionIntersects (stepArea (j)))
            paintStep (g, j, rowHeight, columnWidth);
}

void PianoRoll::paintStep (juce::Graphics& g, int j, float rowHeight, float columnWidth) const
{
    const auto& m = phrase.melody();
    const auto& step = m.steps[(size_t) j];
    const auto area = rollArea();
    const float x = area.getX() + (float) j * columnWidth;

    g.setColour (columnLineColour (j));
    g.drawVerticalLine ((int) x, area.getY(), area.getBottom());

    if (j == phrase.selectedStep())
    {
        g.setColour (palette::accent.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float> (x, area.getY(), columnWidth, area.getHeight()));
    }

    // A bar shows the note's length in steps by the timing of playback and export, but never
    // reaches past its own column and never starts later for swing. A short note in a narrow
    // column keeps a width that reads as a note, still short of the next column's note.
    const float top = area.getBottom() - (float) (step.degree + 1) * rowHeight;
    const auto length = (float) std::min (4.0 * (m.heldEnd (j) - m.stepStart (j)), 1.0);
    const float widest = columnWidth - 3.0f;
    const juce::Rectangle<float> bar (x + 2.0f, top + 2.0f, std::max (length * columnWidth - 3.0f, std::min (minimumNoteWidth, widest)),
                                      std::max (rowHeight - 4.0f, 3.0f));

    editorDrawing::drawShapeWithin (g, bar,
                                    [&]
                                    {
                                        g.setColour (step.rest     ? palette::restOutline
                                                     : step.accent ? palette::accentedNote
                                                                   : palette::accent);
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
        editorDrawing::drawShapeWithin (g, juce::Rectangle<float> (slide.getStart(), slide.getEnd()),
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
        editorDrawing::drawBoldText (g, label, palette::ink, 12.0f,
                                     { (int) x, editorLayout::beatLabelsY, width, editorLayout::beatLabelsHeight },
                                     juce::Justification::centredLeft);
    }
}

void PianoRoll::paintPlayHead (juce::Graphics& g) const
{
    if (! playHeadX)
        return;

    const auto area = rollArea();
    g.setColour (palette::playHead);
    g.drawVerticalLine (*playHeadX, area.getY(), area.getBottom());
}

void PianoRoll::showPlayHead (double phrasePosition)
{
    const auto area = rollArea();
    std::optional<int> x;
    if (phrasePosition >= 0.0)
        x = (int) (area.getX() + area.getWidth() * phrasePosition / (0.25 * phrase.melody().length));

    if (x == playHeadX)
        return;

    repaintPlayHeadMove (playHeadX, x);
    playHeadX = x;
}

// A tick moves the line by a few pixels: one repaint over both places costs the window one copy
// to the display instead of two. Far apart (the loop's wrap), each place is repainted alone.
void PianoRoll::repaintPlayHeadMove (std::optional<int> from, std::optional<int> to)
{
    // The window pixels that the line at design x touches, antialiasing included.
    const auto linePixels = [this] (int x)
    {
        const auto area = rollArea();
        return windowPixels ({ (float) x, area.getY(), 1.0f, area.getHeight() });
    };

    constexpr int nearDesignUnits = 64;
    if (from && to && std::abs (*from - *to) <= nearDesignUnits)
    {
        host.repaintWindow (linePixels (*from).getUnion (linePixels (*to)), true);
        return;
    }

    for (const auto headX : { from, to })
        if (headX)
            host.repaintWindow (linePixels (*headX), true);
}

juce::Rectangle<int> PianoRoll::windowPixels (juce::Rectangle<float> design) const
{
    return design.transformedBy (getTransform()).getSmallestIntegerContainer();
}

bool PianoRoll::looksDifferent() const
{
    const auto& a = phrase.melody();
    const auto& b = shown;
    if (phrase.selectedStep() != selectionShown || a.key != b.key || a.octave != b.octave || a.scale != b.scale
        || a.range != b.range || a.length != b.length || a.swing != b.swing || a.gate != b.gate)
        return true;

    const auto sameStep = [] (const vn::Step& x, const vn::Step& y)
    {
        return x.degree == y.degree && x.rest == y.rest && x.accent == y.accent && x.slide == y.slide
            && x.locked == y.locked;
    };
    return ! std::equal (a.steps.begin(), a.steps.begin() + a.length, b.steps.begin(), sameStep);
}

void PianoRoll::showChanges()
{
    if (! looksDifferent())
        return;

    shown = phrase.melody();
    selectionShown = phrase.selectedStep();
    host.repaintWindow (windowPixels (editorDrawing::designArea (editorLayout::rollSection).toFloat()).expanded (1), false);
}

std::optional<PianoRoll::Cell> PianoRoll::cellAt (juce::Point<float> design) const
{
    const int x = juce::roundToInt (design.x);
    const int y = juce::roundToInt (design.y);

    const auto area = editorDrawing::designArea (editorLayout::roll);
    const int right = area.getRight() - 1;
    const int bottom = area.getBottom() - 1;
    if (x < area.getX() || x > right || y < area.getY() || y > bottom)
        return std::nullopt;

    const auto& m = phrase.melody();
    const int length = m.length;
    const int span = m.span();
    return Cell { std::min ((x - area.getX()) * length / area.getWidth(), length - 1),
                  std::min ((bottom - y) * span / area.getHeight(), span - 1) };
}

// Presses elsewhere on the canvas reach the editor behind the roll.
bool PianoRoll::hitTest (int x, int y)
{
    return cellAt ({ (float) x, (float) y }).has_value();
}

void PianoRoll::mouseDown (const juce::MouseEvent& event)
{
    phrase.setGestureActive (cellAt (event.position).has_value());
    if (phrase.gestureActive())
        edit (event, true);
}

void PianoRoll::mouseDrag (const juce::MouseEvent& event)
{
    if (phrase.gestureActive())
        edit (event, false);
}

void PianoRoll::mouseUp (const juce::MouseEvent&)
{
    phrase.setGestureActive (false);
}

void PianoRoll::edit (const juce::MouseEvent& event, bool isDown)
{
    const auto cell = cellAt (event.position);
    if (! cell)
        return;

    const auto mods = rollModifiers (event.mods);
    if (isDown)
        phrase.press (cell->step, cell->degree, mods);
    else
        phrase.dragOver (cell->step, cell->degree, mods);
    host.rollCommitted();
}

} // namespace tavro
