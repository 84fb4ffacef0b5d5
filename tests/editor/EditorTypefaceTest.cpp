// The editor's typeface against the framework's own typeface of the same font: the same pixels
// for every text at the editor's heights and scales, plain and bold, and the same widths and glyph
// positions, kerning included.
#include "EditorSettings.h"
#include "EditorTypeface.h"
#include "Look.h"
#include "SeedField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using tavro::EditorTypeface;
// Kerning pairs first, so that each is laid out before its second character was ever loaded.
const char* const texts[] {
    "AV", "To", "Ty", "Yo", "Wa", "LT", "P.", "AVAWAY", "Tavro", "F,", "r.",
    "0123456789", "120 BPM", "1.3.2", "Input: A2  +9", "C#4 / Db4", "-12", "75%", "100 %",
    "GENERATE", "VARIATION", "UNDO", "REDO", "REVERSE", "PLAY", "STOP", "SAVE MIDI", "DRAG MIDI",
    "SYNC TO DAW", "MONITOR SOUND", "Step 3 of 16: E4, accent, slide",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", ".,:;!?()[]{}<>/\\|-+=*&%$#@'\"_~",
};

constexpr float heights[] { 9.75f, 13.0f, 14.0f, 15.0f, 17.0f, 20.0f, 21.0f, 28.5f };
constexpr float scales[] { 1.0f, 0.87f, 1.5f };
constexpr int styles[] { juce::Font::plain, juce::Font::bold };

juce::StringArray allTexts()
{
    juce::StringArray all (texts, (int) std::size (texts));
    for (const auto& text : tavro::editorSettings::texts)
        all.add (text.caption);
    return all;
}

struct Drawing
{
    juce::String text;
    float scale;
};

// The text twice, as the editor draws it: laid out in a box and fitted into one, each at a
// fraction of a pixel from the origin.
juce::Image render (const juce::Font& font, const Drawing& drawing, juce::Rectangle<int> size)
{
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (drawing.scale));
    g.setColour (juce::Colours::white);
    g.setFont (font);

    const auto lineHeight = std::ceil (font.getHeight() * 1.5f);
    const auto lineWidth = std::ceil (font.getStringWidthFloat (drawing.text)) + 4.0f;
    g.drawText (drawing.text, juce::Rectangle<float> (2.3f, 1.6f, lineWidth, lineHeight), juce::Justification::centredLeft, false);
    g.drawFittedText (drawing.text, juce::Rectangle<int> (3, (int) lineHeight + 2, (int) lineWidth, (int) lineHeight),
                      juce::Justification::centred, 1, 1.0f);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

void expectSameLayout (juce::Typeface& editorFace, juce::Typeface& frameworkFace, const juce::String& text)
{
    juce::Array<int> frameworkGlyphs, editorGlyphs;
    juce::Array<float> frameworkOffsets, editorOffsets;
    editorFace.getGlyphPositions (text, editorGlyphs, editorOffsets);
    frameworkFace.getGlyphPositions (text, frameworkGlyphs, frameworkOffsets);
    EXPECT_EQ (editorGlyphs, frameworkGlyphs) << text;
    EXPECT_EQ (editorOffsets, frameworkOffsets) << text;
    EXPECT_EQ (editorFace.getStringWidth (text), frameworkFace.getStringWidth (text)) << text;
}

void expectSamePixels (const juce::Font& framework, const juce::Font& editor, const juce::String& text, float scale)
{
    const Drawing drawing { text, scale };
    const auto width = (int) std::ceil ((framework.getStringWidthFloat (text) + 12.0f) * scale);
    const juce::Rectangle<int> size (width, (int) std::ceil (framework.getHeight() * 3.5f * scale));
    EXPECT_EQ (differingPixels (render (framework, drawing, size), render (editor, drawing, size)), 0)
        << "\"" << text << "\" at height " << framework.getHeight() << (framework.isBold() ? " bold" : " plain")
        << " scaled " << scale;
}

