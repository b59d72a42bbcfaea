#pragma once
// A render device that draws nothing: it keeps every state change and primitive in order, and
// answers read-backs of its target from pictures the test sets. Calls can be made to fail.
#include "platform/display/RenderDevice.h"

#include <deque>
#include <string>

namespace Kesto::Platform {

class RecordingRenderDevice : public RenderDevice
{
public:
    enum class Call
    {
        SetRenderTarget,
        BeginScene,
        EndScene,
        Clear,
        CreateTexture,
        LockTexture,
        UnlockTexture,
        SetTexture,
        SetBlend,
        SetFilter,
        DrawPrimitive,
        ReadTarget,
    };

    struct Event
    {
        Event(Call kind = Call::Clear) : call(kind) {} // NOLINT: events are written as {Call::...}

        Call call = Call::Clear;
        TextureId texture = 0;
        Primitive primitive = Primitive::TriangleStrip;
        std::vector<RenderVertex> vertices;
        BlendFactor source = BlendFactor::One;
        BlendFactor destination = BlendFactor::One;
        bool linear = false;
        uint32_t color = 0;
    };

    RecordingRenderDevice(int targetWidth = 100, int targetHeight = 100);

    RenderCaps GetCaps() const override { return caps; }
    int GetTargetWidth() const override { return mTargetWidth; }
    int GetTargetHeight() const override { return mTargetHeight; }
    DDResult SetRenderTarget() override;
    DDResult BeginScene() override;
    DDResult EndScene() override;
    DDResult Clear(uint32_t argb) override;
    DDResult CreateTexture(int width, int height, int format, TextureId* id) override;
    void ReleaseTexture(TextureId id) override;
    DDResult LockTexture(TextureId id, TextureLock* lock) override;
    DDResult UnlockTexture(TextureId id) override;
    DDResult SetTexturePalette(TextureId id, const uint32_t* argb) override;
    DDResult GetTexturePalette(TextureId id, uint32_t* argb) const override;
    DDResult SetTexture(TextureId id) override;
    void SetBlend(BlendFactor source, BlendFactor destination) override;
    void SetLinearFilter(bool linear) override;
    DDResult DrawPrimitive(Primitive type, const RenderVertex* vertices, int count) override;
    DDResult ReadTarget(uint32_t* argb) override;

    // Events of one kind, in order.
    std::vector<const Event*> EventsOf(Call call) const;
    void ClearEvents() { events.clear(); }
    const TextureStore::Texture* FindTexture(TextureId id) const { return mStore.Find(id); }
    size_t TextureCount() const { return mStore.Count(); }

    RenderCaps caps;
    std::vector<Event> events;
    // The result each kind of call returns (success when absent).
    std::map<Call, DDResult> failures;
    // Pictures ReadTarget returns in order; when none is left, every pixel is targetColor.
    std::deque<std::vector<uint32_t>> targetPictures;
    // The last texels of every released texture.
    std::map<TextureId, TextureStore::Texture> releasedTextures;
    uint32_t targetColor = 0xFF000000u;

private:
    DDResult Result(Call call) const;

    int mTargetWidth;
    int mTargetHeight;
    TextureStore mStore;
};

} // namespace Kesto::Platform
