// The widget toolkit's frame costs.
//
// UiStep/ours runs one UpdateFrame of the widget manager over 16 dialogs of 60 controls each (30
// texts that show a text variable, 30 buttons; a third of the controls run a cycling effect that
// moves and turns them); one dialog is shown. UiStep/matrices does the transform work of that
// step in a flat loop: each control's world matrix (offset, rotation and scale about its scale
// point, after its dialog's) and its screen rectangle, handed to its texture; the widget manager
// updates hidden dialogs too, so the loop covers all sixteen. The counter
// "allocs" is the number of heap allocations per step once warm.
//
// UiDraw/ours repaints a menu-sized dialog (full-screen background, eight buttons with images
// and labels, six texts) through DrawScreen into a 1024 x 768 image; UiDraw/blit blits the same
// images and the same text images in place.

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtText.h"
#include "game/ui/KtTexture.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

// The counting operator new below hands out malloc'd memory and its operator delete frees it;
// g++ cannot see that the pair matches where it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<long> sAllocations{0};

} // namespace

void* operator new(size_t size)
{
    ++sAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int kDialogs = 16;
constexpr int kTextsPerDialog = 30;
constexpr int kButtonsPerDialog = 30;

const char* const kEffects = R"(<effects>
  <effect name="wobble">
    <timers>
      <timer name="spin" type="cycle" ftime="2" direction="forward">
        <control id="1" type="range" starttime="0" endtime="2" function="Rotate360" active="true"/>
        <control id="2" type="range" starttime="0" endtime="1" function="DlgShiftToRight" active="true"/>
      </timer>
    </timers>
    <messages><message name="oncreate" command="start" timer_id="spin"/></messages>
  </effect>
</effects>)";

// Paints a block per character, as an image font paints its glyphs.
class BlockFont : public Kesto::Font
{
public:
    BlockFont()
    {
        mAscent = 14;
        mHeight = 18;
    }
    int StringWidth(const std::u16string& text) override { return 10 * int(text.size()); }
    void DrawString(Kesto::Graphics* g, int x, int y, const std::u16string& text,
                    const Kesto::ColorRgba& color, const Kesto::IntRect&) override
    {
        g->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != u' ')
                g->FillRect(x + 10 * int(i), y - 12, 8, 12);
    }
    Kesto::Font* Duplicate() override { return new BlockFont(*this); }
};

