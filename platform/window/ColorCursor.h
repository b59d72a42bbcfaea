#pragma once
// A mouse pointer made from a picture. The window system draws and moves it, at the pointer's
// full rate and whatever the program's threads are doing, so a custom cursor never freezes.

#include <cstdint>
#include <memory>

namespace Kesto::Platform {

class ColorCursor
{
public:
    // The window system's pointer from width x height pixels 0xAARRGGBB (row-major, top row
    // first), with the hot spot (the point that clicks) clamped into the picture. Null when
    // the window system cannot make colour pointers (SDL's dummy video cannot) or the picture
    // is empty.
    static std::unique_ptr<ColorCursor> Create(const uint32_t* argb, int width, int height, int hotX,
                                               int hotY);
    virtual ~ColorCursor() = default;

    // Makes it the pointer shown over the program's windows.
    virtual void Show() = 0;
};

} // namespace Kesto::Platform
