#include "EditorTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tavro
{

namespace
{
// The framework's own choice of flags: the font's design units, its outlines untouched.
constexpr FT_Int32 outlineLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;

const char* const fontsConfFiles[] { "/etc/fonts/fonts.conf", "/usr/share/fonts/fonts.conf",
                                     "/usr/local/etc/fonts/fonts.conf", "/usr/share/defaults/fonts/fonts.conf" };

juce::String folderOfFontsConfDir (const juce::XmlElement& dir)
{
    const auto path = dir.getAllSubText().trim();
    if (path.isEmpty() || dir.getStringAttribute ("prefix") != "xdg")
        return path;

    auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (dataHome.trimStart().isEmpty())
        dataHome = "~/.local/share";
    return juce::File (dataHome).getChildFile (path).getFullPathName();
}

juce::StringArray foldersOfFirstFontsConf()
{
    juce::StringArray folders;
    for (const auto* path : fontsConfFiles)
    {
        if (const auto conf = juce::parseXML (juce::File (path)))
        {
            for (const auto* dir : conf->getChildWithTagNameIterator ("dir"))
                if (const auto folder = folderOfFontsConfDir (*dir); folder.isNotEmpty())
                    folders.add (folder);
            break;
        }
    }
    return folders;
}

FT_Library newLibrary()
{
    FT_Library library = nullptr;
    return FT_Init_FreeType (&library) == 0 ? library : nullptr;
}

void doneFace (FT_FaceRec_* face) { FT_Done_Face (face); }

using OwnedFace = std::unique_ptr<FT_FaceRec_, void (*) (FT_FaceRec_*)>;

OwnedFace openFace (FT_Library library, const juce::File& file, int index)
{
    FT_Face face = nullptr;
    if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), index, &face) != 0)
        face = nullptr;
    return { face, doneFace };
}

