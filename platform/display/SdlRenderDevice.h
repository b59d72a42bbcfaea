#pragma once
// The render device on SDL_Renderer: textures are SDL textures (ARGB) with the texel copy kept
// in their own format for locking and read-back, primitives go through SDL_RenderGeometry.
// Vertices arrive with pixel centres on whole coordinates; SDL puts them at +0.5, so every
// vertex is moved by half a pixel on the way. Blend and filter are applied per draw.
#include "platform/display/RenderDevice.h"

#include <memory>

namespace Kesto::Platform {

class SdlRenderDevice : public RenderDevice
{
public:
    // Draws into a width x height picture in memory with SDL's software renderer (reported
    // as not hardware). Null when SDL refuses.
    static std::unique_ptr<SdlRenderDevice> CreateSoftware(int width, int height);

    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    RenderCaps GetCaps() const override;
    int GetTargetWidth() const override { return mWidth; }
    int GetTargetHeight() const override { return mHeight; }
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

private:
    struct State;
    explicit SdlRenderDevice(std::unique_ptr<State> state, int width, int height);

    std::unique_ptr<State> mState;
    int mWidth;
    int mHeight;
};

} // namespace Kesto::Platform
