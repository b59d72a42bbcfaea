#include "platform/display/SdlRenderDevice.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace Kesto::Platform {

struct SdlRenderDevice::State
{
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    TextureStore store;
    std::map<TextureId, SDL_Texture*> textures;
    TextureId current = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool linear = false;
    bool hardware = false;
    int maxTextureWidth = 2048;
    int maxTextureHeight = 2048;

    ~State()
    {
        for (auto& entry : textures) {
            SDL_DestroyTexture(entry.second);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
    }
};

namespace {

// SDL 2.26's software geometry weighs a textured triangle's texel coordinates by the triangle's
// doubled area in half pixels in 32-bit ints: a triangle of a few hundred thousand pixels over a
// picture wider or taller than about 680 texels overflows them, and its pixels then read texels
// at wrapped-around places, outside the picture too. Such a triangle goes to SDL cut into
// horizontal bands low enough that every piece keeps its sums within half the int range.
constexpr double kTexelSumLimit = double(1 << 30);

// The place on the edge from `from` to `to` where it crosses the row line y. Worked out from
// the edge's first vertex (by index) whichever way it is walked, so the two bands on either
// side of a cut share the very same point.
SDL_Vertex CrossAt(const SDL_Vertex& from, const SDL_Vertex& to, float y)
{
    const float t = (y - from.position.y) / (to.position.y - from.position.y);
    SDL_Vertex at;
    at.position = {from.position.x + t * (to.position.x - from.position.x), y};
    at.tex_coord = {from.tex_coord.x + t * (to.tex_coord.x - from.tex_coord.x),
                    from.tex_coord.y + t * (to.tex_coord.y - from.tex_coord.y)};
    const auto channel = [t](Uint8 a, Uint8 b) {
        return Uint8(std::lround(float(a) + t * (float(b) - float(a))));
    };
    at.color = {channel(from.color.r, to.color.r), channel(from.color.g, to.color.g),
                channel(from.color.b, to.color.b), channel(from.color.a, to.color.a)};
    return at;
}

// A triangle's box and how many rows of it SDL can take at a time.
struct TriangleExtent
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    double rows = 0.0;
    bool finite = false;
};

TriangleExtent Measure(const std::vector<SDL_Vertex>& in, const int (&corners)[3], int textureWidth,
                       int textureHeight)
{
    TriangleExtent e;
    e.left = e.right = in[size_t(corners[0])].position.x;
    e.top = e.bottom = in[size_t(corners[0])].position.y;
    double texels = 0.0;
    for (const int i : corners) {
        const SDL_Vertex& v = in[size_t(i)];
        e.left = std::min(e.left, v.position.x);
        e.right = std::max(e.right, v.position.x);
        e.top = std::min(e.top, v.position.y);
        e.bottom = std::max(e.bottom, v.position.y);
        texels = std::max({texels, std::fabs(double(v.tex_coord.x) * textureWidth),
                           std::fabs(double(v.tex_coord.y) * textureHeight)});
    }
    // Every piece's doubled area in half pixels (at most 8 x width x height of its box) times
    // any texel coordinate or difference of two (at most 2 x texels + 1).
    const double weight = 8.0 * (double(e.right - e.left) + 1.0) * (2.0 * texels + 2.0);
    e.rows = kTexelSumLimit / weight;
    e.finite = std::isfinite(e.left + e.right + e.top + e.bottom) && std::isfinite(weight);
    return e;
}

// Appends the triangle (a, b, c) of `in` to `out` and `indices`: whole, or, when its texel sums
// would overflow inside SDL, cut into bands, each band's part of the triangle a fan of its own
// (the corners on the cuts follow the triangle's own mapping; SDL samples each part as it samples
// a picture it takes whole, to within the texel its nearest sampling may already miss by).
void AddTriangle(const std::vector<SDL_Vertex>& in, int a, int b, int c, int textureWidth, int textureHeight,
                 std::vector<SDL_Vertex>& out, std::vector<int>& indices)
{
    const int corners[3] = {a, b, c};
    const TriangleExtent extent = Measure(in, corners, textureWidth, textureHeight);
    const float top = extent.top;
    const float bottom = extent.bottom;
    const double band = std::max(1.0, std::floor(extent.rows));
    // Far past any screen the cut would only make pieces SDL clips away: such a triangle goes
    // whole, as before.
    constexpr double kMostBands = 4096.0;
    if (!extent.finite || double(bottom - top) <= extent.rows || double(bottom - top) / band > kMostBands) {
        const int first = int(out.size());
        for (const int i : corners) {
            out.push_back(in[size_t(i)]);
        }
        indices.insert(indices.end(), {first, first + 1, first + 2});
        return;
    }
    for (float from = std::floor(top); from < bottom; from += float(band)) {
        const float to = from + float(band);
        // The triangle cut to from <= y <= to, walked edge by edge: each corner inside, then
        // where the edge crosses the band's lines, in the order the walk meets them.
        SDL_Vertex piece[9]; // a corner and two crossings per edge at the most
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const int start = corners[k];
            const int end = corners[(k + 1) % 3];
            const SDL_Vertex& s = in[size_t(start)];
            const SDL_Vertex& e = in[size_t(end)];
            if (s.position.y >= from && s.position.y <= to) {
                piece[count++] = s;
            }
            const SDL_Vertex& first = start < end ? s : e;
            const SDL_Vertex& second = start < end ? e : s;
            float lines[2] = {from, to};
            if (e.position.y < s.position.y) {
                std::swap(lines[0], lines[1]);
            }
            for (const float line : lines) {
                if ((s.position.y < line && e.position.y > line) ||
                    (s.position.y > line && e.position.y < line)) {
                    piece[count++] = CrossAt(first, second, line);
                }
            }
        }
        const int base = int(out.size());
        out.insert(out.end(), piece, piece + count);
        for (int k = 2; k < count; ++k) {
            indices.insert(indices.end(), {base, base + k - 1, base + k});
        }
    }
}

} // namespace

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::CreateSoftware(int width, int height)
{
    if (width < 1 || height < 1) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (state->surface == nullptr) {
        return nullptr;
    }
    state->renderer = SDL_CreateSoftwareRenderer(state->surface);
    if (state->renderer == nullptr) {
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(state->renderer, &info) == 0) {
        state->hardware =
            (info.flags & SDL_RENDERER_ACCELERATED) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
        if (info.max_texture_width > 0) {
            state->maxTextureWidth = std::min(2048, info.max_texture_width);
        }
        if (info.max_texture_height > 0) {
            state->maxTextureHeight = std::min(2048, info.max_texture_height);
        }
    }
    return std::unique_ptr<SdlRenderDevice>(new SdlRenderDevice(std::move(state), width, height));
}