bool isScalable (FT_Face face) { return (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0; }

float ascentOf (FT_Face face) { return (float) face->ascender / (float) (face->ascender - face->descender); }

// Unicode where the font has it, else its first character map, as the framework does.
void selectCharacterMap (FT_Face face)
{
    if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap (face, face->charmaps[0]);
}

// One contour of a glyph in TrueType or PostScript form, appended to a path in units of the
// font's height, y upwards turned downwards. Conic control points in a row imply an on-curve
// point halfway between them; a contour may start on a control point, and then starts halfway
// to the last point, or on it when that is on the curve. Cubic control points come in pairs
// followed by an on-curve point; anything else makes the glyph unusable, as for the framework.
class ContourWalk
{
public:
    ContourWalk (const FT_Outline& o, int firstPoint, int lastPoint, float unitScale)
        : outline (o), first (firstPoint), last (lastPoint), scale (unitScale)
    {
    }

    bool appendTo (juce::Path& path) const
    {
        path.startNewSubPath (startPoint());

        for (int i = first; i <= last; ++i)
        {
            switch (tag (i))
            {
                case FT_CURVE_TAG_ON:
                    if (i != first)
                        path.lineTo (at (i));
                    break;

                case FT_CURVE_TAG_CONIC:
                    i = appendConic (path, i);
                    break;

                case FT_CURVE_TAG_CUBIC:
                    if (! cubicIsComplete (i))
                        return false;
                    path.cubicTo (at (i), at (i + 1), at (wrapped (i + 2)));
                    i += 2;
                    break;

                default:
                    break;
            }
        }

        path.closeSubPath();
        return true;
    }

private:
    const FT_Outline& outline;
    const int first, last;
    const float scale;

    juce::Point<float> at (int i) const
    {
        return { scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y };
    }

    int tag (int i) const { return FT_CURVE_TAG (outline.tags[i]); }
    int wrapped (int i) const { return i > last ? first + (i - last - 1) : i; }
    static juce::Point<float> halfway (juce::Point<float> a, juce::Point<float> b) { return (a + b) * 0.5f; }

    juce::Point<float> startPoint() const
    {
        if (tag (first) != FT_CURVE_TAG_CONIC)
            return at (first);
        return tag (last) == FT_CURVE_TAG_ON ? at (last) : halfway (at (first), at (last));
    }

    // Returns the index of the last point used: the following on-curve point is used up.
    int appendConic (juce::Path& path, int i) const
    {
        const auto control = at (i);
        const auto next = wrapped (i + 1);
        if (tag (next) == FT_CURVE_TAG_CONIC)
        {
            path.quadraticTo (control, halfway (control, at (next)));
            return i;
        }
        path.quadraticTo (control, at (next));
        return i + 1;
    }

    bool cubicIsComplete (int i) const
    {
        return i < last && tag (i + 1) == FT_CURVE_TAG_CUBIC && tag (wrapped (i + 2)) == FT_CURVE_TAG_ON;
    }
};

bool outlineToPath (const FT_Outline& outline, float unitScale, juce::Path& path)
{
    for (int contour = 0, firstPoint = 0; contour < outline.n_contours; ++contour)
    {
        const int lastPoint = outline.contours[contour];
        if (! ContourWalk (outline, firstPoint, lastPoint, unitScale).appendTo (path))
            return false;
        firstPoint = lastPoint + 1;
    }
    return true;
}

using KnownFace = EditorTypeface::KnownFace;

bool isSansSerifFamily (const juce::String& family)
{
    for (const auto* word : { "Sans", "Verdana", "Arial", "Ubuntu" })
        if (family.containsIgnoreCase (word))
            return true;
    return false;
}

int styleRank (const juce::String& style)
{
    if (style == "Regular")
        return 0;
    if (style == "Roman")
        return 1;
    if (style == "Book")
        return 2;
    if (style.containsIgnoreCase ("Bold"))
        return 3;
    return style.containsIgnoreCase ("Italic") ? 4 : 5;
}

// The framework's order of its fonts: by family, the regular style of each family first, then
// the bold and the italic ones; the first of several faces of one family and style wins.
void sortAsTheFramework (std::vector<KnownFace>& faces)
{
    const auto key = [] (const KnownFace& f)
    { return std::make_tuple (f.family, styleRank (f.style), f.style, isSansSerifFamily (f.family), f.monospaced, f.index, f.file); };
    std::sort (faces.begin(), faces.end(), [&] (const KnownFace& a, const KnownFace& b) { return key (a) < key (b); });
}

std::vector<KnownFace> facesIn (FT_Library library, const juce::StringArray& folders)
{
    std::vector<KnownFace> faces;
    for (const auto& folder : folders)
    {
        const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
        for (const auto& entry : juce::RangedDirectoryIterator (root, true))
        {
            const auto file = entry.getFile();
            if (! file.hasFileExtension ("ttf;pfb;pcf;otf"))
                continue;

            int faceCount = 1;
            for (int index = 0; index < faceCount; ++index)
            {
                const auto face = openFace (library, file, index);
                if (face == nullptr)
                    continue;
                if (index == 0)
                    faceCount = (int) face->num_faces;
                if (isScalable (face.get()))
                    faces.push_back ({ file, index, face->family_name, face->style_name,
                                       (face->face_flags & FT_FACE_FLAG_FIXED_WIDTH) != 0 });
            }
        }
    }
    sortAsTheFramework (faces);
    return faces;
}

// The framework's sans-serif family: the first of its preferred families that is there, else
// the first family whose name starts with or contains one of them, else the first sans-serif
// family of all.
juce::String defaultSansSerifFamily (const std::vector<KnownFace>& faces)
{
    juce::StringArray families;
    for (const auto& face : faces)
        if (isSansSerifFamily (face.family))
            families.addIfNotAlreadyThere (face.family);

    const char* const preferred[] { "Verdana", "Bitstream Vera Sans", "Luxi Sans", "Liberation Sans", "DejaVu Sans", "Sans" };
    for (const auto* name : preferred)
        if (families.contains (name, true))
            return name;

    using Match = bool (juce::String::*) (juce::StringRef) const noexcept;
    for (const Match match : { Match (&juce::String::startsWithIgnoreCase), Match (&juce::String::containsIgnoreCase) })
        for (const auto* name : preferred)
            for (const auto& family : families)
                if ((family.*match) (name))
                    return family;

    return families[0];
}

// The requested style where the family has it, else the family's first style.
juce::String availableStyle (const std::vector<KnownFace>& faces, const juce::String& family, const juce::String& style)
{
    juce::StringArray styles;
    for (const auto& face : faces)
        if (face.family == family)
            styles.addIfNotAlreadyThere (face.style);
    return styles.contains (style) ? style : styles[0];
}

const KnownFace* firstFaceOf (const std::vector<KnownFace>& faces, const juce::String& family, const juce::String& style)
{
    for (const auto& face : faces)
        if (face.family == family && (style.isEmpty() || face.style.equalsIgnoreCase (style)))
            return &face;
    return nullptr;
}

// The face of the family in that style, else in its regular style, else in any.
const KnownFace* faceOf (const std::vector<KnownFace>& faces, const juce::String& family, const juce::String& style)
{
    for (const auto& candidate : { style, juce::String ("Regular"), juce::String() })
        if (const auto* face = firstFaceOf (faces, family, candidate))
            return face;
    return nullptr;
}

bool isEditorSansSerif (const juce::Font& font)
{
    return font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName()
        && (font.getStyleFlags() & ~juce::Font::bold) == juce::Font::plain
        && font.getHorizontalScale() == 1.0f && font.getExtraKerningFactor() == 0.0f;
}

std::vector<KnownFace> systemFaces() { return EditorTypeface::facesIn (EditorTypeface::frameworkFontDirectories()); }

// The editor typefaces of the process, made the first time each style is asked for, deleted
// when the framework shuts down. A style whose typeface cannot be made is remembered as such.
// The system's fonts are read once, when the first typeface is made.
//
// Message thread only.
class SharedEditorTypefaces : private juce::DeletedAtShutdown
{
public:
    ~SharedEditorTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr forStyle (const juce::Font& font)
    {
        const auto style = font.getTypefaceStyle();
        if (const auto made = typefaces.find (style); made != typefaces.end())
            return made->second;
        if (! faces)
            faces = systemFaces();
        return typefaces[style] = EditorTypeface::create (font, *faces);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SharedEditorTypefaces)

private:
    std::map<juce::String, juce::Typeface::Ptr> typefaces;
    std::optional<std::vector<KnownFace>> faces;
};

JUCE_IMPLEMENT_SINGLETON (SharedEditorTypefaces)
} // namespace

