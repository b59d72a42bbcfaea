#pragma once
// Shared pieces of the cutscene tests: the game log captured, images made in memory instead of
// decoded from files, a block font whose glyphs are plain rectangles, and documents from text.

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/GameLog.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/AtlasPack.h"
#include "tests/game/shell/LogLines.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ComixTest {

using ShellTest::LogLines;

inline std::unique_ptr<Kesto::MemoryImage> SolidImage(int width, int height, uint32_t argb)
{
    auto image = std::make_unique<Kesto::MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetPixels();
    for (int i = 0; i < width * height; ++i)
        bits[i] = argb;
    image->MarkBitsChanged();
    return image;
}

// Images by path, made anew for every request; every request is recorded.
class FakeImages
{
public:
    struct Spec
    {
        int width;
        int height;
        uint32_t argb;
        // Optional pixels, row by row (width x height); empty: every pixel argb.
        std::vector<uint32_t> pixels;
    };

    void Add(const std::string& path, Spec spec) { specs[path] = std::move(spec); }

    AtlasImageLoader Loader()
    {
        return [this](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
            requests.push_back(path);
            const auto found = specs.find(path);
            if (found == specs.end())
                return nullptr;
            const Spec& spec = found->second;
            auto image = SolidImage(spec.width, spec.height, spec.argb);
            if (!spec.pixels.empty()) {
                std::copy(spec.pixels.begin(), spec.pixels.end(), image->GetPixels());
                image->MarkBitsChanged();
            }
            return image;
        };
    }

    std::map<std::string, Spec> specs;
    std::vector<std::string> requests;
};

// Every glyph a filled rectangle of the advance minus one pixel by the font's height, its top
// at baseline - ascent.
class SizedBlockFont : public Kesto::Font
{
public:
    SizedBlockFont(int advance, int ascent, int height) : mAdvance(advance)
    {
        mAscent = ascent;
        mHeight = height;
    }
    int StringWidth(const std::u16string& text) override { return int(text.size()) * mAdvance; }
    void DrawString(Kesto::Graphics* g, int x, int y, const std::u16string& text,
                    const Kesto::ColorRgba& color, const Kesto::IntRect& clipRect) override
    {
        Kesto::Graphics copy(*g);
        copy.SetColor(color);
        copy.SetClipRect(clipRect);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != u' ')
                copy.FillRect(x + int(i) * mAdvance, y - mAscent, mAdvance - 1, mHeight);
        }
    }
    Kesto::Font* Duplicate() override { return new SizedBlockFont(*this); }

private:
    int mAdvance;
};

// A document parsed from text; the test fails when it is not well formed.
inline std::unique_ptr<XmlDocument> ParseXml(const std::string& text)
{
    auto document = XmlCreateDocument();
    EXPECT_TRUE(XmlLoadBuffer(text.data(), text.size(), *document)) << text;
    return document;
}

inline uint32_t PixelAt(Kesto::MemoryImage& image, int x, int y)
{
    return image.GetPixels()[y * image.GetWidth() + x];
}

} // namespace ComixTest
