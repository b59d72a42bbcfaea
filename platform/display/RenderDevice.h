#pragma once
// The small 3D device the engine's renderer draws through: pre-transformed vertices (screen
// pixels, no transform or lighting), textures in four texel formats with a CPU copy that can be
// locked and read back, a blend and a filter chosen per draw, and a render target that can be
// read back. Two implementations: SdlRenderDevice (SDL_RenderGeometry) and RecordingRenderDevice
// (keeps every vertex and state change for tests).
#include "platform/display/DisplayResults.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Kesto::Platform {

// Texel formats; the values are the renderer's format codes (a mask of them is an int).
enum TextureFormat : int
{
    kTextureA8R8G8B8 = 1,
    kTextureA4R4G4B4 = 2,
    kTextureR5G6B5 = 4,
    kTexturePal8 = 8,
};

// Bytes per texel of a format (0 for an unknown code).
int TextureBytesPerTexel(int format);
// One texel of the format back to 0xAARRGGBB as a device samples it: 4-bit channels times 17,
// 5- and 6-bit channels widened by repeating their top bits, PAL8 through the palette.
uint32_t ExpandTexel(int format, uint32_t texel, const uint32_t* palette);

struct RenderCaps
{
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    int minTextureWidth = 0;
    int minTextureHeight = 0;
    // Largest ratio of a texture's longer to its shorter side; 0 = no limit reported.
    int maxTextureAspect = 0;
    // Texture formats offered (TextureFormat bits).
    int formatMask = 0;
    // Palettised textures may carry alpha in their palette.
    bool alphaPalette = false;
    // False for a renderer that draws with the processor only.
    bool hardware = false;
    // Bytes of video memory free for textures, and in total (0 when unknown).
    uint64_t videoMemory = 0;
};

// A pre-transformed vertex: z is 0 and rhw 1 for every vertex this system draws.
struct RenderVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0.0f;
    float v = 0.0f;

    bool operator==(const RenderVertex&) const = default;
};

enum class Primitive
{
    LineStrip,
    TriangleStrip,
    TriangleFan,
    TriangleList,
};

enum class BlendFactor
{
    One,
    SrcAlpha,
    InvSrcAlpha,
};

struct TextureLock
{
    void* bits = nullptr;
    int pitch = 0; // bytes
};

using TextureId = uint32_t; // 0 = no texture

class RenderDevice
{
public:
    virtual ~RenderDevice() = default;

    virtual RenderCaps GetCaps() const = 0;
    virtual int GetTargetWidth() const = 0;
    virtual int GetTargetHeight() const = 0;

    // Selects the device's target for drawing; a failure means nothing can be drawn.
    virtual DDResult SetRenderTarget() = 0;
    virtual DDResult BeginScene() = 0;
    virtual DDResult EndScene() = 0;
    virtual DDResult Clear(uint32_t argb) = 0;

    // Textures start with every texel 0. A refused size or format gives a failure and id 0.
    virtual DDResult CreateTexture(int width, int height, int format, TextureId* id) = 0;
    virtual void ReleaseTexture(TextureId id) = 0;
    // The CPU copy of the texels, in the texture's format, row after row at the given pitch.
    virtual DDResult LockTexture(TextureId id, TextureLock* lock) = 0;
    // Sends the texels to the device.
    virtual DDResult UnlockTexture(TextureId id) = 0;
    // 256 ARGB entries for a PAL8 texture.
    virtual DDResult SetTexturePalette(TextureId id, const uint32_t* argb) = 0;
    virtual DDResult GetTexturePalette(TextureId id, uint32_t* argb) const = 0;

    virtual DDResult SetTexture(TextureId id) = 0;
    virtual void SetBlend(BlendFactor source, BlendFactor destination) = 0;
    virtual void SetLinearFilter(bool linear) = 0;
    virtual DDResult DrawPrimitive(Primitive type, const RenderVertex* vertices, int count) = 0;

    // The target as 0xFFRRGGBB words, width * height.
    virtual DDResult ReadTarget(uint32_t* argb) = 0;
};

// The CPU copies of the textures, shared by both devices.
class TextureStore
{
public:
    struct Texture
    {
        int width = 0;
        int height = 0;
        int format = 0;
        int pitch = 0;
        std::vector<uint8_t> texels;
        std::vector<uint32_t> palette;
        bool locked = false;
    };

    TextureId Create(int width, int height, int format);
    void Release(TextureId id);
    Texture* Find(TextureId id);
    const Texture* Find(TextureId id) const;
    size_t Count() const { return mTextures.size(); }
    // The whole texture as ARGB words as the device samples it.
    static std::vector<uint32_t> Expand(const Texture& texture);

private:
    std::map<TextureId, Texture> mTextures;
    TextureId mNextId = 1;
};

} // namespace Kesto::Platform
