// The editor painted into an image: pixels where the roll geometry puts notes, accents, rests,
// the selected step and the play head, at 100 %, at a non-integer scale and at 150 %.
#include "EditorHarness.h"

namespace
{
const juce::Colour noteColour { 0xff66e5c0 };
const juce::Colour accentedColour { 0xfff7c979 };
const juce::Colour restColour { 0xff486071 };
const juce::Colour playHeadColour { 0xffecf8ff };
const juce::Colour rowColour { 0xff162333 };

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

// Seven rows (one octave of Natural minor) and sixteen columns 66.25 units wide.
vn::Melody paintedPhrase()
{
    vn::Melody m;
    m.length = 16;
    m.range = 1;
    for (auto& s : m.steps)
        s = { 0, true, false, false, false };
    m.steps[0] = { 3, false, false, false, false };
    m.steps[1] = { 5, false, true, false, false };
    m.steps[2] = { 2, true, false, false, false };
    m.steps[3] = { 6, false, false, false, false };
    m.steps[4] = { 0, false, false, false, false };
    return m;
}

struct EditorPaint : EditorHarness, ::testing::WithParamInterface<int>
{
    juce::Image image;

    void SetUp() override
    {
        EditorHarness::SetUp();
        if (HasFatalFailure())
            return;
        editor->setSize (GetParam(), GetParam() * 1040 / 1200);
        adopt (paintedPhrase());
        selectStep (3);
    }

