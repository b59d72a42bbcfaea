#pragma once
// Shows finished frames in a window through SDL_Renderer: the frame is widened into a streaming
// texture, copied into the presentation rectangle over black bars, and the software cursor is
// drawn over it as the last layer. Only the rows and columns that changed since the last frame
// are uploaded (the caller may tell where changes can be), and a frame the window already shows
// (same pixels, cursor and place) is not drawn or shown again. Under the software renderer,
// whose window keeps its picture, only what changed is copied onto it, and a picture shown at
// another size is scaled here, part by part. Main thread only.
#include "platform/display/Surface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kesto::Platform {

// The window the display presents into (an SDL_Window).
using WindowHandle = void*;

// The cursor picture (0xAARRGGBB words, blended by alpha) and where its top-left pixel goes,
// in the frame's coordinates.
struct CursorLayer
{
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

class Presenter
{
public:
    // Null when no renderer can be made for the window. The software renderer is asked for
    // when `software` is set (tests and the dummy video driver), and taken instead of an OpenGL
    // one that only draws on the processor (cheaper there). KESTO_PRESENTER=gl or =software in
    // the environment overrides the choice.
    static std::unique_ptr<Presenter> Create(WindowHandle window, bool vsync, bool software);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Draws the source part of the frame into dest (window pixels), black elsewhere, then the
    // cursor scaled the same way. False when the frame's format cannot be shown or SDL fails.
    // `changed`, when given, holds every part of the frame (in its coordinates) that can differ
    // from the frame composed last; without it the whole source is compared with what was
    // uploaded last.
    bool Compose(const Surface& frame, const SurfaceRect& source, const SurfaceRect& dest,
                 const CursorLayer* cursor, const std::vector<SurfaceRect>* changed = nullptr);
    // Shows what Compose drew; false (and nothing shown) when the window already shows it or
    // the window system is lost.
    bool Show();
    // Whether showing waits for the display's vertical blank (false for the software renderer
    // and where vsync was not asked for or not granted).
    bool WaitsForRefresh() const;
    // The composed picture as 0xAARRGGBB words (call before Show); false when SDL cannot read it.
    bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height);

private:
    struct Impl;
    explicit Presenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace Kesto::Platform
