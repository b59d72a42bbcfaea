#pragma once
// What the widget tests share: a font that paints every character as a solid block, the services
// record over a texture library of solid images, a localisation table, text variables and a
// widget manager without application, and effect documents built from text.

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectServices.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtUiServices.h"
#include "tests/game/shell/LogLines.h"
#include "tests/game/shell/textures/TextureTestSupport.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiTest {

// Every character is 4 pixels wide and paints a 3 x 5 block from its cell's left edge down from
// the line's top (a space paints nothing); lines are 6 pixels high.
class BlockFont : public Kesto::Font
{
public:
    BlockFont()
    {
        mAscent = 5;
        mHeight = 6;
    }
    int StringWidth(const std::u16string& text) override { return 4 * int(text.size()); }
    void DrawString(Kesto::Graphics* g, int x, int y, const std::u16string& text,
                    const Kesto::ColorRgba& color, const Kesto::IntRect&) override
    {
        const Kesto::ColorRgba saved = g->GetColor();
        g->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != u' ')
                g->FillRect(x + 4 * int(i), y - mAscent, 3, 5);
        g->SetColor(saved);
    }
    Kesto::Font* Duplicate() override { return new BlockFont(*this); }
};

// A document from text for the test's lifetime.
class EffectFile
{
public:
    explicit EffectFile(const std::string& xml)
    {
        LoadEffectBuffer(xml.data(), xml.size());
        LoadCallbackParamDecls();
    }
    ~EffectFile() { FreeEffectFile(); }
};

// Counts WidgetsLock calls: effect messages that "call" WidgetsLock are observable this way.
class LockCounter
{
public:
    LockCounter()
    {
        EffectServices services = GetEffectServices();
        services.showInputBlocker = [this] { ++locks; };
        SetEffectServices(services);
    }
    ~LockCounter()
    {
        EffectServices services = GetEffectServices();
        services.showInputBlocker = nullptr;
        SetEffectServices(services);
    }
    int locks = 0;
};

using ShellTest::LogLines;

// Textures "red", "green", "blue", "white" (4 x 3, solid red), a font "body" (BlockFont), texts
// "ok" = "OK" and "hello" = "Hello %name%", and a 1024 x 768 widget manager.
struct UiServicesFixture
{
    UiServicesFixture(std::vector<std::string> textureIds = {"red", "green", "blue", "white"})
        : textures(textureIds)
    {
        fonts.SetFont("body", std::make_unique<BlockFont>());
        XmlDocument loc;
        loc.load_string(R"(<root><loc id="ok" text="OK"/><loc id="hello" text="Hello %name%"/></root>)");
        locTable.LoadFromDocument(loc);
        manager.SetScreenRects(Kesto::IntRect(0, 0, 1024, 768), Kesto::IntRect(0, 0, 1024, 768));
        services.widgets = &manager;
        services.textures = &textures.library;
        services.fonts = &fonts;
        services.loc = &locTable;
        services.textVars = &variables;
    }
    ~UiServicesFixture() { manager.RemoveAllChildren(); }

    Kesto::Font* Body() { return fonts.GetFont("body"); }

    TextureTest::CountingLibrary textures;
    KtFont fonts;
    LocTable locTable;
    TextVarTable variables;
    Kesto::WidgetManager manager{nullptr};
    KtUiServices services;
};

inline XmlDocument Parse(const std::string& xml)
{
    XmlDocument document;
    document.load_string(xml.c_str());
    return document;
}

inline uint32_t Pixel(Kesto::MemoryImage& image, int x, int y)
{
    return image.GetPixels()[y * image.GetWidth() + x];
}

// The rows of an image as text: '#' where the pixel's alpha is set, '.' elsewhere.
inline std::vector<std::string> Mask(Kesto::MemoryImage& image, Kesto::IntRect area)
{
    std::vector<std::string> rows;
    for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
        std::string row;
        for (int x = area.mX; x < area.mX + area.mWidth; ++x)
            row += (Pixel(image, x, y) >> 24) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace UiTest
