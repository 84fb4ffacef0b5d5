// The editor's sans-serif typeface: the same glyph outlines, advances, ascent and kerning as the
// framework's FreeType typeface of the same font file and face, so text looks the same to the
// pixel, but without its cost. The framework's typeface, for every character it loads, asks
// FreeType for the kerning of that character with every character of the font (thousands for the
// usual system sans-serif), and the editor's first paint loads about seventy characters in two
// faces: almost half of the editor's first opening. This one looks up kerning only among the
// characters it has loaded, which is all that laying out a text needs once the text's own
// characters are loaded first.
//
// Message thread only, as the framework's typefaces.
#pragma once

#include "FrameworkVersion.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tavro
{

class EditorTypeface final : public juce::CustomTypeface
{
public:
    // A scalable face of a font file, by the names FreeType gives it.
    struct KnownFace
    {
        juce::File file;
        int index;
        juce::String family, style;
        bool monospaced;
    };

    // Every scalable face of the font files in the folders and their subfolders, read and ordered
    // as the framework reads and orders its fonts at start-up.
    static std::vector<KnownFace> facesIn (const juce::StringArray& folders);

    // The folders the framework reads its fonts from on this system.
    static juce::StringArray frameworkFontDirectories();

    // The typeface for a font of the default sans-serif family, plain or bold, read from the font
    // file and face among `faces` that the framework chooses for it, with the family and style
    // names it gives; nullptr when there is none or it cannot be read, and for any other font.
    static juce::Typeface::Ptr create (const juce::Font& font, const std::vector<KnownFace>& faces);

    // A font of the default sans-serif family, plain or bold, at any height, drawn with this
    // typeface, shared by every editor of the process; any other font, or any font when the
    // typeface cannot be made, is returned as it is.
    static juce::Font forEditor (const juce::Font& font);

    ~EditorTypeface() override;

    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets) override;
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    using Library = std::shared_ptr<FT_LibraryRec_>;
    using Face = std::unique_ptr<FT_FaceRec_, void (*) (FT_FaceRec_*)>;

    EditorTypeface (const juce::String& family, const juce::String& styleName, Library, Face);

    void loadCharactersOf (const juce::String& text);
    void addKerningWithLoadedCharacters (juce::juce_wchar character, unsigned int glyphIndex);
    float kerningBetween (unsigned int leftGlyph, unsigned int rightGlyph) const;

    // The face borrows the library: declared first, so that it goes last.
    Library library;
    Face face;
    float unitsPerHeight;
    std::map<juce::juce_wchar, unsigned int> loadedCharacters; // with their glyph indices

    JUCE_DECLARE_NON_COPYABLE (EditorTypeface)
};

} // namespace tavro
