/*
 * Shows the bank's chain as a row of entry buttons and an add button, and turns clicks into chain
 * edits on the working phrase. show rewrites the buttons from the working bank, and tick marks the
 * entry that the playback status names. An entry's click or pop-up click opens a menu whose choice
 * reaches menuItemChosen. Each edit the working phrase accepts is reported through the host's
 * committed().
 */
#include "ChainPanel.h"

namespace tavro
{

ChainPanel::ChainPanel (TavroProcessor& processor, WorkingPhrase& workingPhrase, PanelHost& window, juce::LookAndFeel& look)
    : EditorPanel ("Chain", look), phrase (workingPhrase), host (window)
{
    // In the panel before they are styled: some controls take colours from the look then.
    place ("chainToggle", { &chainToggle });
    // Sixteen buttons are listed by hand, but the loops set up vn::maxChainEntries of them, so the
    // two counts must agree.
    place ("chainEntries", { &entries[0], &entries[1], &entries[2], &entries[3], &entries[4], &entries[5], &entries[6],
                             &entries[7], &entries[8], &entries[9], &entries[10], &entries[11], &entries[12], &entries[13],
                             &entries[14], &entries[15] });
    place ("chainAddButton", { &addButton });

    chainToggle.setName ("CHAIN");
    chainToggle.setTooltip ("Play the chain instead of one pattern, looped, at the place the DAW position gives. "
                            "SAVE MIDI and DRAG MIDI then export the whole chain.");
    // Binds the toggle to the processor's chain parameter, so a click changes the parameter and a
    // parameter change moves the toggle.
    chainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.state, parameters::chain.id, chainToggle);

    for (int entry = 0; entry < vn::maxChainEntries; ++entry)
    {
        auto& button = entries[(size_t) entry];
        button.setName ("Chain entry " + juce::String (entry + 1));
        button.setTooltip ("A pattern of the chain and how many times it plays. Click to change it, insert an "
                           "entry before it or remove it.");
        // A click and a pop-up click open the same menu; the index is captured by value.
        button.onClick = [this, entry] { showMenu (entry); };
        button.onMenu = [this, entry] { showMenu (entry); };
    }

    addButton.setName ("Add chain entry");
    addButton.setWantsKeyboardFocus (true);
    addButton.setTooltip ("Add the pattern you are editing to the end of the chain. The chain holds up to 16 entries.");
    addButton.onClick = [this]
    {
        // appendChainEntry refuses on a full chain, so committed() runs only on a real change.
        if (phrase.appendChainEntry (phrase.bank().selected))
            host.committed();
    };
}

ChainPanel::~ChainPanel() = default;

juce::String ChainPanel::entryText (const vn::ChainEntry& entry)
{
    // The pattern's name, a separator given as UTF-8 bytes, and the repeat count.
    return juce::String (vn::patternNames[(size_t) entry.pattern]) + " " + juce::String::fromUTF8 ("\xc3\x97")
         + juce::String (entry.repeats);
}

void ChainPanel::show()
{
    const auto& bank = phrase.bank();
    for (int entry = 0; entry < vn::maxChainEntries; ++entry)
    {
        auto& button = entries[(size_t) entry];
        const bool inUse = entry < bank.chainLength;
        // Hidden buttons keep their old text, which is rewritten before they show again.
        if (inUse)
            button.setButtonText (entryText (bank.chain[(size_t) entry]));
        button.setVisible (inUse);
    }
    // Disabled on a full chain, matching the refusal in insertChainEntry.
    addButton.setEnabled (bank.chainLength < vn::maxChainEntries);
}

void ChainPanel::tick (const PlaybackStatus& status)
{
    // Every button is set each tick, so only the entry the status names carries the playing mark,
    // and a value outside the buttons marks none.
    for (int entry = 0; entry < vn::maxChainEntries; ++entry)
        entries[(size_t) entry].setMark (entry == status.chainEntry ? BankButton::Mark::playing : BankButton::Mark::none);
}

juce::PopupMenu ChainPanel::menuFor (int entry) const
{
    const auto& bank = phrase.bank();
    const auto& current = bank.chain[(size_t) entry];

    // Pattern and repeat ids are offset by patternItems and repeatsItems so one result can tell
    // them apart; empty patterns are listed but disabled, and the current choice is ticked.
    juce::PopupMenu patterns, repeats;
    for (int pattern = 0; pattern < vn::patternCount; ++pattern)
        patterns.addItem (patternItems + pattern, vn::patternNames[(size_t) pattern], bank.isFilled (pattern),
                          pattern == current.pattern);
    for (int count = 1; count <= vn::maxChainRepeats; ++count)
        repeats.addItem (repeatsItems + count, juce::String::fromUTF8 ("\xc3\x97") + juce::String (count), true,
                         count == current.repeats);

    juce::PopupMenu menu;
    menu.addSubMenu ("Pattern", patterns);
    menu.addSubMenu ("Repeats", repeats);
    menu.addItem (insertItem, "Insert before", bank.chainLength < vn::maxChainEntries);
    menu.addItem (removeItem, "Remove");
    return menu;
}

void ChainPanel::menuItemChosen (int entry, int item)
{
    bool changed = false;
    // Pattern ids start at patternItems + 0 but repeat ids at repeatsItems + 1, hence >= in one
    // test and > in the other; insert re-checks entry against the current length, as the chain may
    // have changed while the menu was open.
    if (item >= patternItems && item < patternItems + vn::patternCount)
        changed = phrase.setChainEntryPattern (entry, item - patternItems);
    else if (item > repeatsItems && item <= repeatsItems + vn::maxChainRepeats)
        changed = phrase.setChainEntryRepeats (entry, item - repeatsItems);
    else if (item == insertItem && entry < phrase.bank().chainLength)
        // A copy of the entry's pattern, to change from there.
        changed = phrase.insertChainEntry (entry, phrase.bank().chain[(size_t) entry].pattern);
    else if (item == removeItem)
        changed = phrase.removeChainEntry (entry);

    if (changed)
        host.committed();
}

void ChainPanel::showMenu (int entry)
{
    // The menu is asynchronous: the SafePointer leaves a panel deleted while it is open untouched,
    // and the commands re-check the entry themselves.
    menuFor (entry).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (entries[(size_t) entry]),
                                   [panel = juce::Component::SafePointer<ChainPanel> (this), entry] (int item)
                                   {
                                       if (panel != nullptr)
                                           panel->menuItemChosen (entry, item);
                                   });
}

} // namespace tavro
