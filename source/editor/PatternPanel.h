// The pattern row: eight buttons, A to H, one a pattern of the bank. A click makes a pattern the
// one being edited (an empty one starts as a copy of the one being edited) and chooses it to play
// from the next bar line, through the "pattern" host parameter, as an automation gesture. Each
// button's menu copies, pastes and clears. The buttons show which patterns are empty, which is
// edited, which plays (or plays first when started) and which waits for the bar line.
// Message thread only.
#pragma once

#include "BankButton.h"
#include "EditorPanel.h"
#include "Plugin.h"
#include "WorkingPhrase.h"

#include <array>

namespace tavro
{

class PatternPanel final : public EditorPanel
{
public:
    PatternPanel (TavroProcessor&, WorkingPhrase&, PanelHost&, juce::LookAndFeel&);

    void show() override;
    // The poll's part: which pattern plays and which waits.
    void tick (const PlaybackStatus&);

    // A button's menu, and what choosing one of its items does. The menu opens on a right-click.
    enum MenuItem
    {
        copyItem = 1,
        pasteItem,
        clearItem
    };
    juce::PopupMenu menuFor (int pattern) const;
    void menuItemChosen (int pattern, int item);

private:
    void patternClicked (int pattern);
    void choosePatternToPlay (int pattern);

    TavroProcessor& processor;
    WorkingPhrase& phrase;
    PanelHost& host;
    std::array<BankButton, vn::patternCount> buttons;
};

} // namespace tavro
