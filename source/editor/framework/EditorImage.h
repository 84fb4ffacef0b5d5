// The editor's window image: everything the editor and its controls paint, kept in an image of
// the window's pixel size and copied to the window, with the play head drawn over the copy on
// every paint instead of into the image. Moving the play head then only copies the image's pixels
// back where the line was and draws it where it is, without painting any of the roll again.
//
// Message thread only, like the component that owns it.
#pragma once

#include "FrameworkVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavro
{

class EditorImage final : public juce::CachedComponentImage
{
public:
    // What the image asks of the editor it holds.
    struct Owner
    {
        virtual ~Owner() = default;
        virtual juce::Component& component() = 0;
        // Paints the editor and its controls into the image, without the play head.
        virtual void paintIntoImage (juce::Graphics&) = 0;
        // Draws the play head over the copied image.
        virtual void paintOverImage (juce::Graphics&) = 0;
    };

    explicit EditorImage (Owner& imageOwner) : owner (imageOwner) {}

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override { image = {}; }

    // Repaint requests made inside this call only show the image again: what they cover has not
    // changed in it (the play head's old and new place).
    template <typename Requests>
    void repaintKeepingImage (Requests requests)
    {
        const juce::ScopedValueSetter<bool> keep (keepingImage, true);
        requests();
    }

private:
    void renderInvalidAreas (float scale);
    void copyToWindow (juce::Graphics&, juce::Rectangle<int> bounds, juce::Rectangle<int> imageBounds) const;

    Owner& owner;
    juce::Image image;
    juce::RectangleList<int> validArea; // in the component's coordinates
    bool keepingImage = false;
};

} // namespace tavro