SdlRenderDevice::SdlRenderDevice(std::unique_ptr<State> state, int width, int height)
    : mState(std::move(state)), mWidth(width), mHeight(height)
{}

SdlRenderDevice::~SdlRenderDevice() = default;

RenderCaps SdlRenderDevice::GetCaps() const
{
    RenderCaps caps;
    caps.maxTextureWidth = mState->maxTextureWidth;
    caps.maxTextureHeight = mState->maxTextureHeight;
    caps.minTextureWidth = 1;
    caps.minTextureHeight = 1;
    caps.maxTextureAspect = 0;
    // Every format is expanded to ARGB on its way to SDL, so all of them are offered.
    caps.formatMask = kTextureA8R8G8B8 | kTextureA4R4G4B4 | kTextureR5G6B5 | kTexturePal8;
    caps.alphaPalette = true;
    caps.hardware = mState->hardware;
    // SDL reports no video memory figure: a hardware renderer is taken to have plenty.
    caps.videoMemory = mState->hardware ? uint64_t(256) << 20 : 0;
    return caps;
}

DDResult SdlRenderDevice::SetRenderTarget()
{
    return kDD_OK;
}

DDResult SdlRenderDevice::BeginScene()
{
    return kDD_OK;
}

DDResult SdlRenderDevice::EndScene()
{
    SDL_RenderFlush(mState->renderer);
    return kDD_OK;
}

DDResult SdlRenderDevice::Clear(uint32_t argb)
{
    SDL_SetRenderDrawBlendMode(mState->renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mState->renderer, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb),
                           Uint8(argb >> 24));
    const int failed = SDL_RenderClear(mState->renderer);
    return failed != 0 ? kDDERR_GENERIC : kDD_OK;
}

