// What the fuzz targets of dialogs and screens share: a widget manager over a 1024 x 768 memory
// screen, block fonts under every name the sample data uses, texts and text variables, and an
// effect document whose effects send every message the widgets send.
#pragma once

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtUiServices.h"

#include <cstring>
#include <memory>

namespace FuzzUi {


// Effects the fuzzed dialogs can name, with every message the widgets send.
const char* const kEffects = R"(<effects>
  <effect name="fade">
    <timers>
      <timer name="in" type="usual" ftime="0.05" direction="forward">
        <control id="1" type="range" starttime="0" endtime="0.05" function="DlgFadeIn" active="true"/>
        <control id="2" type="point" starttime="0.02" function="DlgShow" active="true"/>
      </timer>
      <timer name="out" type="usual" ftime="0.05" direction="forward">
        <control id="3" type="range" starttime="0" endtime="0.05" function="DlgFadeOut" active="true"/>
        <control id="4" type="point" starttime="0.03" function="DlgHide" active="true"/>
      </timer>
      <timer name="spin" type="cycle" ftime="0.04" direction="forward">
        <control id="5" type="range" starttime="0" endtime="0.04" function="Rotate360" active="true"/>
        <control id="6" type="range" starttime="0" endtime="0.04" function="DlgTypeIn" active="true"/>
        <control id="7" type="range" starttime="0" endtime="0.04" function="DlgSlideRightAccelGirl" active="true"/>
      </timer>
    </timers>
    <messages>
      <message name="onshow" command="start" timer_id="in"/>
      <message name="onhide" command="start" timer_id="out"/>
      <message name="oncreate" command="start" timer_id="spin"/>
      <message name="onchange" command="start" timer_id="spin"/>
      <message name="render_ps" command="call" timer_id="RenderPSFunc"/>
    </messages>
  </effect>
</effects>)";

// Paints a small block per character.
class BlockFont : public Kesto::Font
{
public:
    BlockFont()
    {
        mAscent = 5;
        mHeight = 6;
    }
    int StringWidth(const std::u16string& text) override { return 4 * int(text.size()); }
    void DrawString(Kesto::Graphics* g, int x, int y, const std::u16string& text, const Kesto::ColorRgba&,
                    const Kesto::IntRect&) override
    {
        for (size_t i = 0; i < text.size() && i < 64; ++i)
            g->FillRect(x + 4 * int(i), y - mAscent, 3, 5);
    }
    Kesto::Font* Duplicate() override { return new BlockFont(*this); }
};

struct World
{
    World()
    {
        LoadEffectBuffer(kEffects, std::strlen(kEffects));
        for (const char* name : {"body", "text", "button", "title", "hud", "heading", "system"})
            fonts.SetFont(name, std::make_unique<BlockFont>());
        manager.SetScreenRects(Kesto::IntRect(0, 0, 1024, 768), Kesto::IntRect(0, 0, 1024, 768));
        screen.Create(1024, 768);
        manager.mScreenImage = &screen;
        variables.SetText("name", u"Fuzz");
        XmlDocument texts;
        texts.load_string(R"(<root><loc id="ok" text="OK"/><loc id="money" text="Money: %money% of %goal"/>
            <loc id="load_text" text="%%%name%%"/></root>)");
        loc.LoadFromDocument(texts);
        services.widgets = &manager;
        services.textures = &textures;
        services.fonts = &fonts;
        services.loc = &loc;
        services.textVars = &variables;
        services.tutorialButtonClicked = [] {};
    }

    TextureLibrary textures;
    KtFont fonts;
    LocTable loc;
    TextVarTable variables;
    Kesto::WidgetManager manager{nullptr};
    Kesto::MemoryImage screen;
    KtUiServices services;
};

inline void Step(World& world, int updates)
{
    for (int i = 0; i < updates; ++i)
        world.manager.UpdateFrame();
    world.manager.DrawScreen(nullptr);
}

// Clicks (left and right, down and up) on a grid over the whole screen.
inline void ClickGrid(World& world)
{
    for (int y = 4; y < 768; y += 96) {
        for (int x = 4; x < 1024; x += 128) {
            world.manager.MouseMove(x, y);
            world.manager.MouseDown(x, y, (x / 128) % 3 == 0 ? -1 : 1);
            world.manager.MouseUp(x, y, (x / 128) % 3 == 0 ? -1 : 1);
        }
    }
}

// A letter, the arrows, Backspace, Delete, Enter, Escape and Tab, each down, typed and up.
inline void PressKeys(World& world)
{
    for (const int key : {0x41, 0x25, 0x27, 0x08, 0x2E, 0x0D, 0x1B, 0x09}) {
        world.manager.KeyDown(key);
        world.manager.KeyChar(char16_t(key == 0x41 ? 0x416 : key));
        world.manager.KeyUp(key);
    }
}

} // namespace FuzzUi
