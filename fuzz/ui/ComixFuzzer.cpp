// Reads the input as a cutscene document and loads its first "comix" element (pictures and pages
// come from an in-memory loader, texts from a block font, sounds from a recording sound library),
// then runs 2000 updates of the cutscene clock with a click now and then, and draws the result
// once into a memory image.
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/ProfileFormat.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "game/shell/SquallDevice.h"
#include "game/ui/ComixScene.h"
#include "game/ui/KtFont.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Glyphs are plain blocks: text rendering runs without font files.
class BlockFont : public Kesto::Font
{
public:
    BlockFont()
    {
        // DrawString starts a block at y - 9 and makes it 12 high, so 3 rows fall below the
        // baseline.
        mAscent = 9;
        mHeight = 12;
    }
    // The 7 must match the step in DrawString: three characters measure 21, and the last 6-wide
    // block leaves one pixel of gap.
    int StringWidth(const std::u16string& text) override { return int(text.size()) * 7; }
    void DrawString(Kesto::Graphics* g, int x, int y, const std::u16string& text,
                    const Kesto::ColorRgba& color, const Kesto::IntRect& clipRect) override
    {
        // Colour and clip are set on a copy so the caller's Graphics keeps its own.
        Kesto::Graphics copy(*g);
        copy.SetColor(color);
        copy.SetClipRect(clipRect);
        // Long texts stop after 256 blocks, though StringWidth still counts every character.
        for (size_t i = 0; i < text.size() && i < 256; ++i)
            copy.FillRect(x + int(i) * 7, y - mAscent, 6, mHeight);
    }
    Kesto::Font* Duplicate() override { return new BlockFont(*this); }
};

// Atlas pages (names ending in "_NN.png") are 64 x 64, every other picture 24 x 16.
std::unique_ptr<Kesto::MemoryImage> MakeImage(const std::string& path)
{
    // The length test comes first so that size() - 7 cannot wrap. The two characters after the
    // underscore are not checked: "a_xy.png" counts as a page too, while "_00.png" is one
    // character too short.
    const bool page =
        path.size() > 7 && path.compare(path.size() - 4, 4, ".png") == 0 && path[path.size() - 7] == '_';
    auto image = std::make_unique<Kesto::MemoryImage>();
    const int width = page ? 64 : 24;
    const int height = page ? 64 : 16;
    image->Create(width, height);
    uint32_t* bits = image->GetPixels();
    // The product wraps as unsigned and the shift by 8 clears its top byte, so every pixel stays
    // opaque while its colour varies.
    for (int i = 0; i < width * height; ++i)
        bits[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    image->MarkBitsChanged();
    return image;
}

// What the cutscene's services point to, built once and shared by all inputs.
struct World
{
    World()
    {
        Kesto::InitTriRasterTable();
        auto recording = std::make_unique<RecordingSoundLibrary>();
        // Taken before the move below, which leaves recording null.
        library = recording.get();
        device = std::make_unique<SquallDevice>(std::move(recording));
        device->Start(nullptr);
        library->SetFileCallbacks(SoundFileCallbacks{});
        const char config[] = R"(<root>
            <sounds><sound name="window_open" path="a.wav"/><sound name="click" path="b.wav" loop="1"/></sounds>
            <music><stream name="comix"><track path="m.ogg"/></stream></music></root>)";
        // The - 1 leaves out the literal's terminating null.
        XmlLoadBuffer(config, sizeof(config) - 1, document);
        sounds.LoadSounds(document.child("root"));
        music.LoadMusic(document.child("root"));
        fonts.SetFont("text", std::make_unique<BlockFont>());
        options.soundVolume = 70;
        options.musicVolume = 40;
        screen.Create(320, 240);
    }

    XmlDocument document;
    RecordingSoundLibrary* library = nullptr;
    std::unique_ptr<SquallDevice> device;
    KtSoundManager sounds;
    KtMusic music;
    KtFont fonts;
    ProfileHeader options;
    Kesto::MemoryImage screen;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the device, sounds and fonts are set up on the first input only.
    static World world;
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    XmlNode comix = document.document_element();
    // The element may be the root itself or be looked up from it.
    if (std::string(comix.name()) != "comix")
        comix = XmlSelectNode(comix, "comix");

    ComixServices services;
    services.fonts = &world.fonts;
    services.sounds = &world.sounds;
    services.music = &world.music;
    services.options = &world.options;
    services.imageLoader = MakeImage;
    {
        // The scene is destroyed at the end of this block, before the recorded calls are cleared,
        // so calls made while it is torn down are cleared too.
        ComixScene scene(services);
        scene.Load(comix);
        for (int step = 0; step < 2000; ++step) {
            scene.AdvanceClock(0.01f);
            scene.UpdateEpisodes();
            // The first click comes at step 96, the next at 193, 20 in all.
            if (step % 97 == 96)
                scene.Skip();
        }
        // The screen is shared between inputs and would otherwise still hold the previous drawing.
        world.screen.ClearAll();
        Kesto::Graphics g(&world.screen);
        g.SetColor(Kesto::ColorRgba(20, 30, 40));
        scene.Draw(g, 320, 240);
    }
    // The library outlives this input, so its record would otherwise carry over to the next one.
    world.library->ClearCalls();
    return 0;
}