juce::StringArray EditorTypeface::frameworkFontDirectories()
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {}), ";,", "");
    folders.removeEmptyStrings (true);

    if (folders.isEmpty())
        folders = foldersOfFirstFontsConf();
    if (folders.isEmpty())
        folders.add ("/usr/X11R6/lib/X11/fonts");

    folders.removeDuplicates (false);
    return folders;
}

std::vector<EditorTypeface::KnownFace> EditorTypeface::facesIn (const juce::StringArray& folders)
{
    const Library library (newLibrary(), FT_Done_FreeType);
    return library != nullptr ? tavro::facesIn (library.get(), folders) : std::vector<KnownFace>();
}

juce::Typeface::Ptr EditorTypeface::create (const juce::Font& font, const std::vector<KnownFace>& faces)
{
    if (! isEditorSansSerif (font))
        return nullptr;

    // Resolved as the framework resolves the default sans-serif, from the same fonts, rather than
    // by asking it: its typeface would have it read every font file once more.
    const auto family = defaultSansSerifFamily (faces);
    const auto style = availableStyle (faces, family, font.getTypefaceStyle());
    const auto* known = faceOf (faces, family, style);
    Library library (newLibrary(), FT_Done_FreeType);
    if (known == nullptr || library == nullptr)
        return nullptr;

    auto face = openFace (library.get(), known->file, known->index);
    if (face == nullptr)
        return nullptr;

    selectCharacterMap (face.get());
    return new EditorTypeface (family, style, std::move (library), std::move (face));
}

juce::Font EditorTypeface::forEditor (const juce::Font& font)
{
    if (! isEditorSansSerif (font))
        return font;

    const auto typeface = SharedEditorTypefaces::getInstance()->forStyle (font);
    return typeface != nullptr ? juce::Font (typeface).withHeight (font.getHeight()) : font;
}

EditorTypeface::EditorTypeface (const juce::String& family, const juce::String& styleName, Library lib, Face ownedFace)
    : library (std::move (lib)),
      face (std::move (ownedFace)),
      unitsPerHeight ((float) (face->ascender - face->descender))
{
    setCharacteristics (family, styleName, ascentOf (face.get()), L' ');
}

EditorTypeface::~EditorTypeface() = default;

// A text's width and glyph positions include the kerning of each character with the next one,
// which is known only once both are loaded.
float EditorTypeface::getStringWidth (const juce::String& text)
{
    loadCharactersOf (text);
    return CustomTypeface::getStringWidth (text);
}

void EditorTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets)
{
    loadCharactersOf (text);
    CustomTypeface::getGlyphPositions (text, glyphNumbers, xOffsets);
}

void EditorTypeface::loadCharactersOf (const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (const auto character = t.getAndAdvance(); loadedCharacters.count (character) == 0)
            loadGlyphIfPossible (character);
}

bool EditorTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    const auto glyphIndex = FT_Get_Char_Index (face.get(), (FT_ULong) character);
    if (FT_Load_Glyph (face.get(), glyphIndex, outlineLoadFlags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    const auto unitScale = 1.0f / unitsPerHeight;
    juce::Path outline;
    if (! outlineToPath (face->glyph->outline, unitScale, outline))
        return false;

    addGlyph (character, outline, (float) face->glyph->metrics.horiAdvance * unitScale);
    if (FT_HAS_KERNING (face.get()))
        addKerningWithLoadedCharacters (character, glyphIndex);
    loadedCharacters.emplace (character, glyphIndex);
    return true;
}

// Pairs of the new character with itself and with every loaded one, both ways round. A
// character the font does not map (glyph 0) is never the second of a pair, as in the framework,
// which takes the second characters from the font's character map.
void EditorTypeface::addKerningWithLoadedCharacters (juce::juce_wchar character, unsigned int glyphIndex)
{
    const auto addPair = [this] (juce::juce_wchar left, unsigned int leftGlyph, juce::juce_wchar right, unsigned int rightGlyph)
    {
        if (rightGlyph != 0)
            addKerningPair (left, right, kerningBetween (leftGlyph, rightGlyph));
    };

    addPair (character, glyphIndex, character, glyphIndex);
    for (const auto& [loaded, loadedGlyph] : loadedCharacters)
    {
        addPair (character, glyphIndex, loaded, loadedGlyph);
        addPair (loaded, loadedGlyph, character, glyphIndex);
    }
}

float EditorTypeface::kerningBetween (unsigned int leftGlyph, unsigned int rightGlyph) const
{
    FT_Vector kerning {};
    if (FT_Get_Kerning (face.get(), leftGlyph, rightGlyph, FT_KERNING_UNSCALED, &kerning) != 0)
        return 0.0f;
    return (float) kerning.x / unitsPerHeight;
}

} // namespace tavro