// Textures, fonts, texts and a widget manager over a scratch folder of image files that the
// library's loader turns into solid pictures of the size in their name.
struct World
{
    World()
    {
        Kesto::InitTriRasterTable();
        folder = std::filesystem::temp_directory_path() / ("kt-ui-bench-" + std::to_string(std::rand()));
        std::filesystem::create_directories(folder);
        std::string xml = "<root>";
        auto picture = [&](const std::string& id, int width, int height) {
            const std::string path =
                (folder / (id + "_" + std::to_string(width) + "x" + std::to_string(height))).string();
            std::ofstream(path) << "x";
            xml += "<texture id='" + id + "' file='" + path + "'/>";
        };
        picture("bg", 1024, 768);
        picture("btn", 200, 48);
        picture("btn_over", 200, 48);
        picture("icon", 32, 32);
        xml += "</root>";
        textureDocument.load_string(xml.c_str());
        textures.SetLoader([](const std::string& path) {
            const size_t cut = path.rfind('_');
            const int width = std::atoi(path.c_str() + cut + 1);
            const int height = std::atoi(path.c_str() + path.find('x', cut) + 1);
            auto image = std::make_unique<Kesto::MemoryImage>();
            image->Create(width, height);
            uint32_t* pixels = image->GetPixels();
            for (int i = 0; i < width * height; ++i)
                pixels[i] = height == 768 ? 0xFF203040u : 0xC0A06030u;
            image->MarkBitsChanged();
            return image;
        });
        textures.Load(textureDocument.child("root"));
        fonts.SetFont("body", std::make_unique<BlockFont>());
        XmlDocument locDocument;
        locDocument.load_string(
            R"(<root><loc id="money" text="Money: %money%"/><loc id="play" text="Play"/></root>)");
        loc.LoadFromDocument(locDocument);
        variables.SetInt("money", 1200);
        LoadEffectBuffer(kEffects, std::strlen(kEffects));
        manager.SetScreenRects(Kesto::IntRect(0, 0, 1024, 768), Kesto::IntRect(0, 0, 1024, 768));
        screen.Create(1024, 768);
        manager.mScreenImage = &screen;
        services.widgets = &manager;
        services.textures = &textures;
        services.fonts = &fonts;
        services.loc = &loc;
        services.textVars = &variables;
    }
    ~World()
    {
        manager.RemoveAllChildren();
        dialogs.clear();
        textures.Clear();
        FreeEffectFile();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    XmlDocument textureDocument;
    TextureLibrary textures;
    KtFont fonts;
    LocTable loc;
    TextVarTable variables;
    Kesto::WidgetManager manager{nullptr};
    Kesto::MemoryImage screen;
    KtUiServices services;
    std::vector<std::unique_ptr<KtDialog>> dialogs;
};

const char* const kLabel = "<textattr id='normal' color='FFFFFFFF' font='body'/>";

// A dialog of 30 texts and 30 buttons; every third control runs the "wobble" effect.
std::string StepDialogXml(int index)
{
    std::string xml = "<element type='ktdialog' name='d" + std::to_string(index) +
                      "' x='0' y='0' width='1024' height='768'>";
    for (int i = 0; i < kTextsPerDialog + kButtonsPerDialog; ++i) {
        const bool text = i < kTextsPerDialog;
        const int x = 20 + (i % 6) * 160;
        const int y = 20 + (i / 6) * 70;
        xml += std::string("<element type='") + (text ? "kttext" : "ktbutton") + "' name='c" +
               std::to_string(i) + "' x='" + std::to_string(x) + "' y='" + std::to_string(y) +
               "' width='150' height='48' visible='1' label='" + (text ? "money" : "play") + "'" +
               (i % 3 == 0 ? " effect='wobble'" : "") + ">" + kLabel;
        if (!text)
            xml += "<texture id='normal' texture='btn'/><texture id='over' texture='btn_over'/>";
        xml += "</element>";
    }
    return xml + "</element>";
}

std::string MenuXml()
{
    std::string xml =
        "<element type='ktdialog' name='menu' x='0' y='0' width='1024' height='768' visible='1'>"
        "<texture id='normal' texture='bg'/>";
    for (int i = 0; i < 8; ++i)
        xml += "<element type='ktbutton' name='b" + std::to_string(i) + "' x='412' y='" +
               std::to_string(150 + i * 60) +
               "' width='200' height='48' visible='1' label='play' valign='0'>" + kLabel +
               "<texture id='normal' texture='btn'/><texture id='over' texture='btn_over'/></element>";
    for (int i = 0; i < 6; ++i)
        xml += "<element type='kttext' name='t" + std::to_string(i) + "' x='40' y='" +
               std::to_string(100 + i * 80) + "' width='300' height='40' visible='1' label='money'>" +
               kLabel + "</element>";
    return xml + "</element>";
}

void BuildDialogs(World& world, const std::vector<std::string>& xmls, int shown)
{
    for (size_t i = 0; i < xmls.size(); ++i) {
        XmlDocument document;
        document.load_string(xmls[i].c_str());
        auto dialog = std::make_unique<KtDialog>(nullptr, &world.services);
        dialog->LoadFromXml(document.first_child());
        world.manager.AddChild(dialog.get());
        if (int(i) == shown)
            dialog->SetVisible(true);
        world.dialogs.push_back(std::move(dialog));
    }
}

void UiStepOurs(benchmark::State& state)
{
    World world;
    std::vector<std::string> xmls;
    for (int i = 0; i < kDialogs; ++i)
        xmls.push_back(StepDialogXml(i));
    BuildDialogs(world, xmls, 0);
    for (int i = 0; i < 50; ++i)
        world.manager.UpdateFrame();
    const long before = sAllocations.load();
    long steps = 0;
    for (auto _ : state) {
        world.manager.UpdateFrame();
        ++steps;
    }
    state.counters["allocs"] = double(sAllocations.load() - before) / double(steps);
}
BENCHMARK(UiStepOurs)->Name("UiStep/ours");

// One control's transform inputs, as the candy widget keeps them.
struct FlatControl
{
    float x, y, offsetX, offsetY, pointX, pointY, rotation, scale;
    float width, height;
    bool moving;
    KtTexture* texture;
};

void UiStepMatrices(benchmark::State& state)
{
    World world;
    std::vector<std::string> xmls;
    for (int i = 0; i < kDialogs; ++i)
        xmls.push_back(StepDialogXml(i));
    BuildDialogs(world, xmls, 0);
    // The widget manager updates every dialog, shown or not: so does the flat loop.
    std::vector<FlatControl> controls;
    for (const auto& dialog : world.dialogs) {
        for (const KtChildTarget& target : dialog->GetChildTargets()) {
            KtCandyWidget* c = target.child;
            controls.push_back(FlatControl{float(c->mX), float(c->mY), 0, 0, 0, 0, 0, 1, float(c->mWidth),
                                           float(c->mHeight), c->GetEffect() != nullptr, c->GetTexture(0)});
        }
    }
    KtTexture spare;
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.005f;
        if (t > 1.0f)
            t = 0.0f;
        const Kesto::Matrix3 parent;
        for (FlatControl& c : controls) {
            if (c.moving) {
                c.rotation = 360.0f * t;
                c.offsetX = std::trunc(-200.0f + 400.0f * t);
            }
            Kesto::Matrix3 own;
            own.Translate(c.x + c.offsetX - c.pointX, c.y + c.offsetY - c.pointY);
            own.Rotate(c.rotation * 3.1415927f / 180.0f);
            own.Scale(c.scale, c.scale);
            own.Translate(c.pointX, c.pointY);
            const Kesto::Matrix3 world = parent.Multiply(own);
            const Kesto::KestoVector2 corners[4] = {
                world.TransformPoint(0, 0), world.TransformPoint(0, c.height),
                world.TransformPoint(c.width, 0), world.TransformPoint(c.width, c.height)};
            float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
            for (const Kesto::KestoVector2& p : corners) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            const Kesto::IntRect rect =
                Kesto::IntRect(int(minX), int(minY), int(maxX - minX), int(maxY - minY))
                    .Intersection(Kesto::IntRect(0, 0, 1024, 768));
            KtTexture* texture = c.texture ? c.texture : &spare;
            texture->SetTransform(world);
            texture->SetClipRect(rect);
        }
        benchmark::DoNotOptimize(spare);
    }
}
BENCHMARK(UiStepMatrices)->Name("UiStep/matrices");