    void render() { image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::Colour at (juce::Point<float> design) const
    {
        const auto pixel = pixelOf (design).toInt();
        return image.getPixelAt (pixel.x, pixel.y);
    }

    // Distance to `target` of the closest of the three pixels around a line one design unit wide
    // at `x`; at a non-integer scale such a line is smoothed over its neighbours.
    int nearestAcross (float x, float y, juce::Colour target) const
    {
        const auto pixel = pixelOf ({ x + 0.5f, y }).toInt();
        int best = 1000;
        for (int dx = -1; dx <= 1; ++dx)
            best = std::min (best, distance (image.getPixelAt (pixel.x + dx, pixel.y), target));
        return best;
    }
};

const vn::Melody phrase = paintedPhrase();

// The four panels as the painting draws them: a filled rounded rectangle, corner radius 10, in
// the panel colour, outlined with thickness 1.
const juce::Colour panelColour { 0xff162333 };
const juce::Colour panelOutlineColour { 0xff2d455b };
const auto panelAreas = []
{
    std::vector<juce::Rectangle<float>> areas;
    for (const auto& panel : tavro::editorLayout::panels)
        areas.push_back (TavroEditor::designArea (panel).toFloat());
    return areas;
}();
} // namespace

TEST_P (EditorPaint, NotesAccentsAndRestsSitInTheirCells)
{
    render();
    EXPECT_LE (distance (at (cellCentre (phrase, 0, 3).translated (-10.0f, 0.0f)), noteColour), 3);
    EXPECT_LE (distance (at (cellCentre (phrase, 1, 5).translated (-10.0f, 0.0f)), accentedColour), 3);

    // A rest is an outline at its degree: its left edge is drawn, its inside shows the row.
    const auto rest = cellCentre (phrase, 2, 2);
    const float restLeft = (float) tavro::editorLayout::roll.x + 2.0f * 66.25f + 2.0f;
    EXPECT_LE (nearestAcross (restLeft - 0.5f, rest.y, restColour), distance (rowColour, restColour) / 2);
    EXPECT_LE (distance (at (rest.translated (-10.0f, 0.0f)), rowColour), 3);

    // The same cell of a step without a note is plain row.
    EXPECT_LE (distance (at (cellCentre (phrase, 6, 3)), rowColour), 3);
}

// At four bars a note of 10 % of a step would be a sliver of a pixel or two; it keeps a readable
// width from its column's start, and the row shows between it and the next column's note.
TEST_P (EditorPaint, ShortNotesInNarrowColumnsKeepAReadableWidth)
{
    auto shortNotes = phrase;
    shortNotes.length = 64;
    shortNotes.gate = 10;
    for (auto& s : shortNotes.steps)
        s = { 3, false, false, false, false };
    adopt (shortNotes);
    selectStep (40);
    render();

    const float columnWidth = (float) tavro::editorLayout::roll.width / 64.0f;
    const float y = cellCentre (shortNotes, 0, 3).y;
    for (const int step : { 0, 1, 17 })
    {
        const float x = (float) tavro::editorLayout::roll.x + (float) step * columnWidth;
        SCOPED_TRACE (step);
        EXPECT_LE (distance (at ({ x + 7.0f, y }), noteColour), 3);
        EXPECT_LE (distance (at ({ x + columnWidth - 3.0f, y }), rowColour), 3);
    }
}

TEST_P (EditorPaint, SelectedStepIsTinted)
{
    render();
    const auto tint = rowColour.overlaidWith (noteColour.withAlpha (0.08f));
    ASSERT_GT (distance (tint, rowColour), 10);
    EXPECT_LE (distance (at (cellCentre (phrase, 3, 3)), tint), 3);
    EXPECT_LE (distance (at (cellCentre (phrase, 5, 3)), rowColour), 3);
}

TEST_P (EditorPaint, PlayHeadFollowsThePhrasePosition)
{
    // 1.125 quarter notes into a 4-quarter phrase: x = 92 + 1060 * 1.125 / 4 = 390.125, drawn at 390.
    static_assert (tavro::editorLayout::roll.x == 92 && tavro::editorLayout::roll.width == 1060);
    const float y = cellCentre (phrase, 4, 4).y;
    render();
    const int withoutPlayHead = nearestAcross (390.0f, y, playHeadColour);
    EXPECT_GT (withoutPlayHead, 300);

    // The play head moves with the editor's next tick.
    processor.report ([] (tavro::PlaybackStatus& s) { s.phrasePosition = 1.125; });
    editor->timerCallback();
    render();
    EXPECT_LE (nearestAcross (390.0f, y, playHeadColour), withoutPlayHead / 2);
    EXPECT_LE (distance (at ({ 386.0f, y }), rowColour), 3);
    EXPECT_LE (distance (at ({ 395.0f, y }), rowColour), 3);
}

// Panels are painted piecewise for speed; around every panel's edge, corners included, the pixels
// must be those of the plain rounded shapes drawn over the background.
TEST_P (EditorPaint, PanelEdgesAreTheRoundedShapes)
{
    render();

    for (const auto& area : panelAreas)
    {
        // The background is one colour per row: take it from the margin left of the panel.
        const auto frame = area.expanded (2.0f).transformedBy (editor->view()).getSmallestIntegerContainer();
        const int marginX = pixelOf ({ 12.0f, 0.0f }).toInt().x;
        juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (expected);
            for (int y = frame.getY(); y < frame.getBottom(); ++y)
            {
                g.setColour (image.getPixelAt (marginX, y));
                g.fillRect (frame.getX(), y, frame.getWidth(), 1);
            }
            g.addTransform (editor->view());
            g.setColour (panelColour);
            g.fillRoundedRectangle (area, 10.0f);
            g.setColour (panelOutlineColour);
            g.drawRoundedRectangle (area, 10.0f, 1.0f);
        }

        // Only the band around the edge: the panel's contents begin further inside.
        const auto inner = area.reduced (4.0f).transformedBy (editor->view());
        int worst = 0, checked = 0;
        for (int y = frame.getY(); y < frame.getBottom(); ++y)
            for (int x = frame.getX(); x < frame.getRight(); ++x)
                if (! inner.contains ((float) x, (float) y))
                {
                    worst = std::max (worst, distance (image.getPixelAt (x, y), expected.getPixelAt (x, y)));
                    ++checked;
                }

        EXPECT_GT (checked, 1000);
        EXPECT_LE (worst, 6) << "panel at y " << area.getY();
    }
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorPaint, ::testing::Values (1200, 1044, 1800),
                          [] (const auto& testCase) { return std::to_string (testCase.param); });
