#include "engine/fonts/ImageFont.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/data/DataDocuments.h"
#include "tests/engine/fonts/FontTestHost.h"
#include "tools/mkdata/Utf.h"

#include <gtest/gtest.h>

namespace DataTest {
namespace {

// Every image font of ui.xml loads through the engine's descriptor reader, and every layer of
// it has a glyph for every character of every text (and for printable ASCII, which names and
// numbers use).
TEST(DataGlyphs, EveryCharacterOfEveryTextHasAGlyphInEveryFont)
{
    const Documents docs;
    std::u16string characters;
    for (char16_t c = u' '; c <= u'~'; ++c)
        characters += c;
    for (const auto& [id, text] : docs.texts)
        characters += Mkdata::Utf8To16(text);
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());

    int fonts = 0;
    std::vector<std::string> missing;
    for (pugi::xml_node entry : docs.ui.child("root").children("font")) {
        if (std::string(entry.attribute("type").value()) != "Image")
            continue;
        ++fonts;
        const std::string name = entry.attribute("name").value();
        Kesto::FontTestHost host;
        Kesto::ImageFont font(&host, GeneratedFile(entry.attribute("face").value()).string());
        ASSERT_TRUE(font.GetFontData()->mLoaded) << name;
        EXPECT_TRUE(host.mErrors.empty()) << name;
        ASSERT_FALSE(font.GetFontData()->mLayers.empty()) << name;
        for (const auto& layer : font.GetFontData()->mLayers)
            for (char16_t c : characters)
                if (layer.mGlyphs.count(c) == 0 || (c != u' ' && layer.mGlyphs.at(c).mImageRect.mWidth <= 0))
                    missing.push_back(name + ": U+" + std::to_string(static_cast<int>(c)));
        EXPECT_GT(font.StringWidth(u"Zavette Cafe"), 40) << name;
    }
    EXPECT_GT(fonts, 0);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The rows of a glyph's cell that hold ink (alpha at least 32), top first, as the layer's image
// has them: every cell of a font is as high as the others and has the baseline at the same row.
std::vector<bool> InkRows(const Kesto::FontLayerSpec& layer, char16_t c)
{
    const Kesto::IntRect cell = layer.Glyph(c).mImageRect;
    Kesto::MemoryImage* image = layer.mImage.GetImage();
    std::vector<bool> rows(size_t(std::max(0, cell.mHeight)), false);
    if (!image || !image->GetPixels())
        return rows;
    for (int y = 0; y < cell.mHeight; ++y)
        for (int x = 0; x < cell.mWidth; ++x)
            if ((image->GetPixels()[size_t(cell.mY + y) * size_t(image->GetWidth()) + size_t(cell.mX + x)] >>
                 24) >= 32)
                rows[size_t(y)] = true;
    return rows;
}

// How many rows of ink the accented letter has above the first row of its plain letter, counted
// from its own first row up to the first clear row.
int AccentHeight(const Kesto::FontLayerSpec& layer, char16_t accented, char16_t plain)
{
    const std::vector<bool> with = InkRows(layer, accented);
    const std::vector<bool> without = InkRows(layer, plain);
    const size_t plainTop = size_t(std::find(without.begin(), without.end(), true) - without.begin());
    size_t row = size_t(std::find(with.begin(), with.end(), true) - with.begin());
    int height = 0;
    for (; row < plainTop && row < with.size() && with[row]; ++row)
        ++height;
    return height;
}

// A capital's accent reads as the small letter's does ("Élodie" in the hi-scores, "Šárka" as a
// player's name): small faces flatten a capital's accent to a pixel or two, so the font maker
// puts the small letter's accent over the capital. Checked in the face layer of every image font
// for each capital with an accent above (Latin-1 and Latin Extended-A) that the font holds.
TEST(DataGlyphs, ACapitalsAccentIsAsTallAsTheSmallLetters)
{
    // Each capital, its small letter and its plain capital, at the same index.
    const std::u16string capitals = u"ÀÁÂÃÄÅÈÉÊËÑÒÓÔÕÖÙÚÛÜÝĀĂĆĈĊČĒĔĖĚĜĞĠŃŇŌŎŐŔŘŚŜŠŨŪŬŮŰŴŶŸŹŻŽ";
    const std::u16string smalls = u"àáâãäåèéêëñòóôõöùúûüýāăćĉċčēĕėěĝğġńňōŏőŕřśŝšũūŭůűŵŷÿźżž";
    const std::u16string bases = u"AAAAAAEEEENOOOOOUUUUYAACCCCEEEEGGGNNOOORRSSSUUUUUWYYZZZ";
    ASSERT_EQ(capitals.size(), smalls.size());
    ASSERT_EQ(capitals.size(), bases.size());

    const Documents docs;
    size_t checked = 0;
    std::vector<std::string> flattened;
    for (pugi::xml_node entry : docs.ui.child("root").children("font")) {
        if (std::string(entry.attribute("type").value()) != "Image")
            continue;
        const std::string name = entry.attribute("name").value();
        Kesto::FontTestHost host;
        Kesto::ImageFont font(&host, GeneratedFile(entry.attribute("face").value()).string());
        ASSERT_FALSE(font.GetFontData()->mLayers.empty()) << name;
        const Kesto::FontLayerSpec& face = font.GetFontData()->mLayers.front();
        for (size_t i = 0; i < capitals.size(); ++i) {
            if (!face.mGlyphs.count(capitals[i]) || !face.mGlyphs.count(smalls[i]))
                continue;
            ++checked;
            const int capital = AccentHeight(face, capitals[i], bases[i]);
            const int smallLetter = AccentHeight(face, smalls[i], char16_t(bases[i] + 0x20));
            if (capital < smallLetter || capital == 0)
                flattened.push_back(name + ": U+" + std::to_string(int(capitals[i])) + " accent " +
                                    std::to_string(capital) + " rows, small letter's " +
                                    std::to_string(smallLetter));
        }
    }
    EXPECT_GT(checked, 0u) << "no font holds an accented capital";
    EXPECT_TRUE(flattened.empty()) << ::testing::PrintToString(flattened);
}

} // namespace
} // namespace DataTest
