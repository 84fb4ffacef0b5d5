// The editor painted into an image: pixels where the roll geometry puts notes, accents, rests,
// the selected step and the play head, at 100 % and at a non-integer scale.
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
        if (IsSkipped())
            return;
        editor->setSize (GetParam(), GetParam() * 1040 / 1200);
        adopt (paintedPhrase());
        editor->selectedStep = 3;
        editor->sync();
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
} // namespace

TEST_P (EditorPaint, NotesAccentsAndRestsSitInTheirCells)
{
    render();
    EXPECT_LE (distance (at (cellCentre (phrase, 0, 3).translated (-10.0f, 0.0f)), noteColour), 3);
    EXPECT_LE (distance (at (cellCentre (phrase, 1, 5).translated (-10.0f, 0.0f)), accentedColour), 3);

    // A rest is an outline at its degree: its left edge is drawn, its inside shows the row.
    const auto rest = cellCentre (phrase, 2, 2);
    const float restLeft = 92.0f + 2.0f * 66.25f + 2.0f;
    EXPECT_LE (nearestAcross (restLeft - 0.5f, rest.y, restColour), distance (rowColour, restColour) / 2);
    EXPECT_LE (distance (at (rest.translated (-10.0f, 0.0f)), rowColour), 3);

    // The same cell of a step without a note is plain row.
    EXPECT_LE (distance (at (cellCentre (phrase, 6, 3)), rowColour), 3);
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
    const float y = cellCentre (phrase, 4, 4).y;
    render();
    const int withoutPlayHead = nearestAcross (390.0f, y, playHeadColour);
    EXPECT_GT (withoutPlayHead, 300);

    processor.phrasePosition.store (1.125);
    render();
    EXPECT_LE (nearestAcross (390.0f, y, playHeadColour), withoutPlayHead / 2);
    EXPECT_LE (distance (at ({ 386.0f, y }), rowColour), 3);
    EXPECT_LE (distance (at ({ 395.0f, y }), rowColour), 3);
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorPaint, ::testing::Values (1200, 1044),
                          [] (const auto& testCase) { return std::to_string (testCase.param); });
