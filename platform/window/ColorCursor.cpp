#include "platform/window/ColorCursor.h"

#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <algorithm>
#include <vector>

namespace Kesto::Platform {
namespace {

class SdlColorCursor final : public ColorCursor
{
public:
    explicit SdlColorCursor(SDL_Cursor* cursor) : mCursor(cursor) {}
    // Pointers are made, shown and freed on the window system's connection: once it is lost
    // they are left as they are (see RunAnsweredWindowCall).
    ~SdlColorCursor() override
    {
        auto release = [this] { SDL_FreeCursor(mCursor); };
        RunAnsweredWindowCall(release);
    }
    SdlColorCursor(const SdlColorCursor&) = delete;
    SdlColorCursor& operator=(const SdlColorCursor&) = delete;

    void Show() override
    {
        auto show = [this] {
            SDL_SetCursor(mCursor);
            SDL_ShowCursor(SDL_ENABLE);
        };
        RunAnsweredWindowCall(show);
    }

private:
    SDL_Cursor* mCursor;
};

} // namespace

std::unique_ptr<ColorCursor> ColorCursor::Create(const uint32_t* argb, int width, int height, int hotX,
                                                 int hotY)
{
    if (argb == nullptr || width <= 0 || height <= 0)
        return nullptr;
    // SDL reads the pixels while it makes the pointer; a copy keeps the caller's const.
    std::vector<uint32_t> pixels(argb, argb + size_t(width) * size_t(height));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return nullptr;
    SDL_Cursor* cursor = nullptr;
    auto create = [&] {
        cursor =
            SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1), std::clamp(hotY, 0, height - 1));
    };
    if (!RunAnsweredWindowCall(create))
        cursor = nullptr;
    SDL_FreeSurface(surface);
    if (cursor == nullptr)
        return nullptr;
    return std::make_unique<SdlColorCursor>(cursor);
}

} // namespace Kesto::Platform
