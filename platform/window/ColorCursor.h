#pragma once
// A mouse pointer made from a picture. The window system draws and moves it, at the pointer's
// full rate and whatever the program's threads are doing, so a custom cursor never freezes.

#include <cstdint>
#include <memory>

namespace Kesto::Platform {

class ColorCursor
{
public:
    // From width x height pixels 0xAARRGGBB (row-major, top row first), with the hot spot
    // (the point that clicks) clamped into the picture. Null when the window system cannot
    // make colour pointers or the picture is empty.
    static std::unique_ptr<ColorCursor> Create(const uint32_t* argb, int width, int height, int hotX,
                                               int hotY);
    ~ColorCursor();
    ColorCursor(const ColorCursor&) = delete;
    ColorCursor& operator=(const ColorCursor&) = delete;

    // Makes it the pointer shown over the program's windows.
    void Show();

    int GetHotX() const { return mHotX; }
    int GetHotY() const { return mHotY; }

private:
    ColorCursor(void* cursor, int hotX, int hotY) : mCursor(cursor), mHotX(hotX), mHotY(hotY) {}

    void* mCursor;
    int mHotX;
    int mHotY;
};

} // namespace Kesto::Platform
