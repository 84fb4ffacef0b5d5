// Where everything sits on the editor's design canvas (1200 x 1040 units, origin top left): the
// bounds of every control, the panels, the piano roll and the boxes of the painted texts, and the
// table of the named boxes. The editor, its tests, the layout printer and the end-to-end scripts
// (through the printer) all take their positions from here, so moving a control means changing
// one line.
//
// Plain C++ without the framework, so that the printer builds in a second. Constant data; any thread.
#pragma once

namespace tavro
{

namespace editorLayout
{

struct Box
{
    int x, y, width, height;

    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
};

// Equal boxes side by side, `pitch` units apart from left to right.
struct Row
{
    Box first;
    int pitch;
    int count;

    constexpr Box operator[] (int i) const { return { first.x + pitch * i, first.y, first.width, first.height }; }
};

inline constexpr int canvasWidth = 1200;
inline constexpr int canvasHeight = 1040;

// Header and transport panel.
inline constexpr Box inputBox { 816, 34, 172, 30 };
inline constexpr Box sizeBox { 1004, 34, 172, 30 };
inline constexpr Box playButton { 40, 100, 172, 60 };
inline constexpr Box transportState { 232, 96, 526, 32 };
inline constexpr Box statusLine { 232, 134, 526, 26 };
inline constexpr Box followToggle { 784, 92, 174, 30 };
inline constexpr Box monitorToggle { 968, 92, 192, 30 };
inline constexpr Box toneBox { 784, 142, 174, 30 };
inline constexpr Box levelSlider { 968, 142, 192, 30 };

// Compose panel: the starting point and two rows of four choice settings, each a caption above
// its box.
inline constexpr Box startBox { 532, 204, 328, 34 };
inline constexpr Box generateButton { 876, 204, 140, 34 };
inline constexpr Box variationButton { 1028, 204, 128, 34 };
inline constexpr Row choiceLabelsTop { { 40, 242, 264, 18 }, 280, 4 };
inline constexpr Row choiceBoxesTop { { 40, 262, 264, 30 }, 280, 4 };
inline constexpr Row choiceLabelsBottom { { 40, 304, 264, 18 }, 280, 4 };
inline constexpr Row choiceBoxesBottom { { 40, 324, 264, 30 }, 280, 4 };

// Groove panel: six sliders under their captions.
inline constexpr Row sliderLabels { { 40, 424, 176, 20 }, 187, 6 };
inline constexpr Row sliders { { 40, 446, 176, 28 }, 187, 6 };

// Edit panel: the hint and history above the piano roll, the selected step below it.
inline constexpr Box hintLine { 246, 508, 714, 28 };
inline constexpr Box undoButton { 978, 508, 82, 30 };
inline constexpr Box redoButton { 1072, 508, 82, 30 };
inline constexpr Box roll { 92, 562, 1060, 230 };
inline constexpr Box stepInfo { 40, 810, 606, 28 };
inline constexpr Row stepToggles { { 704, 810, 104, 28 }, 112, 4 };

// The edit panel's last row: the seed and the transforms.
inline constexpr Box seedLabel { 40, 846, 52, 30 };
inline constexpr Box seedEditor { 96, 846, 108, 30 };
inline constexpr Box reverseButton { 232, 846, 118, 30 };
inline constexpr Box rotateButton { 362, 846, 110, 30 };
inline constexpr Box degreeUpButton { 484, 846, 132, 30 };
inline constexpr Box degreeDownButton { 628, 846, 132, 30 };

// Save-and-export panel, below its heading: the phrase's buttons, the bank's, then the MIDI
// exports.
inline constexpr Box openPhraseButton { 40, 934, 144, 36 };
inline constexpr Box savePhraseButton { 196, 934, 144, 36 };
inline constexpr Box openBankButton { 352, 934, 128, 36 };
inline constexpr Box saveBankButton { 492, 934, 128, 36 };
inline constexpr Box saveMidiButton { 632, 934, 148, 36 };
inline constexpr Box dragButton { 792, 934, 164, 36 };

// Patterns and chain, on the background below the export panel: the eight pattern buttons, the
// CHAIN switch, the chain's sixteen entries (only those in use are shown) and the button that
// adds one.
inline constexpr Row patternButtons { { 40, 986, 36, 30 }, 40, 8 };
inline constexpr Box chainToggle { 372, 986, 92, 30 };
inline constexpr Row chainEntries { { 476, 986, 38, 30 }, 41, 16 };
inline constexpr Box chainAddButton { 1140, 986, 36, 30 };

// Painted: the five panels, top to bottom (transport, compose, groove, edit, save and export),
// and the box of each panel's heading.
inline constexpr Box panels[] { { 24, 80, 1152, 104 }, { 24, 196, 1152, 172 }, { 24, 384, 1152, 104 },
                                { 24, 496, 1152, 390 }, { 24, 894, 1152, 84 } };
constexpr Box headingOf (Box panel) { return { 40, panel.y + 10, 460, 26 }; }

// Painted texts of the header, the panels and the footer.
inline constexpr Box productName { 24, 18, 184, 44 };
inline constexpr Box makerName { 212, 22, 270, 22 };
inline constexpr Box tagline { 212, 46, 370, 22 };
inline constexpr Box inputCaption { 816, 12, 172, 18 };
inline constexpr Box sizeCaption { 1004, 12, 172, 18 };
inline constexpr Box startCaption { 418, 210, 110, 22 };
inline constexpr Box toneCaption { 788, 124, 174, 16 };
inline constexpr Box volumeCaption { 972, 124, 180, 16 };
inline constexpr Box lockHint { 788, 848, 368, 26 };
inline constexpr Box dragHint { 630, 904, 326, 26 };
inline constexpr Box versionLine { 40, 1018, 900, 20 };

// Around the roll: the note names left of its rows, and the beat and bar numbers in the strip
// above it, each starting at its step's column.
inline constexpr int rowNamesX = 24;
inline constexpr int rowNamesWidth = 46;
inline constexpr int beatLabelsY = 545;
inline constexpr int beatLabelsHeight = 16;
inline constexpr int barLabelWidth = 66;
inline constexpr int beatLabelWidth = 30;

// Everything the working phrase and the selected step change on the canvas: the note names,
// the beat labels and the roll.
inline constexpr Box rollSection { rowNamesX, beatLabelsY, roll.right() - rowNamesX, roll.bottom() - beatLabelsY };

// A box under its name, or a row of equal boxes, named "<name>.<index>" one by one.
struct NamedBoxes
{
    const char* name;
    Row boxes;
    bool isRow;

