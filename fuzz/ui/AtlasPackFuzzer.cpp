// Reads the input as an atlas pack index (pages made in memory, two of 64 x 32 and 16 x 16 and
// no more), resolves every indexed name and a name the pack lacks, and draws each found picture
// from its page into a memory image.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "game/ui/AtlasImageRef.h"
#include "game/ui/AtlasPack.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<Kesto::MemoryImage> MakePage(const std::string& path)
{
    int width = 0;
    int height = 0;
    if (path == "intro_00.png")
        width = 64, height = 32;
    else if (path == "intro_01.png")
        width = 16, height = 16;
    else
        return nullptr;
    auto image = std::make_unique<Kesto::MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetPixels();
    for (int i = 0; i < width * height; ++i)
        bits[i] = 0xFF000000u | uint32_t(i * 40503u);
    image->MarkBitsChanged();
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool filled = (Kesto::InitTriRasterTable(), true);
    (void)filled;
    static Kesto::MemoryImage screen;
    if (screen.GetWidth() == 0)
        screen.Create(96, 64);

    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    AtlasPack pack("intro", document.document_element(), MakePage);
    Kesto::Graphics g(&screen);
    int drawn = 0;
    for (XmlNode image : XmlSelectNode(document, "atlas_content").children("image")) {
        std::string name;
        XmlGetAttrStringA(image, "name", name);
        const AtlasImageRef ref = AtlasImageRef::Resolve(&pack, name, MakePage);
        ref.GetWidth();
        ref.GetHeight();
        if (Kesto::Image* page = ref.GetImage(); page != nullptr && drawn < 64) {
            Kesto::Matrix3 place;
            place.Translate(float(drawn % 8), float(drawn / 8));
            g.DrawImageTransformed(page, place, ref.GetSourceRect(), float(ref.GetOffsetX() % 64),
                                   float(ref.GetOffsetY() % 64));
            ++drawn;
        }
    }
    AtlasImageRef::Resolve(&pack, "Not\\In\\The.Pack", MakePage);
    return 0;
}
