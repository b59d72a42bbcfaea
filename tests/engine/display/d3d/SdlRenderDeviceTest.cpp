/*
 * Draws through SDL's software renderer and reads the target back, so that what the device really
 * paints can be compared pixel by pixel. The first test goes through the 3D renderer; the next two
 * use the device directly, locking a texture to write its texels and then drawing it or locking it
 * again. The software device also serves as a card the tester has to refuse, and the last test
 * checks how single texels widen to 32-bit colour.
 */
#include "platform/display/SdlRenderDevice.h"

#include "D3DTestSupport.h"
#include "engine/display/D3DTester.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kesto::Testing {
namespace {

// Compares blue, green and red; the loop ends before shift 24, so alpha is ignored. The bytes
// become int first because an unsigned difference below zero would wrap. A difference equal to the
// tolerance passes.
bool Near(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST(SdlRenderDevice, TexturedQuadUnderTheSoftwareRendererReadsBack)
{
    auto device = Platform::SdlRenderDevice::CreateSoftware(32, 32);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->GetCaps().hardware);
    // Four 8 x 8 quadrants (SDL's software sampling may move a quadrant border by a pixel, so the
    // checks keep away from the inner borders): red, green / blue, half-transparent white.
    auto image = MakeImage(16, 16, [](int x, int y) {
        if (y < 8) {
            return x < 8 ? 0xFFFF0000u : 0xFF00FF00u;
        }
        return x < 8 ? 0xFF0000FFu : 0x80FFFFFFu;
    });
    {
        // The inner block ends the renderer while the device given to Init and the image still
        // exist.
        D3DInterface renderer;
        ASSERT_TRUE(renderer.Init(device.get()));
        // The 16 x 16 picture at (2, 3) covers x 2 to 17 and y 3 to 18, so the black cases (1, 3),
        // (18, 3), (2, 2) and (2, 19) lie just outside it.
        renderer.Blit(image.get(), 2, 3, IntRect(0, 0, 16, 16), ColorRgba::White, 0, false);
        // Covers x 24 to 26 and y 24 to 25, so (27, 24) and (24, 26) must stay black.
        renderer.FillRect(IntRect(24, 24, 3, 2), ColorRgba(255, 255, 0), 0);
        // Comes before ReadTarget, so that both draws are in the target when it is read.
        renderer.Flush();
        EXPECT_TRUE(renderer.GetRuntimeError().empty());
        std::vector<uint32_t> target(32 * 32);
        ASSERT_FALSE(Platform::Failed(device->ReadTarget(target.data())));
        const auto at = [&](int x, int y) { return target[size_t(y) * 32 + size_t(x)]; };
        // The half-transparent quadrant is white with alpha 0x80 over black: 255 * 128 / 255 =
        // 128, which is 0x80 in each channel.
        const struct
        {
            int x, y;
            uint32_t expected;
        } cases[] = {
            {2, 3, 0xFFFF0000u},   {9, 10, 0xFFFF0000u},  {12, 5, 0xFF00FF00u},  {17, 10, 0xFF00FF00u},
            {4, 13, 0xFF0000FFu},  {9, 18, 0xFF0000FFu},  {12, 13, 0xFF808080u}, {17, 18, 0xFF808080u},
            {1, 3, 0xFF000000u},   {18, 3, 0xFF000000u},  {2, 2, 0xFF000000u},   {2, 19, 0xFF000000u},
            {24, 24, 0xFFFFFF00u}, {26, 25, 0xFFFFFF00u}, {27, 24, 0xFF000000u}, {24, 26, 0xFF000000u}};
        for (const auto& c : cases) {
            EXPECT_TRUE(Near(at(c.x, c.y), c.expected, 3))
                << c.x << "," << c.y << ": " << std::hex << at(c.x, c.y) << " expected " << c.expected;
        }
        // Releases the image's textures while the renderer and the device are both still there to
        // do it.
        renderer.ReleaseImage3DData(image.get());
    }
}

// A screen-sized picture drawn one to one as a single quad reads back texel for texel, as SDL
// samples a picture it can take whole. Each of its two triangles is far larger than SDL's
// software geometry can weigh texel coordinates against (its 32-bit sums overflow past about 680
// texels), so the device hands it over in bands; blended normally or additively, with vertex
// colours or without, as a triangle list, a fan and a strip.
TEST(SdlRenderDevice, ScreenSizedPictureReadsBackTexelForTexel)
{
    constexpr int kW = 1024;
    constexpr int kH = 768;
    auto device = Platform::SdlRenderDevice::CreateSoftware(kW, kH);
    ASSERT_NE(device, nullptr);
    Platform::TextureId id = 0;
    ASSERT_FALSE(Platform::Failed(device->CreateTexture(kW, kH, Platform::kTextureA8R8G8B8, &id)));
    Platform::TextureLock lock;
    ASSERT_FALSE(Platform::Failed(device->LockTexture(id, &lock)));
    // A copy of the texels to compare with later, since the lock ends before anything is drawn.
    std::vector<uint32_t> picture(size_t(kW) * kH);
    // Red and green hold the low bytes of x and y; blue holds their high bits and three mixed
    // bits. For x 300 and y 513, red is 0x2C, green 0x01, and blue 1 | 2 << 2 | 5 << 5 = 0xA9, so
    // the texel is 0xFF2C01A9.
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Every texel differs from its neighbours and tells its place.
            const uint32_t texel = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
                                   uint32_t((x >> 8) | (y >> 8) << 2 | ((x ^ y) & 7) << 5);
            picture[size_t(y) * kW + size_t(x)] = texel;
            // Rows are stepped by the lock's pitch, which need not equal the width times 4.
            std::memcpy(static_cast<uint8_t*>(lock.bits) + size_t(y) * size_t(lock.pitch) + size_t(x) * 4,
                        &texel, 4);
        }
    }
    ASSERT_FALSE(Platform::Failed(device->UnlockTexture(id)));
    ASSERT_FALSE(Platform::Failed(device->SetTexture(id)));
    // Linear filtering could mix neighbouring texels, and the comparison needs whole ones.
    device->SetLinearFilter(false);
    // Takes 0 or 1 for each side of the picture. The half pixel makes the match one to one: pixel
    // 0 lies 0.5 from the left edge at -0.5, so its u is 0.5 / 1024, the centre of texel 0.
    const auto corner = [&](float x, float y, uint32_t diffuse) {
        Platform::RenderVertex v;
        v.x = x * kW - 0.5f;
        v.y = y * kH - 0.5f;
        v.u = x;
        v.v = y;
        v.diffuse = diffuse;
        return v;
    };
    struct Case
    {
        const char* what;
        Platform::Primitive type;
        bool additive;
        uint32_t diffuse;
    };
    const Case cases[] = {
        {"strip", Platform::Primitive::TriangleStrip, false, 0xFFFFFFFFu},
        {"additive strip", Platform::Primitive::TriangleStrip, true, 0xFFFFFFFFu},
        {"list", Platform::Primitive::TriangleList, true, 0xFFFFFFFFu},
        {"fan", Platform::Primitive::TriangleFan, false, 0xFFFFFFFFu},
        {"strip halved by its vertex colours", Platform::Primitive::TriangleStrip, false, 0xFF808080u},
    };
    for (const Case& c : cases) {
        // Each case needs a black target: the additive blend would otherwise add to the picture
        // left by the case before.
        ASSERT_FALSE(Platform::Failed(device->Clear(0xFF000000u)));
        // Over black, the normal blend and the additive one both leave the opaque texels.
        device->SetBlend(Platform::BlendFactor::SrcAlpha,
                         c.additive ? Platform::BlendFactor::One : Platform::BlendFactor::InvSrcAlpha);
        std::vector<Platform::RenderVertex> vertices;
        const auto tl = corner(0, 0, c.diffuse), tr = corner(1, 0, c.diffuse), bl = corner(0, 1, c.diffuse),
                   br = corner(1, 1, c.diffuse);
        // The same rectangle in the order each type needs. Strip and list split it along the
        // diagonal from top right to bottom left, the fan along the one from top left to bottom
        // right.
        switch (c.type) {
        case Platform::Primitive::TriangleStrip:
            vertices = {tl, tr, bl, br};
            break;
        case Platform::Primitive::TriangleList:
            vertices = {tl, tr, bl, tr, br, bl};
            break;
        default:
            vertices = {tl, tr, br, bl};
            break;
        }
        ASSERT_FALSE(Platform::Failed(device->DrawPrimitive(c.type, vertices.data(), int(vertices.size()))))
            << c.what;
        std::vector<uint32_t> target(size_t(kW) * kH);
        ASSERT_FALSE(Platform::Failed(device->ReadTarget(target.data())));
        // SDL's nearest sampling of a picture drawn one to one reads, for some pixels, the texel a
        // column or a row back (whole, small pictures too); a sum that overflowed reads texels
        // from anywhere.
        const auto texel = [&](int x, int y) {
            // The clamp covers the first row and column, where the texel one step back would have
            // a negative index.
            const uint32_t t = picture[size_t(std::max(y, 0)) * kW + size_t(std::max(x, 0))];
            if (c.diffuse == 0xFFFFFFFFu) {
                return t;
            }
            // SDL's modulation: each channel times 128 / 255, rounded down.
            uint32_t halved = 0xFF000000u;
            // Integer division rounds down: a red of 0x2C, 44, gives 44 * 128 / 255 = 22. Alpha
            // stays 0xFF because the vertex alpha is 0xFF.
            for (int shift = 0; shift < 24; shift += 8) {
                halved |= (((t >> shift) & 0xFF) * 128 / 255) << shift;
            }
            return halved;
        };
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t got = target[size_t(y) * kW + size_t(x)];
                const bool near = got == texel(x, y) || got == texel(x - 1, y) || got == texel(x, y - 1) ||
                                  got == texel(x - 1, y - 1);
                // A fatal check, so that a bad picture stops at its first wrong pixel instead of
                // reporting up to 786432 of them.
                ASSERT_TRUE(near) << c.what << " at " << x << "," << y << std::hex << ": " << got;
            }
        }
    }
    device->ReleaseTexture(id);
}

