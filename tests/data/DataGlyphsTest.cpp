#include "engine/fonts/ImageFont.h"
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

} // namespace
} // namespace DataTest