void UiDrawOurs(benchmark::State& state)
{
    World world;
    BuildDialogs(world, {MenuXml()}, 0);
    world.manager.UpdateFrame();
    world.manager.DrawScreen(nullptr);
    for (auto _ : state) {
        world.dialogs[0]->MarkDirty();
        world.manager.DrawScreen(nullptr);
    }
}
BENCHMARK(UiDrawOurs)->Name("UiDraw/ours");

// Collects what the menu draws: each texture's current image at its place, each label image at
// its widget's place.
void UiDrawBlit(benchmark::State& state)
{
    World world;
    BuildDialogs(world, {MenuXml()}, 0);
    world.manager.UpdateFrame();
    world.manager.DrawScreen(nullptr);
    struct Piece
    {
        Kesto::Image* image;
        int x, y;
    };
    std::vector<Piece> pieces;
    KtDialog& menu = *world.dialogs[0];
    auto addTextures = [&](KtCandyWidget& widget) {
        for (const auto& [id, texture] : widget.GetTextures()) {
            if (!texture->IsVisible() || texture->GetFrames().empty())
                continue;
            KtImageHandle frame = texture->GetFrames()[0];
            if (Kesto::MemoryImage* image = frame.GetDesc() ? frame.GetDesc()->image.get() : nullptr)
                pieces.push_back({image, int(texture->GetTransform().m02), int(texture->GetTransform().m12)});
        }
    };
    addTextures(menu);
    for (const KtChildTarget& target : menu.GetChildTargets()) {
        addTextures(*target.child);
        Kesto::MemoryImage* label = nullptr;
        if (auto* button = dynamic_cast<KtButton*>(target.child))
            label = button->GetLabelImage();
        if (KtText* text = target.child->AsText())
            label = text->GetTextImage();
        if (label)
            pieces.push_back({label, target.child->mX, target.child->mY});
    }
    for (auto _ : state) {
        Kesto::Graphics g(&world.screen);
        g.SetColorizeImages(true);
        g.SetColor(Kesto::ColorRgba(255, 255, 255, 255));
        for (const Piece& piece : pieces)
            g.DrawImage(piece.image, piece.x, piece.y);
    }
    state.counters["pieces"] = double(pieces.size());
}
BENCHMARK(UiDrawBlit)->Name("UiDraw/blit");

} // namespace