DDResult SdlRenderDevice::CreateTexture(int width, int height, int format, TextureId* id)
{
    *id = 0;
    if (width > mState->maxTextureWidth || height > mState->maxTextureHeight) {
        return kDDERR_INVALIDPARAMS;
    }
    const TextureId created = mState->store.Create(width, height, format);
    if (created == 0) {
        return kDDERR_INVALIDPIXELFORMAT;
    }
    SDL_Texture* texture = SDL_CreateTexture(mState->renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) {
        mState->store.Release(created);
        return kDDERR_OUTOFVIDEOMEMORY;
    }
    const std::vector<uint32_t> zero(size_t(width) * size_t(height), 0u);
    SDL_UpdateTexture(texture, nullptr, zero.data(), width * 4);
    mState->textures[created] = texture;
    *id = created;
    return kDD_OK;
}

void SdlRenderDevice::ReleaseTexture(TextureId id)
{
    const auto it = mState->textures.find(id);
    if (it != mState->textures.end()) {
        SDL_DestroyTexture(it->second);
        mState->textures.erase(it);
    }
    mState->store.Release(id);
    if (mState->current == id) {
        mState->current = 0;
    }
}

DDResult SdlRenderDevice::LockTexture(TextureId id, TextureLock* lock)
{
    TextureStore::Texture* texture = mState->store.Find(id);
    if (texture == nullptr) {
        return kDDERR_INVALIDOBJECT;
    }
    texture->locked = true;
    lock->bits = texture->texels.data();
    lock->pitch = texture->pitch;
    return kDD_OK;
}

DDResult SdlRenderDevice::UnlockTexture(TextureId id)
{
    TextureStore::Texture* texture = mState->store.Find(id);
    const auto it = mState->textures.find(id);
    if (texture == nullptr || it == mState->textures.end() || !texture->locked) {
        return kDDERR_NOTLOCKED;
    }
    texture->locked = false;
    const std::vector<uint32_t> argb = TextureStore::Expand(*texture);
    return SDL_UpdateTexture(it->second, nullptr, argb.data(), texture->width * 4) != 0 ? kDDERR_GENERIC
                                                                                        : kDD_OK;
}

DDResult SdlRenderDevice::SetTexturePalette(TextureId id, const uint32_t* argb)
{
    TextureStore::Texture* texture = mState->store.Find(id);
    if (texture == nullptr || texture->format != kTexturePal8) {
        return kDDERR_INVALIDOBJECT;
    }
    std::copy_n(argb, 256, texture->palette.begin());
    const auto it = mState->textures.find(id);
    const std::vector<uint32_t> expanded = TextureStore::Expand(*texture);
    SDL_UpdateTexture(it->second, nullptr, expanded.data(), texture->width * 4);
    return kDD_OK;
}

DDResult SdlRenderDevice::GetTexturePalette(TextureId id, uint32_t* argb) const
{
    const TextureStore::Texture* texture = mState->store.Find(id);
    if (texture == nullptr || texture->format != kTexturePal8) {
        return kDDERR_INVALIDOBJECT;
    }
    std::copy_n(texture->palette.begin(), 256, argb);
    return kDD_OK;
}

DDResult SdlRenderDevice::SetTexture(TextureId id)
{
    if (id != 0 && mState->textures.count(id) == 0) {
        return kDDERR_INVALIDOBJECT;
    }
    mState->current = id;
    return kDD_OK;
}

void SdlRenderDevice::SetBlend(BlendFactor source, BlendFactor destination)
{
    if (source == BlendFactor::SrcAlpha && destination == BlendFactor::InvSrcAlpha) {
        mState->blend = SDL_BLENDMODE_BLEND;
    } else if (source == BlendFactor::SrcAlpha && destination == BlendFactor::One) {
        mState->blend = SDL_BLENDMODE_ADD;
    } else {
        const auto factor = [](BlendFactor f) {
            switch (f) {
            case BlendFactor::One:
                return SDL_BLENDFACTOR_ONE;
            case BlendFactor::SrcAlpha:
                return SDL_BLENDFACTOR_SRC_ALPHA;
            case BlendFactor::InvSrcAlpha:
                return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
            }
            return SDL_BLENDFACTOR_ONE;
        };
        mState->blend =
            SDL_ComposeCustomBlendMode(factor(source), factor(destination), SDL_BLENDOPERATION_ADD,
                                       factor(source), factor(destination), SDL_BLENDOPERATION_ADD);
    }
}

