#include "platform/window/ColorCursor.h"

#include <SDL.h>
#include <algorithm>
#include <vector>

namespace Kesto::Platform {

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
    hotX = std::clamp(hotX, 0, width - 1);
    hotY = std::clamp(hotY, 0, height - 1);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (cursor == nullptr)
        return nullptr;
    return std::unique_ptr<ColorCursor>(new ColorCursor(cursor, hotX, hotY));
}

ColorCursor::~ColorCursor()
{
    SDL_FreeCursor(static_cast<SDL_Cursor*>(mCursor));
}

void ColorCursor::Show()
{
    SDL_SetCursor(static_cast<SDL_Cursor*>(mCursor));
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace Kesto::Platform
