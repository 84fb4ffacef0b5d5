// The chain: the CHAIN switch (the "chain" host parameter), one button for each entry of the
// chain, captioned with its pattern and repeat count, and a button that adds the pattern being
// edited at the end. A click on an entry opens its menu: its pattern, its repeats, an entry
// inserted before it, its removal. While the chain plays, the playing entry is marked.
// Message thread only.
#pragma once

#include "BankButton.h"
#include "EditorPanel.h"
#include "Plugin.h"
#include "WorkingPhrase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tavro
{

class ChainPanel final : public EditorPanel
{
public:
    ChainPanel (TavroProcessor&, WorkingPhrase&, PanelHost&, juce::LookAndFeel&);
    ~ChainPanel() override;

    void show() override;
    // The poll's part: the entry that plays.
    void tick (const PlaybackStatus&);

    // An entry's menu, and what choosing one of its items does. Item ids: the patterns from
    // patternItems, the repeat counts from repeatsItems (1 to 16), then insert and remove.
    static constexpr int patternItems = 100;
    static constexpr int repeatsItems = 200;
    static constexpr int insertItem = 1;
    static constexpr int removeItem = 2;
    juce::PopupMenu menuFor (int entry) const;
    void menuItemChosen (int entry, int item);

    // "C ×2": an entry's pattern and how many times it plays.
    static juce::String entryText (const vn::ChainEntry&);

private:
    void showMenu (int entry);

    WorkingPhrase& phrase;
    PanelHost& host;
    juce::ToggleButton chainToggle { "CHAIN" };
    std::array<BankButton, vn::maxChainEntries> entries;
    juce::TextButton addButton { "+" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> chainAttachment;
};

} // namespace tavro