void SdlRenderDevice::SetLinearFilter(bool linear)
{
    mState->linear = linear;
}

DDResult SdlRenderDevice::DrawPrimitive(Primitive type, const RenderVertex* vertices, int count)
{
    SDL_Renderer* renderer = mState->renderer;
    if (count < 2) {
        return kDDERR_INVALIDPARAMS;
    }
    if (type == Primitive::LineStrip) {
        std::vector<SDL_FPoint> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            points[size_t(i)] = {vertices[i].x + 0.5f, vertices[i].y + 0.5f};
        }
        const uint32_t c = vertices[0].diffuse;
        if (SDL_SetRenderDrawBlendMode(renderer, mState->blend) != 0) {
            return kDDERR_UNSUPPORTED;
        }
        SDL_SetRenderDrawColor(renderer, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), Uint8(c >> 24));
        return SDL_RenderDrawLinesF(renderer, points.data(), count) != 0 ? kDDERR_GENERIC : kDD_OK;
    }

    std::vector<SDL_Vertex> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const RenderVertex& v = vertices[i];
        out[size_t(i)].position = {v.x + 0.5f, v.y + 0.5f};
        out[size_t(i)].color = {Uint8(v.diffuse >> 16), Uint8(v.diffuse >> 8), Uint8(v.diffuse),
                                Uint8(v.diffuse >> 24)};
        out[size_t(i)].tex_coord = {v.u, v.v};
    }
    std::vector<int> indices;
    switch (type) {
    case Primitive::TriangleStrip:
        for (int i = 2; i < count; ++i) {
            indices.insert(indices.end(), {i - 2, i - 1, i});
        }
        break;
    case Primitive::TriangleFan:
        for (int i = 2; i < count; ++i) {
            indices.insert(indices.end(), {0, i - 1, i});
        }
        break;
    case Primitive::TriangleList:
        for (int i = 0; i + 2 < count; i += 3) {
            indices.insert(indices.end(), {i, i + 1, i + 2});
        }
        break;
    case Primitive::LineStrip:
        break;
    }
    if (indices.empty()) {
        return kDDERR_INVALIDPARAMS;
    }
    SDL_Texture* texture = nullptr;
    if (mState->current != 0) {
        texture = mState->textures[mState->current];
        if (const TextureStore::Texture* texels = mState->store.Find(mState->current); texels != nullptr) {
            std::vector<SDL_Vertex> cut;
            std::vector<int> cutIndices;
            for (size_t i = 0; i + 2 < indices.size(); i += 3) {
                AddTriangle(out, indices[i], indices[i + 1], indices[i + 2], texels->width, texels->height,
                            cut, cutIndices);
            }
            out = std::move(cut);
            indices = std::move(cutIndices);
        }
        if (SDL_SetTextureBlendMode(texture, mState->blend) != 0) {
            return kDDERR_UNSUPPORTED;
        }
        SDL_SetTextureScaleMode(texture, mState->linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    } else if (SDL_SetRenderDrawBlendMode(renderer, mState->blend) != 0) {
        return kDDERR_UNSUPPORTED;
    }
    const int failed = SDL_RenderGeometry(renderer, texture, out.data(), int(out.size()), indices.data(),
                                          int(indices.size()));
    return failed != 0 ? kDDERR_GENERIC : kDD_OK;
}

DDResult SdlRenderDevice::ReadTarget(uint32_t* argb)
{
    SDL_RenderFlush(mState->renderer);
    if (SDL_RenderReadPixels(mState->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb, mWidth * 4) != 0) {
        return kDDERR_GENERIC;
    }
    const size_t count = size_t(mWidth) * size_t(mHeight);
    for (size_t i = 0; i < count; ++i) {
        argb[i] |= 0xFF000000u;
    }
    return kDD_OK;
}

} // namespace Kesto::Platform
