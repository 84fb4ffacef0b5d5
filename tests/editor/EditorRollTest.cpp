// Piano-roll mouse editing: hit testing through the scaled and centred view at the roll's edges,
// the modifier rules of a press, and strokes.
#include "EditorHarness.h"

namespace
{
struct EditorRoll : EditorHarness
{
    // A 16-step Phrygian dominant phrase over two octaves: 14 rows, columns 66.25 units wide.
    void useSixteenSteps()
    {
        adopt (phraseWith ([] (vn::Melody& m)
                           {
                               m.length = 16;
                               for (auto& s : m.steps)
                                   s = { 7, false, false, false, false };
                           }));
    }

    // Presses at a window pixel; returns whether the press made an undo step.
    bool pressPixel (juce::Point<float> pixel)
    {
        const auto steps = editor->editing().undoHistory().size();
        strokeWindow (pixel, {}, pixel, buttonWith (0));
        return editor->editing().undoHistory().size() > steps;
    }
};

struct Hit
{
    float x, y;
    bool inside;
    int step, degree;
};

// Edges of the roll in design units: from its left and top edge up to one unit before its right
// and bottom edge is inside. Rounding to whole units decides at fractions.
constexpr auto roll = tavro::editorLayout::roll;
constexpr float left = roll.x, right = roll.right(), top = roll.y, bottom = roll.bottom();
constexpr float midX = left + 408.0f, midY = bottom - 92.0f; // step 6, degree 5
constexpr float firstColumnEnd = left + (float) roll.width / 16.0f;

const Hit edgeHits[] = {
    { left, midY, true, 0, 5 },
    { right - 1.0f, midY, true, 15, 5 },
    { midX, bottom - 1.0f, true, 6, 0 },
    { midX, top, true, 6, 13 },
    { firstColumnEnd - 0.35f, midY, true, 0, 5 },
    { firstColumnEnd + 0.35f, midY, true, 1, 5 },
    { left - 1.0f, midY, false, 0, 0 },
    { right, midY, false, 0, 0 },
    { midX, bottom, false, 0, 0 },
    { midX, top - 1.0f, false, 0, 0 },
    { left - 0.6f, midY, false, 0, 0 },
    { left - 0.4f, bottom - 0.6f, true, 0, 0 },
};

struct WindowSize
{
    int width, height;
};

struct EditorRollScales : EditorRoll, ::testing::WithParamInterface<WindowSize>
{
};
} // namespace

