// Prints the editor's layout, one rectangle a line in design units: "<name> <x> <y> <width> <height>",
// where a row of equal boxes gives "<name>.<index>". The end-to-end and measurement scripts click and
// capture through these lines instead of numbers of their own.
#include "EditorLayout.h"

#include <cstdio>

int main()
{
    for (const auto& named : tavro::editorLayout::namedBoxes)
    {
        for (int i = 0; i < named.boxes.count; ++i)
        {
            const auto b = named.boxes[i];
            if (named.isRow)
                std::printf ("%s.%d %d %d %d %d\n", named.name, i, b.x, b.y, b.width, b.height);
            else
                std::printf ("%s %d %d %d %d\n", named.name, b.x, b.y, b.width, b.height);
        }
    }
    return 0;
}
