#include "platform/display/SdlRenderDevice.h"

#include <SDL.h>
#include <algorithm>
#include <map>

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
        if (SDL_SetTextureBlendMode(texture, mState->blend) != 0) {
            return kDDERR_UNSUPPORTED;
        }
        SDL_SetTextureScaleMode(texture, mState->linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    } else if (SDL_SetRenderDrawBlendMode(renderer, mState->blend) != 0) {
        return kDDERR_UNSUPPORTED;
    }
    const int failed =
        SDL_RenderGeometry(renderer, texture, out.data(), count, indices.data(), int(indices.size()));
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