void expectSameFace (juce::Typeface& editorFace, juce::Typeface& frameworkFace)
{
    EXPECT_EQ (editorFace.getAscent(), frameworkFace.getAscent());
    EXPECT_EQ (editorFace.getName(), frameworkFace.getName());
    EXPECT_EQ (editorFace.getStyle(), frameworkFace.getStyle());
}

struct EditorTypefaceTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;

    // The framework's font as the editor used to make it, and the editor's font made from it.
    static std::pair<juce::Font, juce::Font> fontsFor (float height, int style)
    {
        const juce::Font framework (height, style);
        const auto editor = EditorTypeface::forEditor (framework);
        EXPECT_EQ (dynamic_cast<EditorTypeface*> (framework.getTypefacePtr().get()), nullptr);
        EXPECT_NE (dynamic_cast<EditorTypeface*> (editor.getTypefacePtr().get()), nullptr)
            << "the editor's typeface was not made; the comparison would be with the framework's own";
        return { framework, editor };
    }
};

TEST_F (EditorTypefaceTest, DrawsEveryTextWithTheFrameworksPixels)
{
    for (const auto& text : allTexts())
        for (const auto height : heights)
            for (const auto style : styles)
            {
                const auto [framework, editor] = fontsFor (height, style);
                for (const auto scale : scales)
                    expectSamePixels (framework, editor, text, scale);
            }
}

TEST_F (EditorTypefaceTest, LaysOutEveryTextAsTheFramework)
{
    for (const auto style : styles)
    {
        const auto [framework, editor] = fontsFor (14.0f, style);
        auto& frameworkFace = *framework.getTypefacePtr();
        auto& editorFace = *editor.getTypefacePtr();
        expectSameFace (editorFace, frameworkFace);
        for (const auto& text : allTexts())
            expectSameLayout (editorFace, frameworkFace, text);
    }
}

// The widths must differ where the font kerns, or the comparisons above would not see kerning.
TEST_F (EditorTypefaceTest, KernedPairsAreNarrowerThanTheirCharacters)
{
    for (const auto style : styles)
    {
        auto& face = *fontsFor (14.0f, style).second.getTypefacePtr();
        for (const auto* pair : { "AV", "To", "Ty" })
        {
            const juce::String text (pair);
            EXPECT_LT (face.getStringWidth (text), face.getStringWidth (text.substring (0, 1)) + face.getStringWidth (text.substring (1)))
                << text;
        }
    }
}

TEST_F (EditorTypefaceTest, LeavesOtherFontsAndMissingFilesToTheFramework)
{
    const juce::Font italic (14.0f, juce::Font::italic);
    const juce::Font serif (juce::Font::getDefaultSerifFontName(), 14.0f, juce::Font::plain);
    EXPECT_EQ (EditorTypeface::forEditor (italic).getTypefaceName(), italic.getTypefaceName());
    EXPECT_EQ (EditorTypeface::forEditor (serif).getTypefaceName(), serif.getTypefaceName());
    EXPECT_EQ (EditorTypeface::create (italic, EditorTypeface::facesIn (EditorTypeface::frameworkFontDirectories())), nullptr);

    EXPECT_EQ (EditorTypeface::create (juce::Font (14.0f), {}), nullptr);
    const auto emptyFolder = juce::File::createTempFile ("fonts");
    ASSERT_TRUE (emptyFolder.createDirectory());
    EXPECT_TRUE (EditorTypeface::facesIn ({ emptyFolder.getFullPathName() }).empty());
    emptyFolder.deleteRecursively();
}
// The look draws toggles itself only to give their captions the editor's typeface.
TEST_F (EditorTypefaceTest, TogglesDrawAsTheStockToggle)
{
    TavroLook look;
    juce::ToggleButton toggle ("MONITOR SOUND");
    toggle.setLookAndFeel (&look);
    toggle.setSize (170, 26);

    const auto draw = [&] (bool stock, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, 340, 52, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        if (stock)
            look.LookAndFeel_V4::drawToggleButton (g, toggle, highlighted, false);
        else
            look.drawToggleButton (g, toggle, highlighted, false);
        return image;
    };

    for (const auto on : { false, true })
        for (const auto enabled : { true, false })
            for (const auto highlighted : { false, true })
            {
                toggle.setToggleState (on, juce::dontSendNotification);
                toggle.setEnabled (enabled);
                EXPECT_EQ (differingPixels (draw (true, highlighted), draw (false, highlighted)), 0)
                    << (on ? "on" : "off") << (enabled ? "" : " disabled") << (highlighted ? " highlighted" : "");
            }
    toggle.setLookAndFeel (nullptr);
}