TEST(SdlRenderDevice, TexelsReadBackFromEveryFormat)
{
    auto device = Platform::SdlRenderDevice::CreateSoftware(8, 8);
    ASSERT_NE(device, nullptr);
    const struct
    {
        int format;
        uint32_t texel;
    } cases[] = {{Platform::kTextureA8R8G8B8, 0x80123456u},
                 {Platform::kTextureA4R4G4B4, 0x8ACEu},
                 {Platform::kTextureR5G6B5, 0xF81Fu},
                 {Platform::kTexturePal8, 7u}};
    for (const auto& c : cases) {
        Platform::TextureId id = 0;
        ASSERT_FALSE(Platform::Failed(device->CreateTexture(2, 2, c.format, &id)));
        Platform::TextureLock lock;
        ASSERT_FALSE(Platform::Failed(device->LockTexture(id, &lock)));
        // Writes the first texel only, in as many bytes as the format uses. These are the low
        // bytes of the 32-bit value on a little-endian machine.
        std::memcpy(lock.bits, &c.texel, size_t(Platform::TextureBytesPerTexel(c.format)));
        ASSERT_FALSE(Platform::Failed(device->UnlockTexture(id)));
        // Locks a second time, so the value has to survive the unlock and not just sit in the
        // first lock's memory.
        ASSERT_FALSE(Platform::Failed(device->LockTexture(id, &lock)));
        // Must start at zero: narrower formats fill only part of it, and the comparison below uses
        // all 32 bits.
        uint32_t back = 0;
        std::memcpy(&back, lock.bits, size_t(Platform::TextureBytesPerTexel(c.format)));
        EXPECT_EQ(back, c.texel) << c.format;
        device->UnlockTexture(id);
        device->ReleaseTexture(id);
    }
}