    constexpr NamedBoxes (const char* boxName, Box box) : name (boxName), boxes { box, 0, 1 }, isRow (false) {}
    constexpr NamedBoxes (const char* rowName, Row row) : name (rowName), boxes (row), isRow (true) {}
};

// The boxes the scripts find by name through the layout printer, in its order: the canvas, every
// control's box, at which the editor and its panels place their controls by these names, and
// the roll. A new control's box is added here, and nowhere else.
inline constexpr NamedBoxes namedBoxes[] {
    { "canvas", Box { 0, 0, canvasWidth, canvasHeight } },
    { "inputBox", inputBox },
    { "sizeBox", sizeBox },
    { "playButton", playButton },
    { "transportState", transportState },
    { "statusLine", statusLine },
    { "followToggle", followToggle },
    { "monitorToggle", monitorToggle },
    { "toneBox", toneBox },
    { "levelSlider", levelSlider },
    { "startBox", startBox },
    { "generateButton", generateButton },
    { "variationButton", variationButton },
    { "choiceLabelsTop", choiceLabelsTop },
    { "choiceBoxesTop", choiceBoxesTop },
    { "choiceLabelsBottom", choiceLabelsBottom },
    { "choiceBoxesBottom", choiceBoxesBottom },
    { "sliderLabels", sliderLabels },
    { "sliders", sliders },
    { "hintLine", hintLine },
    { "undoButton", undoButton },
    { "redoButton", redoButton },
    { "roll", roll },
    { "rollSection", rollSection },
    { "stepInfo", stepInfo },
    { "stepToggles", stepToggles },
    { "seedLabel", seedLabel },
    { "seedEditor", seedEditor },
    { "reverseButton", reverseButton },
    { "rotateButton", rotateButton },
    { "degreeUpButton", degreeUpButton },
    { "degreeDownButton", degreeDownButton },
    { "openPhraseButton", openPhraseButton },
    { "savePhraseButton", savePhraseButton },
    { "openBankButton", openBankButton },
    { "saveBankButton", saveBankButton },
    { "saveMidiButton", saveMidiButton },
    { "dragButton", dragButton },
    { "patternButtons", patternButtons },
    { "chainToggle", chainToggle },
    { "chainEntries", chainEntries },
    { "chainAddButton", chainAddButton },
};

} // namespace editorLayout

} // namespace tavro