TEST_P (EditorRollScales, EdgesHitTheFirstAndLastCells)
{
    editor->setSize (GetParam().width, GetParam().height);
    useSixteenSteps();

    for (const auto& hit : edgeHits)
    {
        SCOPED_TRACE (juce::String (hit.x) + ", " + juce::String (hit.y));
        const auto before = editor->editing().melody();
        selectStep (8);

        const bool edited = pressPixel (pixelOf ({ hit.x, hit.y }));
        EXPECT_EQ (edited, hit.inside);
        if (! hit.inside)
        {
            EXPECT_EQ (editor->editing().melody(), before);
            EXPECT_EQ (editor->editing().selectedStep(), 8);
            continue;
        }

        EXPECT_EQ (editor->editing().selectedStep(), hit.step);
        EXPECT_EQ (editor->editing().melody().steps[(size_t) hit.step].degree, hit.degree);
        EXPECT_EQ (processor.melody(), editor->editing().melody());
        click ("UNDO");
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorRollScales,
                          ::testing::Values (WindowSize { 1200, 1040 }, WindowSize { 1080, 936 },
                                             WindowSize { 1044, 905 }, WindowSize { 1800, 1560 },
                                             WindowSize { 1500, 1040 }, WindowSize { 720, 700 }),
                          [] (const auto& testCase)
                          { return std::to_string (testCase.param.width) + "x" + std::to_string (testCase.param.height); });

TEST_F (EditorRoll, WholePixelsAtEightySevenPercentRoundToTheNearestDesignUnit)
{
    editor->setSize (1044, 905);
    useSixteenSteps();
    ASSERT_FLOAT_EQ (editor->viewScale(), 0.87f);

    // Pixel 79 lies at design x 90.8, pixel 80 at 91.95; pixel 1001 at 1150.6, pixel 1002 at 1151.7.
    EXPECT_FALSE (pressPixel ({ 79.0f, 609.0f }));
    EXPECT_TRUE (pressPixel ({ 80.0f, 609.0f }));
    EXPECT_EQ (editor->editing().selectedStep(), 0);
    EXPECT_TRUE (pressPixel ({ 1001.0f, 609.0f }));
    EXPECT_EQ (editor->editing().selectedStep(), 15);
    EXPECT_FALSE (pressPixel ({ 1002.0f, 609.0f }));
}

namespace
{
struct PressCase
{
    const char* name;
    bool startLocked;
    int keys;
    int mouseButton;
    std::string expected; // step 4 afterwards: degree, then r a s, then L when locked
};

// Step 4 starts as degree 7, a rest; the press lands on degree 5. The full table of modifier
// rules is in tests/unit/WorkingPhraseTest.cpp; these show that a press's keys and button reach it.
const PressCase pressCases[] = {
    { "PlainDraws", false, 0, juce::ModifierKeys::leftButtonModifier, "5" },
    { "RightTogglesAccent", false, 0, juce::ModifierKeys::rightButtonModifier, "7ra" },
    { "AltUnlocks", true, juce::ModifierKeys::altModifier, juce::ModifierKeys::leftButtonModifier, "7r" },
    { "LockedIgnoresCtrl", true, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::leftButtonModifier, "7rL" },
};

std::string describeStep (const vn::Melody& m, int step)
{
    return describeSteps (m, step + 1).substr (describeSteps (m, step).size() + (step > 0 ? 1 : 0))
         + (m.steps[(size_t) step].locked ? "L" : "");
}

struct EditorRollPress : EditorRoll, ::testing::WithParamInterface<PressCase>
{
};
} // namespace

TEST_P (EditorRollPress, FirstMatchingModifierRuleDecides)
{
    const auto& c = GetParam();
    editor->setSize (1080, 936);
    useSixteenSteps();
    auto start = editor->editing().melody();
    start.steps[4].rest = true;
    start.steps[4].locked = c.startLocked;
    adopt (start);

    pressRoll (cellCentre (start, 4, 5), buttonWith (c.keys, c.mouseButton));
    EXPECT_EQ (describeStep (editor->editing().melody(), 4), c.expected);
    EXPECT_EQ (editor->editing().selectedStep(), 4);
    EXPECT_EQ (processor.melody(), editor->editing().melody());

    // Every press takes exactly one undo step, even one that changes nothing.
    ASSERT_EQ (editor->editing().undoHistory().size(), 1u);
    click ("UNDO");
    EXPECT_EQ (editor->editing().melody(), start);
}

INSTANTIATE_TEST_SUITE_P (Modifiers, EditorRollPress, ::testing::ValuesIn (pressCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (EditorRoll, PlainStrokePaintsEveryStepItPassesInOneUndoStep)
{
    useSixteenSteps();
    auto start = editor->editing().melody();
    for (auto& s : start.steps)
        s.rest = true;
    start.steps[6].locked = true;
    adopt (start);

    std::vector<juce::Point<float>> path;
    for (int j = 2; j <= 9; ++j)
        path.push_back (cellCentre (start, j, 11 - j));

    std::vector<juce::Point<float>> pixels;
    for (auto point : path)
        pixels.push_back (pixelOf (point));
    strokeWindow (pixels.front(), pixels, pixels.back(), buttonWith (0));

    EXPECT_EQ (describeSteps (editor->editing().melody(), 11), "7r 7r 9 8 7 6 7r 4 3 2 7r");
    EXPECT_EQ (editor->editing().selectedStep(), 9);
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
    EXPECT_EQ (processor.melody(), editor->editing().melody());
}

TEST_F (EditorRoll, TogglesHappenOnlyOnThePress)
{
    useSixteenSteps();
    const auto start = editor->editing().melody();
    strokeRoll ({ cellCentre (start, 2, 7), cellCentre (start, 3, 1), cellCentre (start, 4, 1) },
                buttonWith (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (describeSteps (editor->editing().melody(), 5), "7 7 7r 7 7");
    EXPECT_EQ (editor->editing().undoHistory().size(), 1u);
}

TEST_F (EditorRoll, PressOutsideTheRollStartsNoStroke)
{
    useSixteenSteps();
    const auto start = editor->editing().melody();
    const auto outside = pixelOf ({ 500.0f, 540.0f });
    const auto gesture = pressWindow (outside, buttonWith (0));
    EXPECT_FALSE (editor->editing().gestureActive());
    dragWindow (gesture, pixelOf (cellCentre (start, 5, 2)));
    releaseWindow (gesture, outside, true);

    EXPECT_EQ (editor->editing().melody(), start);
    EXPECT_TRUE (editor->editing().undoHistory().empty());
}