// The machine has ample memory and a recent driver year, and the factory returns a working device.
// The refusal therefore comes from the device not being hardware, and reads the same as when no
// device could be created.
TEST(SdlRenderDevice, TesterRefusesTheSoftwareRenderer)
{
    D3DTestMachine machine;
    machine.videoMemory = uint64_t(256) << 20;
    machine.driverYear = 2010;
    machine.cardListFolder = "/nonexistent-card-lists";
    D3DTester tester;
    tester.RunTest(machine, [](int width, int height, Platform::DDResult*) {
        return std::unique_ptr<Platform::RenderDevice>(
            Platform::SdlRenderDevice::CreateSoftware(width, height));
    });
    EXPECT_EQ(tester.mFailureReason, "DXError - CreateDevice: DDERR_NODIRECTDRAWHW");
    EXPECT_FALSE(tester.IsSupported());
}

TEST(RenderDevice, ExpandTexelWidensEachFormat)
{
    // Entries after the second are zero, so only index 1 gives 0x11223344.
    const uint32_t palette[256] = {0, 0x11223344u};
    // Narrow channels widen by repeating their top bits, so full stays full: 4-bit 0xA becomes
    // 0xAA. In 0x8410, red and blue are 16, giving 16 << 3 | 16 >> 2 = 0x84, and green is 32,
    // giving 32 << 2 | 32 >> 4 = 0x82. An unknown format, 99, gives 0.
    const struct
    {
        int format;
        uint32_t texel;
        uint32_t argb;
    } cases[] = {{Platform::kTextureA8R8G8B8, 0x80123456u, 0x80123456u},
                 {Platform::kTextureA4R4G4B4, 0xF0A5u, 0xFF00AA55u},
                 {Platform::kTextureR5G6B5, 0xFFFFu, 0xFFFFFFFFu},
                 {Platform::kTextureR5G6B5, 0x8410u, 0xFF848284u},
                 {Platform::kTexturePal8, 1u, 0x11223344u},
                 {99, 5u, 0u}};
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::ExpandTexel(c.format, c.texel, palette), c.argb) << c.format << " " << c.texel;
    }
}

} // namespace
} // namespace Kesto::Testing
