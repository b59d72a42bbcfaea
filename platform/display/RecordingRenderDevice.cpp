/*
 * Appends an Event for most calls to one list and then answers from a table of preset results, so
 * a run can be checked afterwards step by step. A call made to fail still appears in the list.
 * Textures are held for real in a TextureStore, and a lock hands out a pointer into their stored
 * bytes. ReleaseTexture and the palette calls leave no event, and scene and drawing calls are
 * accepted in any order.
 */
#include "platform/display/RecordingRenderDevice.h"

#include <algorithm>
#include <cstring>

namespace Kesto::Platform {

// These are only the starting values: caps is public, so a test can change them before the
// renderer asks.
RecordingRenderDevice::RecordingRenderDevice(int targetWidth, int targetHeight)
    : mTargetWidth(targetWidth), mTargetHeight(targetHeight)
{
    caps.maxTextureWidth = 2048;
    caps.maxTextureHeight = 2048;
    caps.minTextureWidth = 1;
    caps.minTextureHeight = 1;
    caps.maxTextureAspect = 0;
    caps.formatMask = kTextureA8R8G8B8 | kTextureA4R4G4B4 | kTextureR5G6B5 | kTexturePal8;
    caps.alphaPalette = true;
    caps.hardware = true;
    // 64 << 20 is 67,108,864 bytes, or 64 MiB.
    caps.videoMemory = uint64_t(64) << 20;
}

// An entry in failures stays in force for every later call of its kind until it is removed.
DDResult RecordingRenderDevice::Result(Call call) const
{
    const auto it = failures.find(call);
    return it == failures.end() ? kDD_OK : it->second;
}

DDResult RecordingRenderDevice::SetRenderTarget()
{
    events.push_back({Call::SetRenderTarget});
    return Result(Call::SetRenderTarget);
}

DDResult RecordingRenderDevice::BeginScene()
{
    events.push_back({Call::BeginScene});
    return Result(Call::BeginScene);
}

DDResult RecordingRenderDevice::EndScene()
{
    events.push_back({Call::EndScene});
    return Result(Call::EndScene);
}

DDResult RecordingRenderDevice::Clear(uint32_t argb)
{
    Event event{Call::Clear};
    event.color = argb;
    events.push_back(event);
    return Result(Call::Clear);
}

DDResult RecordingRenderDevice::CreateTexture(int width, int height, int format, TextureId* id)
{
    *id = 0;
    Event event{Call::CreateTexture};
    const DDResult result = Result(Call::CreateTexture);
    if (!Failed(result)) {
        *id = mStore.Create(width, height, format);
    }
    // Recorded only now so that the event carries the new id; a refused texture is recorded with
    // id 0.
    event.texture = *id;
    events.push_back(event);
    if (Failed(result)) {
        return result;
    }
    // The store also gives 0 for a bad size or format, which becomes an error here without any
    // preset failure.
    return *id != 0 ? kDD_OK : kDDERR_INVALIDPARAMS;
}

void RecordingRenderDevice::ReleaseTexture(TextureId id)
{
    // The copy must come before Release, which destroys the texels. An unknown id is passed over.
    if (const TextureStore::Texture* texture = mStore.Find(id)) {
        releasedTextures[id] = *texture;
    }
    mStore.Release(id);
}

DDResult RecordingRenderDevice::LockTexture(TextureId id, TextureLock* lock)
{
    Event event{Call::LockTexture};
    event.texture = id;
    events.push_back(event);
    const DDResult result = Result(Call::LockTexture);
    TextureStore::Texture* texture = mStore.Find(id);
    // A preset failure wins over an unknown id, and in both cases the caller's lock is left
    // untouched.
    if (Failed(result) || texture == nullptr) {
        return Failed(result) ? result : kDDERR_INVALIDOBJECT;
    }
    texture->locked = true;
    // Writes through this pointer change the stored texture at once, so UnlockTexture has nothing
    // to copy back. It holds until the texture is released.
    lock->bits = texture->texels.data();
    lock->pitch = texture->pitch;
    return kDD_OK;
}

DDResult RecordingRenderDevice::UnlockTexture(TextureId id)
{
    Event event{Call::UnlockTexture};
    event.texture = id;
    events.push_back(event);
    TextureStore::Texture* texture = mStore.Find(id);
    if (texture == nullptr || !texture->locked) {
        return kDDERR_NOTLOCKED;
    }
    // Cleared before the preset result is looked up, so an unlock made to fail still ends the lock
    // and a second one gives kDDERR_NOTLOCKED.
    texture->locked = false;
    return Result(Call::UnlockTexture);
}

DDResult RecordingRenderDevice::SetTexturePalette(TextureId id, const uint32_t* argb)
{
    TextureStore::Texture* texture = mStore.Find(id);
    if (texture == nullptr || texture->format != kTexturePal8) {
        return kDDERR_INVALIDOBJECT;
    }
    // The caller must supply 256 entries; the format check above ensures the stored palette has as
    // many.
    std::copy_n(argb, 256, texture->palette.begin());
    return kDD_OK;
}

DDResult RecordingRenderDevice::GetTexturePalette(TextureId id, uint32_t* argb) const
{
    const TextureStore::Texture* texture = mStore.Find(id);
    if (texture == nullptr || texture->format != kTexturePal8) {
        return kDDERR_INVALIDOBJECT;
    }
    std::copy_n(texture->palette.begin(), 256, argb);
    return kDD_OK;
}

DDResult RecordingRenderDevice::SetTexture(TextureId id)
{
    Event event{Call::SetTexture};
    event.texture = id;
    events.push_back(event);
    return Result(Call::SetTexture);
}

void RecordingRenderDevice::SetBlend(BlendFactor source, BlendFactor destination)
{
    Event event{Call::SetBlend};
    event.source = source;
    event.destination = destination;
    events.push_back(event);
}

void RecordingRenderDevice::SetLinearFilter(bool linear)
{
    Event event{Call::SetFilter};
    event.linear = linear;
    events.push_back(event);
}

DDResult RecordingRenderDevice::DrawPrimitive(Primitive type, const RenderVertex* vertices, int count)
{
    Event event{Call::DrawPrimitive};
    event.primitive = type;
    // The vertices are copied, so the caller may reuse its array straight after the call.
    event.vertices.assign(vertices, vertices + count);
    events.push_back(std::move(event));
    return Result(Call::DrawPrimitive);
}

DDResult RecordingRenderDevice::ReadTarget(uint32_t* argb)
{
    events.push_back({Call::ReadTarget});
    const DDResult result = Result(Call::ReadTarget);
    if (Failed(result)) {
        return result;
    }
    const size_t count = size_t(mTargetWidth) * size_t(mTargetHeight);
    if (!targetPictures.empty()) {
        // Each successful read uses up one picture, while a read made to fail returns earlier and
        // leaves the queue as it was.
        const std::vector<uint32_t> picture = std::move(targetPictures.front());
        targetPictures.pop_front();
        // Filling first covers a picture smaller than the target: at 100 by 100, one of 6,000
        // words leaves the last 4,000 at targetColor. A larger one is cut to the target's size.
        std::fill_n(argb, count, targetColor);
        std::copy_n(picture.begin(), std::min(count, picture.size()), argb);
    } else {
        std::fill_n(argb, count, targetColor);
    }
    return kDD_OK;
}

// The pointers lead into events, so use them before another call is recorded or the list is
// cleared.
std::vector<const RecordingRenderDevice::Event*> RecordingRenderDevice::EventsOf(Call call) const
{
    std::vector<const Event*> out;
    for (const Event& event : events) {
        if (event.call == call) {
            out.push_back(&event);
        }
    }
    return out;
}

} // namespace Kesto::Platform
