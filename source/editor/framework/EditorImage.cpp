#include "EditorImage.h"

namespace tavro
{

void EditorImage::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.component().getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (juce::Image::RGB, juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()), false);
        validArea.clear();
    }

    if (! validArea.containsRectangle (bounds))
        renderInvalidAreas (scale);
    validArea = bounds;

    copyToWindow (g, bounds, imageBounds);
    owner.paintOverImage (g);
}

void EditorImage::copyToWindow (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Rectangle<int> imageBounds) const
{
    const juce::Graphics::ScopedSaveState state (g);
    // An image is drawn with the opacity of the current colour only: fully opaque, as the
    // framework's buffered image of an opaque component.
    g.setColour (juce::Colours::black);

    // The renderer prepares a drawn image's whole area, whatever the clip: for a window-sized
    // image that is most of the cost of copying a thin strip. Where image and window pixels are
    // the same, only the part under the clip is drawn (the same pixels).
    if (imageBounds == bounds)
    {
        const auto area = g.getClipBounds().getIntersection (bounds);
        if (! area.isEmpty())
            g.drawImageAt (image.getClippedImage (area), area.getX(), area.getY());
        return;
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                                 (float) bounds.getHeight() / (float) imageBounds.getHeight()));
}

void EditorImage::renderInvalidAreas (float scale)
{
    juce::Graphics imageGraphics (image);
    auto& context = imageGraphics.getInternalContext();
    context.addTransform (juce::AffineTransform::scale (scale));
    for (const auto& valid : validArea)
        context.excludeClipRectangle (valid);

    owner.paintIntoImage (imageGraphics);
}

bool EditorImage::invalidateAll()
{
    if (! keepingImage)
        validArea.clear();
    return true;
}

bool EditorImage::invalidate (const juce::Rectangle<int>& area)
{
    if (! keepingImage)
        validArea.subtract (area);
    return true;
}

} // namespace tavro
