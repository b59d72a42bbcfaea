#include "platform/display/Presenter.h"

#include "platform/display/FrameConvert.h"

#include <SDL.h>

namespace Kesto::Platform {

struct Presenter::Impl
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    SDL_Texture* cursor = nullptr;
    int cursorWidth = 0;
    int cursorHeight = 0;

    ~Impl()
    {
        if (cursor) {
            SDL_DestroyTexture(cursor);
        }
        if (frame) {
            SDL_DestroyTexture(frame);
        }
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
    }

    bool EnsureTexture(SDL_Texture*& texture, int& width, int& height, int wantWidth, int wantHeight,
                       SDL_TextureAccess access)
    {
        if (texture && width == wantWidth && height == wantHeight) {
            return true;
        }
        if (texture) {
            SDL_DestroyTexture(texture);
        }
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, wantWidth, wantHeight);
        width = texture ? wantWidth : 0;
        height = texture ? wantHeight : 0;
        return texture != nullptr;
    }
};

Presenter::Presenter(std::unique_ptr<Impl> impl) : mImpl(std::move(impl))
{}

Presenter::~Presenter() = default;

std::unique_ptr<Presenter> Presenter::Create(WindowHandle window, bool vsync, bool software)
{
    auto impl = std::make_unique<Impl>();
    impl->window = static_cast<SDL_Window*>(window);
    if (impl->window == nullptr) {
        return nullptr;
    }
    Uint32 flags = software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (vsync) {
        flags |= SDL_RENDERER_PRESENTVSYNC;
    }
    impl->renderer = SDL_CreateRenderer(impl->window, -1, flags);
    if (impl->renderer == nullptr && !software) {
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (impl->renderer == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<Presenter>(new Presenter(std::move(impl)));
}

bool Presenter::Compose(const Surface& frame, const SurfaceRect& source, const SurfaceRect& dest,
                        const CursorLayer* cursor)
{
    Impl& p = *mImpl;
    const int width = source.Width();
    const int height = source.Height();
    if (width <= 0 || height <= 0 || source.left < 0 || source.top < 0 || source.right > frame.GetWidth() ||
        source.bottom > frame.GetHeight()) {
        return false;
    }
    if (!p.EnsureTexture(p.frame, p.frameWidth, p.frameHeight, width, height, SDL_TEXTUREACCESS_STREAMING)) {
        return false;
    }
    void* texels = nullptr;
    int texturePitch = 0;
    if (SDL_LockTexture(p.frame, nullptr, &texels, &texturePitch) != 0) {
        return false;
    }
    const int bytesPerPixel = frame.GetFormat().bitCount / 8;
    const uint8_t* first =
        frame.GetBits() + size_t(source.top) * frame.GetPitch() + size_t(source.left) * bytesPerPixel;
    const bool converted = ConvertToXrgb(first, frame.GetPitch(), frame.GetFormat(),
                                         static_cast<uint32_t*>(texels), texturePitch, width, height);
    SDL_UnlockTexture(p.frame);
    if (!converted) {
        return false;
    }

    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    const SDL_Rect to{dest.left, dest.top, dest.Width(), dest.Height()};
    if (SDL_RenderCopy(p.renderer, p.frame, nullptr, &to) != 0) {
        return false;
    }

    if (cursor && cursor->pixels && cursor->width > 0 && cursor->height > 0) {
        if (!p.EnsureTexture(p.cursor, p.cursorWidth, p.cursorHeight, cursor->width, cursor->height,
                             SDL_TEXTUREACCESS_STATIC)) {
            return false;
        }
        SDL_UpdateTexture(p.cursor, nullptr, cursor->pixels, cursor->width * 4);
        SDL_SetTextureBlendMode(p.cursor, SDL_BLENDMODE_BLEND);
        // The cursor is placed in frame coordinates and scaled with the frame.
        const double sx = double(dest.Width()) / width;
        const double sy = double(dest.Height()) / height;
        const SDL_Rect at{dest.left + int((cursor->x - source.left) * sx),
                          dest.top + int((cursor->y - source.top) * sy), int(cursor->width * sx + 0.5),
                          int(cursor->height * sy + 0.5)};
        // The cursor shows only over the picture, never over the bars.
        SDL_RenderSetClipRect(p.renderer, &to);
        SDL_RenderCopy(p.renderer, p.cursor, nullptr, &at);
        SDL_RenderSetClipRect(p.renderer, nullptr);
    }
    return true;
}

void Presenter::Show()
{
    SDL_RenderPresent(mImpl->renderer);
}

bool Presenter::ReadBack(std::vector<uint32_t>& pixels, int& width, int& height)
{
    if (SDL_GetRendererOutputSize(mImpl->renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        return false;
    }
    pixels.assign(size_t(width) * size_t(height), 0);
    return SDL_RenderReadPixels(mImpl->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                width * 4) == 0;
}

} // namespace Kesto::Platform