// The seed field is a text editor only while it is edited; until then it must look as the
// framework's text field with the same font, colours and vertically centred text, at the
// editor's scales.
TEST_F (EditorTypefaceTest, SeedFieldDrawsAsTheFrameworksTextField)
{
    TavroLook look;
    const auto font = EditorTypeface::forEditor (juce::Font (14.0f));
    juce::TextEditor textField;
    tavro::SeedField seedField;
    textField.setFont (font);
    textField.setJustification (juce::Justification::centredLeft);
    seedField.setFont (font);
    for (auto* field : std::initializer_list<juce::Component*> { &textField, &seedField })
    {
        field->setLookAndFeel (&look);
        field->setSize (108, 30);
    }

    for (const auto* text : { "1", "4294967295", "2024" })
    {
        textField.setText (text, false);
        seedField.setText (text, juce::dontSendNotification);
        for (const auto scale : { 1.0f, 0.87f, 1.5f })
            EXPECT_EQ (differingPixels (textField.createComponentSnapshot (textField.getLocalBounds(), true, scale),
                                        seedField.createComponentSnapshot (seedField.getLocalBounds(), true, scale)),
                       0)
                << text << " at scale " << scale;
    }
    textField.setLookAndFeel (nullptr);
    seedField.setLookAndFeel (nullptr);
}

// Font folders holding only some faces of the family: the framework then takes another style,
// or the regular face, and so must the editor. The framework settles on its sans-serif family
// once per process, so every set keeps the same family.
struct FontSet
{
    const char* name;
    std::vector<const char*> files;
};

const FontSet fontSets[] {
    { "PlainAndBold", { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf" } },
    { "BoldOnly", { "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf" } },
    { "PlainOnly", { "DejaVuSans.ttf", "DejaVuSerif-Bold.ttf" } },
};

struct EditorTypefaceFontSets : ::testing::TestWithParam<FontSet>
{
    const juce::File folder = juce::File::createTempFile ("fonts");
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        for (const auto* name : GetParam().files)
        {
            const juce::File font ("/usr/share/fonts/truetype/dejavu/" + juce::String (name));
            ASSERT_TRUE (font.existsAsFile()) << font.getFullPathName();
            ASSERT_TRUE (font.copyFileTo (folder.getChildFile (name)));
        }
        // Read when the framework first lists its fonts, which it does again after a shutdown.
        setenv ("JUCE_FONT_PATH", folder.getFullPathName().toRawUTF8(), 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        gui.reset();
        unsetenv ("JUCE_FONT_PATH");
        folder.deleteRecursively();
    }
};

TEST_P (EditorTypefaceFontSets, ChoosesTheFrameworksFace)
{
    for (const auto style : styles)
    {
        const juce::Font framework (14.0f, style);
        const auto editor = EditorTypeface::forEditor (framework);
        ASSERT_NE (dynamic_cast<EditorTypeface*> (editor.getTypefacePtr().get()), nullptr);
        expectSameFace (*editor.getTypefacePtr(), *framework.getTypefacePtr());
        for (const auto* text : { "AVATAR", "Tavro 0123456789", "MONITOR SOUND" })
        {
            expectSameLayout (*editor.getTypefacePtr(), *framework.getTypefacePtr(), text);
            expectSamePixels (framework, editor, text, 1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Folders, EditorTypefaceFontSets, ::testing::ValuesIn (fontSets),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
