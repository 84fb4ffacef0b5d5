// Prints the editor's layout, one rectangle a line in design units: "<name> <x> <y> <width> <height>",
// where a row of equal boxes gives "<name>.<index>". The end-to-end and measurement scripts click and
// capture through these lines instead of numbers of their own.
#include "EditorLayout.h"

#include <cstdio>

namespace
{
namespace L = editorLayout;

void print (const char* name, L::Box b) { std::printf ("%s %d %d %d %d\n", name, b.x, b.y, b.width, b.height); }

void print (const char* name, L::Row row)
{
    for (int i = 0; i < row.count; ++i)
    {
        const auto b = row[i];
        std::printf ("%s.%d %d %d %d %d\n", name, i, b.x, b.y, b.width, b.height);
    }
}
} // namespace

int main()
{
    print ("canvas", L::Box { 0, 0, L::canvasWidth, L::canvasHeight });
    print ("inputBox", L::inputBox);
    print ("sizeBox", L::sizeBox);
    print ("playButton", L::playButton);
    print ("transportState", L::transportState);
    print ("statusLine", L::statusLine);
    print ("followToggle", L::followToggle);
    print ("monitorToggle", L::monitorToggle);
    print ("toneBox", L::toneBox);
    print ("levelSlider", L::levelSlider);
    print ("startBox", L::startBox);
    print ("generateButton", L::generateButton);
    print ("variationButton", L::variationButton);
    print ("choiceLabelsTop", L::choiceLabelsTop);
    print ("choiceBoxesTop", L::choiceBoxesTop);
    print ("choiceLabelsBottom", L::choiceLabelsBottom);
    print ("choiceBoxesBottom", L::choiceBoxesBottom);
    print ("sliderLabels", L::sliderLabels);
    print ("sliders", L::sliders);
    print ("hintLine", L::hintLine);
    print ("undoButton", L::undoButton);
    print ("redoButton", L::redoButton);
    print ("roll", L::roll);
    print ("rollSection", L::rollSection);
    print ("stepInfo", L::stepInfo);
    print ("stepToggles", L::stepToggles);
    print ("seedLabel", L::seedLabel);
    print ("seedEditor", L::seedEditor);
    print ("reverseButton", L::reverseButton);
    print ("rotateButton", L::rotateButton);
    print ("degreeUpButton", L::degreeUpButton);
    print ("degreeDownButton", L::degreeDownButton);
    print ("openPhraseButton", L::openPhraseButton);
    print ("savePhraseButton", L::savePhraseButton);
    print ("saveMidiButton", L::saveMidiButton);
    print ("dragButton", L::dragButton);
    return 0;
}
