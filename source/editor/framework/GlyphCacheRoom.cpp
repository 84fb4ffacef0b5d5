#include "GlyphCacheRoom.h"
#include "EditorTypeface.h"

#include <vector>

namespace tavro
{

namespace
{
// Lives exactly as long as the framework's glyph cache: both go when the framework shuts down.
struct GlyphCacheGrown : juce::DeletedAtShutdown
{
    ~GlyphCacheGrown() override { marker = nullptr; }
    static inline GlyphCacheGrown* marker = nullptr;
};
} // namespace

// Text is drawn through the software renderer's glyph cache, one per process. It starts with 120
// rendered glyphs and grows by 32 only when more than a third of the lookups in a window of 16
// lookups per entry miss, or when a lookup misses while every entry is held outside the cache. A
// full repaint of this editor looks up about 250 distinct glyphs (a dozen font sizes at the
// window's scale) and misses just under a third of the time, so the cache would stay at 120 and
// render most of the editor's glyphs again on every repaint, a tenth of the paint. Holding on to
// entries while missing on purpose (spaces, which render to nothing, at font heights nothing else
// uses) grows it to 344, which holds them all, in one lookup per entry: about a millisecond,
// where missing through seven windows of lookups took a fifth of the first opening.
//
// Only once for each cache: every further round would grow it again. The cache is deleted when
// the framework shuts down (a host closing the last instance of the plug-in), and so is the
// marker, so that a later editor grows the new cache.
void makeRoomForEditorGlyphs()
{
    if (GlyphCacheGrown::marker != nullptr)
        return;

    constexpr int targetSize = 344;
    auto& cache = juce::RenderingHelpers::SoftwareRendererSavedState::GlyphCacheType::getInstance();
    std::vector<decltype (cache.findOrCreateGlyph (juce::Font(), 0))> held;
    held.reserve (targetSize);
    for (int i = 0; i < targetSize; ++i)
        held.push_back (cache.findOrCreateGlyph (EditorTypeface::forEditor (juce::Font (500.0f + 0.01f * (float) i)), ' '));

    GlyphCacheGrown::marker = new GlyphCacheGrown();
}

} // namespace tavro
