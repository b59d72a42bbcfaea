// Reads the input as a "cfg\ui.xml" document and puts each of its dialogs through a life: built,
// shown, updated, drawn, clicked on a grid, typed into, hidden, updated again and deleted.
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtUiServices.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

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

void Step(World& world, int updates)
{
    for (int i = 0; i < updates; ++i)
        world.manager.UpdateFrame();
    world.manager.DrawScreen(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    XmlNode root = document.document_element();
    int dialogs = 0;
    for (XmlNode element = root.child("element"); element && dialogs < 8;
         element = element.next_sibling("element")) {
        ++dialogs;
        auto dialog = std::make_unique<KtDialog>(nullptr, &world.services);
        dialog->LoadFromXml(element);
        world.manager.AddChild(dialog.get());
        dialog->Show();
        Step(world, 8);
        for (int y = 4; y < 768; y += 96) {
            for (int x = 4; x < 1024; x += 128) {
                world.manager.MouseMove(x, y);
                world.manager.MouseDown(x, y, (x / 128) % 3 == 0 ? -1 : 1);
                world.manager.MouseUp(x, y, (x / 128) % 3 == 0 ? -1 : 1);
            }
        }
        world.variables.SetInt("money", dialogs * 1000);
        for (const int key : {0x41, 0x25, 0x27, 0x08, 0x2E, 0x0D, 0x1B, 0x09}) {
            world.manager.KeyDown(key);
            world.manager.KeyChar(char16_t(key == 0x41 ? 0x416 : key));
            world.manager.KeyUp(key);
        }
        Step(world, 2);
        dialog->Hide();
        Step(world, 8);
        world.manager.MouseExit(0, 0);
        world.manager.RemoveChild(dialog.get());
        dialog.reset();
    }
    return 0;
}
