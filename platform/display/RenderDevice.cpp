/*
 * Keeps textures in memory in their own texel format and turns them back into 32-bit colours.
 * Create lays out zeroed rows without padding and gives an id, Find reaches the stored bytes
 * through it, and Expand reads them texel by texel.
 */
#include "platform/display/RenderDevice.h"

#include <cstring>

namespace Kesto::Platform {

int TextureBytesPerTexel(int format)
{
    switch (format) {
    case kTextureA8R8G8B8:
        return 4;
    case kTextureA4R4G4B4:
    case kTextureR5G6B5:
        return 2;
    case kTexturePal8:
        return 1;
    default:
        return 0;
    }
}

uint32_t ExpandTexel(int format, uint32_t t, const uint32_t* palette)
{
    switch (format) {
    case kTextureA8R8G8B8:
        return t;
    case kTextureA4R4G4B4:
        // 0xF800 has alpha 15 and red 8, which become 255 and 136, giving 0xFF880000.
        return (((t >> 12) & 0xF) * 17u) << 24 | (((t >> 8) & 0xF) * 17u) << 16 |
               (((t >> 4) & 0xF) * 17u) << 8 | (t & 0xF) * 17u;
    case kTextureR5G6B5: {
        const uint32_t r = (t >> 11) & 0x1F;
        const uint32_t g = (t >> 5) & 0x3F;
        const uint32_t b = t & 0x1F;
        // The format has no alpha, so the result is opaque. Red 31 becomes 248 | 7 = 255, where
        // the shift alone would stop at 248.
        return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
    }
    case kTexturePal8:
        // The mask keeps the index within 256 entries; without a palette the texel is transparent
        // black.
        return palette != nullptr ? palette[t & 0xFF] : 0u;
    default:
        return 0;
    }
}

TextureId TextureStore::Create(int width, int height, int format)
{
    const int bytes = TextureBytesPerTexel(format);
    // The upper bound also keeps the pitch small: at most 4096 * 4 = 16,384 bytes.
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || bytes == 0) {
        return 0;
    }
    Texture texture;
    texture.width = width;
    texture.height = height;
    texture.format = format;
    texture.pitch = width * bytes;
    texture.texels.assign(size_t(texture.pitch) * size_t(height), 0);
    if (format == kTexturePal8) {
        texture.palette.assign(256, 0);
    }
    // Ids count up from 1, so 0 stays free to mean failure and a released id is not given to the
    // next texture.
    const TextureId id = mNextId++;
    mTextures.emplace(id, std::move(texture));
    return id;
}

void TextureStore::Release(TextureId id)
{
    mTextures.erase(id);
}

// The pointer stays good while other textures are added or released, because map entries do not
// move.
TextureStore::Texture* TextureStore::Find(TextureId id)
{
    const auto it = mTextures.find(id);
    return it == mTextures.end() ? nullptr : &it->second;
}

const TextureStore::Texture* TextureStore::Find(TextureId id) const
{
    const auto it = mTextures.find(id);
    return it == mTextures.end() ? nullptr : &it->second;
}

std::vector<uint32_t> TextureStore::Expand(const Texture& texture)
{
    std::vector<uint32_t> out(size_t(texture.width) * size_t(texture.height));
    const int bytes = TextureBytesPerTexel(texture.format);
    const uint32_t* palette = texture.palette.empty() ? nullptr : texture.palette.data();
    for (int y = 0; y < texture.height; ++y) {
        const uint8_t* row = texture.texels.data() + size_t(y) * size_t(texture.pitch);
        for (int x = 0; x < texture.width; ++x) {
            // Zeroed first because the copy fills only 1, 2 or 4 bytes. On a little-endian
            // processor these are the low ones, so bytes 00 F8 read as 0xF800.
            uint32_t t = 0;
            std::memcpy(&t, row + size_t(x) * size_t(bytes), size_t(bytes));
            out[size_t(y) * size_t(texture.width) + size_t(x)] = ExpandTexel(texture.format, t, palette);
        }
    }
    return out;
}

} // namespace Kesto::Platform
