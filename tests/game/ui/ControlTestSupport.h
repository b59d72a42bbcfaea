#pragma once
// What the control tests share: a texture library whose solid images take their colour from the
// texture id ("red...", "green...", "blue...", else white), a services record over it, and the
// developer log lines written while a capture lives.

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtUiServices.h"
#include "tests/game/shell/core/ScratchFolder.h"
#include "tests/game/ui/UiTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ControlTest {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Every character is 4 pixels wide and paints a 3 x 5 block; lines are 6 pixels high.
using BlockFont = UiTest::BlockFont;

// Also offers the font "body" (BlockFont) through the services.
class ColorLibrary
{
public:
    // Each id is backed by a file "<id>.png" in a scratch folder; its image is width x height.
    explicit ColorLibrary(const std::vector<std::string>& ids, int width = 20, int height = 20)
        : folder(UniqueScratchFolder("kt-controls"))
    {
        std::filesystem::create_directories(folder);
        std::string xml = "<root>";
        for (const std::string& id : ids) {
            const std::string path = (folder / (id + ".png")).string();
            std::ofstream(path) << "x";
            xml += "<texture id=\"" + id + "\" file=\"" + path + "\"/>";
        }
        xml += "</root>";
        document.load_string(xml.c_str());
        library.SetLoader([width, height](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
            const std::string name = std::filesystem::path(path).stem().string();
            const uint32_t color = name.rfind("red", 0) == 0     ? kRed
                                   : name.rfind("green", 0) == 0 ? kGreen
                                   : name.rfind("blue", 0) == 0  ? kBlue
                                                                 : kWhite;
            auto image = std::make_unique<Kesto::MemoryImage>();
            image->Create(width, height);
            uint32_t* bits = image->GetPixels();
            for (int i = 0; i < width * height; ++i)
                bits[i] = color;
            image->MarkBitsChanged();
            return image;
        });
        library.Load(document.child("root"));
        fonts.SetFont("body", std::make_unique<BlockFont>());
        services.textures = &library;
        services.fonts = &fonts;
    }
    ~ColorLibrary()
    {
        library.Clear();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    XmlDocument document;
    TextureLibrary library;
    KtFont fonts;
    KtUiServices services;
};

// Collects the developer-log lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { SetLogCapture({}); }
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.compare(0, prefix.size(), prefix) == 0;
        return count;
    }
    std::vector<std::string> lines;
};

using UiTest::Parse;

using UiTest::Pixel;

// The solid colour a pixel shows: R, G, B or W (each channel within 2 of full or of zero, since
// colourised drawing may round a step down), '.' for transparent, '?' for anything else.
inline char ColorLetter(uint32_t pixel)
{
    auto full = [pixel](int shift) { return (pixel >> shift & 0xFF) >= 0xFD; };
    auto none = [pixel](int shift) { return (pixel >> shift & 0xFF) <= 0x02; };
    if ((pixel >> 24) == 0)
        return '.';
    if (!full(24))
        return '?';
    if (full(16) && none(8) && none(0))
        return 'R';
    if (none(16) && full(8) && none(0))
        return 'G';
    if (none(16) && none(8) && full(0))
        return 'B';
    if (full(16) && full(8) && full(0))
        return 'W';
    return '?';
}

// One letter per pixel along a row (see ColorLetter).
inline std::string Row(Kesto::MemoryImage& image, int y, int x0, int x1, int step = 1)
{
    std::string row;
    for (int x = x0; x < x1; x += step)
        row += ColorLetter(Pixel(image, x, y));
    return row;
}

} // namespace ControlTest
