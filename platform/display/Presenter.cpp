#include "platform/display/Presenter.h"

#include "platform/Signals.h"
#include "platform/display/FrameConvert.h"
#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace Kesto::Platform {

namespace {

// The name a software OpenGL implementation gives as its renderer string.
bool IsSoftwareGlName(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    const std::string text(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (text.find(soft) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// An OpenGL renderer that draws on the processor: its texture uploads, shader runs and buffer
// swaps cost more than the plain software renderer's copies (measured under Xvfb), and its
// "vsync" waits for nothing.
bool IsSoftwareGl(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr || SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    constexpr unsigned int kGlRenderer = 0x1F01;
    return IsSoftwareGlName(reinterpret_cast<const char*>(getString(kGlRenderer)));
}

// KESTO_PRESENTER=gl or =software overrides the choice (for measuring one against the other).
const char* PresenterOverride()
{
    const char* text = std::getenv("KESTO_PRESENTER");
    return text != nullptr && *text != '\0' ? text : nullptr;
}

// The lowest and highest memory position (0..7) of a non-zero byte in a word read from memory.
size_t FirstByteOf(uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        return size_t(std::countr_zero(word)) / 8;
    } else {
        return size_t(std::countl_zero(word)) / 8;
    }
}

size_t LastByteOf(uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        return 7 - size_t(std::countl_zero(word)) / 8;
    } else {
        return 7 - size_t(std::countr_zero(word)) / 8;
    }
}

// The index of the first byte where a and b differ (they do, somewhere in the n bytes). Eight
// bytes at a time: a changed row of a turning page is compared from both ends on every frame.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
    // Whole blocks of 32 bytes first (one test a block), then the word that differs.
    while (i + 32 <= n && std::memcmp(a + i, b + i, 32) == 0) {
        i += 32;
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, a + i, 8);
        std::memcpy(&wordB, b + i, 8);
        if (const uint64_t differ = wordA ^ wordB) {
            return i + FirstByteOf(differ);
        }
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// One past the last byte where a and b differ, searched down to `first` (a difference).
size_t EndOfDifference(const uint8_t* a, const uint8_t* b, size_t first, size_t n)
{
    size_t end = n;
    while (end >= first + 32 && std::memcmp(a + end - 32, b + end - 32, 32) == 0) {
        end -= 32;
    }
    for (; end >= first + 8; end -= 8) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, a + end - 8, 8);
        std::memcpy(&wordB, b + end - 8, 8);
        if (const uint64_t differ = wordA ^ wordB) {
            return end - 8 + LastByteOf(differ) + 1;
        }
    }
    while (end > first && a[end - 1] == b[end - 1]) {
        --end;
    }
    return end;
}

// Which source column (or row) each destination one shows when `from` pixels are stretched to
// `to` by nearest neighbour, the way the software renderer does it for a whole picture: 16.16
// fixed-point steps starting half a step in. Changed parts scaled by this map match the whole
// picture scaled at once pixel for pixel, with no seams where they meet.
void NearestMap(int from, int to, std::vector<int>& map)
{
    const uint32_t step = (uint32_t(from) << 16) / uint32_t(to);
    uint32_t position = step / 2;
    map.resize(size_t(to));
    for (int i = 0; i < to; ++i) {
        map[size_t(i)] = int(position >> 16);
        position += step;
    }
}

// The destination run [first, end) whose pixels show source pixels of [from, to), by a map of
// NearestMap (non-decreasing).
std::pair<int, int> MappedRun(const std::vector<int>& map, int from, int to)
{
    const auto first = std::lower_bound(map.begin(), map.end(), from);
    const auto end = std::lower_bound(first, map.end(), to);
    return {int(first - map.begin()), int(end - map.begin())};
}

} // namespace

struct Presenter::Impl
{
    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    SDL_Renderer* renderer = nullptr;
    bool waitsForRefresh = false;
    SDL_Texture* frame = nullptr;
    // The frame texture's format: the window's own 8-8-8 format under the software renderer,
    // whose copy onto the window is then a plain copy of rows (from ARGB it drops the alpha
    // pixel by pixel); ARGB elsewhere. Either way every pixel goes up opaque.
    Uint32 frameFormat = SDL_PIXELFORMAT_ARGB8888;
    // The software renderer, whose window keeps its picture between presents.
    bool software = false;
    // The window holds the whole frame as last composed (a compose that fails part way leaves
    // it unknown), and where the cursor was drawn over it.
    bool windowShown = false;
    SDL_Rect lastCursorShown{0, 0, 0, 0};
    int frameWidth = 0;
    int frameHeight = 0;
    SDL_Texture* cursor = nullptr;
    int cursorWidth = 0;
    int cursorHeight = 0;

    // What the frame texture holds: a copy of the source pixels last uploaded, so the next
    // frame uploads only the rows and columns that differ. The texture holds the last frame
    // whole while `textureValid`; the shadow may lag behind it (after large told changes,
    // which go up without a copy) and is brought up to date when next compared.
    std::vector<uint8_t> shadow;
    int shadowWidth = 0;
    int shadowHeight = 0;
    SurfacePixelFormat shadowFormat;
    bool textureValid = false;
    bool shadowValid = false;
    // What the window showed last: where the picture went, the window's size and the cursor.
    SDL_Rect lastDest{0, 0, 0, 0};
    int lastOutputWidth = 0;
    int lastOutputHeight = 0;
    std::vector<uint32_t> lastCursor;
    int lastCursorWidth = 0;
    int lastCursorHeight = 0;
    int lastCursorX = 0;
    int lastCursorY = 0;
    // Under the software renderer a picture shown at another size than the frame's is scaled
    // here, into a texture of the shown size (`textureScaled`), so that only what changed is
    // scaled and copied onto the window; the maps tell which source column and row each texel
    // shows (for the sizes they were made for), and `scaledRow` holds one converted source row.
    bool textureScaled = false;
    std::vector<int> columnMap;
    std::vector<int> rowMap;
    int mappedWidth = 0;
    int mappedHeight = 0;
    int mappedToWidth = 0;
    int mappedToHeight = 0;
    std::vector<uint32_t> scaledRow;
    // Set when the window lost what it showed (uncovered, resized, shown again).
    bool windowInvalid = true;
    // Compose found something new to show.
    bool pending = false;

    ~Impl()
    {
        SDL_DelEventWatch(&Impl::WatchWindow, this);
        // With the window system lost the renderer and its textures (perhaps half made) are left
        // to the ending process: destroying them talks with the server.
        auto destroy = [this] {
            if (cursor) {
                SDL_DestroyTexture(cursor);
            }
            if (frame) {
                SDL_DestroyTexture(frame);
            }
            if (renderer) {
                SDL_DestroyRenderer(renderer);
            }
        };
        RunAnsweredWindowCall(destroy);
    }

    static int SDLCALL WatchWindow(void* data, SDL_Event* event)
    {
        auto* self = static_cast<Impl*>(data);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == self->windowId) {
            switch (event->window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                self->windowInvalid = true;
                break;
            default:
                break;
            }
        }
        return 0;
    }

    bool EnsureTexture(SDL_Texture*& texture, int& width, int& height, int wantWidth, int wantHeight,
                       SDL_TextureAccess access, Uint32 format = SDL_PIXELFORMAT_ARGB8888)
    {
        if (texture && width == wantWidth && height == wantHeight) {
            return true;
        }
        auto create = [&] {
            if (texture) {
                SDL_DestroyTexture(texture);
            }
            texture = SDL_CreateTexture(renderer, format, access, wantWidth, wantHeight);
        };
        if (!RunAnsweredWindowCall(create)) {
            texture = nullptr;
        }
        width = texture ? wantWidth : 0;
        height = texture ? wantHeight : 0;
        if (&texture == &frame) {
            textureValid = false;
            shadowValid = false;
        }
        return texture != nullptr;
    }

    // The parts of the source that differ from the shadow, as bands of rows each with the
    // columns that changed in it (source-relative), and the shadow brought up to date. All of
    // it when the shadow does not hold this frame's size and format or lags behind the texture.
    // With `changed` only those parts of the source are looked at (the rest is as the texture
    // holds it): small ones are compared; large ones go up whole without a copy in the shadow,
    // as comparing and copying most of a frame that mostly changed (a page turn) costs more
    // than the upload itself.
    void FindChanges(const Surface& frameSurface, const SurfaceRect& source,
                     const std::vector<SurfaceRect>* changed, std::vector<SDL_Rect>& bands)
    {
        const int width = source.Width();
        const int height = source.Height();
        const SurfacePixelFormat& format = frameSurface.GetFormat();
        const int bytesPerPixel = format.bitCount / 8;
        const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
        const uint8_t* first = frameSurface.GetBits() + size_t(source.top) * frameSurface.GetPitch() +
                               size_t(source.left) * bytesPerPixel;
        if (shadowWidth != width || shadowHeight != height || !(shadowFormat == format)) {
            textureValid = false;
            shadowValid = false;
        }
        const FrameRows rows{first, frameSurface.GetPitch(), bytesPerPixel, rowBytes};
        auto takeShadow = [&] {
            shadow.resize(rowBytes * size_t(height));
            for (int y = 0; y < height; ++y) {
                std::memcpy(shadow.data() + rowBytes * size_t(y), rows.At(y), rowBytes);
            }
            shadowWidth = width;
            shadowHeight = height;
            shadowFormat = format;
            shadowValid = true;
        };
        std::vector<SDL_Rect> areas;
        int64_t changedPixels = 0;
        if (changed != nullptr) {
            for (const SurfaceRect& area : *changed) {
                // Source-relative and inside the source.
                const int left = std::max(area.left, source.left) - source.left;
                const int top = std::max(area.top, source.top) - source.top;
                const int right = std::min(area.right, source.right) - source.left;
                const int bottom = std::min(area.bottom, source.bottom) - source.top;
                if (right > left && bottom > top) {
                    areas.push_back({left, top, right - left, bottom - top});
                    changedPixels += int64_t(right - left) * (bottom - top);
                }
            }
        }
        if (changed != nullptr && textureValid && changedPixels * 4 > int64_t(width) * height) {
            // Most of the frame: it goes up as told, uncompared, and the shadow is left behind.
            bands.insert(bands.end(), areas.begin(), areas.end());
            shadowValid = false;
            return;
        }
        if (!textureValid || !shadowValid) {
            takeShadow();
            textureValid = true;
            bands.push_back({0, 0, width, height});
            return;
        }
        if (changed == nullptr) {
            CompareArea(rows, {0, 0, width, height}, bands);
            return;
        }
        for (const SDL_Rect& area : areas) {
            CompareArea(rows, area, bands);
        }
    }

    // The frame's rows of the source: where each starts and how many bytes the source takes.
    struct FrameRows
    {
        const uint8_t* first;
        int pitch;
        int bytesPerPixel;
        size_t rowBytes;
        const uint8_t* At(int y) const { return first + size_t(y) * size_t(pitch); }
    };

    // Compares one area of the source with the shadow row by row; each run of rows that differ
    // becomes a band as wide as the columns that changed in it.
    void CompareArea(const FrameRows& rows, const SDL_Rect& area, std::vector<SDL_Rect>& bands)
    {
        const size_t at = size_t(area.x) * size_t(rows.bytesPerPixel);
        const size_t spanBytes = size_t(area.w) * size_t(rows.bytesPerPixel);
        SDL_Rect band{0, 0, 0, 0};
        bool open = false;
        for (int y = area.y; y < area.y + area.h; ++y) {
            const uint8_t* row = rows.At(y) + at;
            uint8_t* kept = shadow.data() + rows.rowBytes * size_t(y) + at;
            if (std::memcmp(row, kept, spanBytes) == 0) {
                if (open) {
                    bands.push_back(band);
                    open = false;
                }
                continue;
            }
            const size_t left = FirstDifference(row, kept, spanBytes);
            const size_t right = EndOfDifference(row, kept, left, spanBytes);
            std::memcpy(kept + left, row + left, right - left);
            const int x0 = area.x + int(left) / rows.bytesPerPixel;
            const int x1 = area.x + (int(right) + rows.bytesPerPixel - 1) / rows.bytesPerPixel;
            if (!open) {
                band = {x0, y, x1 - x0, 1};
                open = true;
            } else {
                const int bandLeft = std::min(band.x, x0);
                const int bandRight = std::max(band.x + band.w, x1);
                band = {bandLeft, band.y, bandRight - bandLeft, y - band.y + 1};
            }
        }
        if (open) {
            bands.push_back(band);
        }
    }

    // Whether the renderer would stretch the frame texture by nearest neighbour, the only
    // filter the presenter's own scaling reproduces (another one asked for through SDL's hint
    // leaves the stretching to the renderer, whole).
    static bool ScalesByNearest()
    {
        const char* hint = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
        return hint == nullptr || SDL_strcasecmp(hint, "nearest") == 0 ||
               (SDL_strcasecmp(hint, "linear") != 0 && SDL_strcasecmp(hint, "best") != 0 && SDL_atoi(hint) == 0);
    }

    void EnsureMaps(int width, int height, int toWidth, int toHeight)
    {
        if (mappedWidth != width || mappedToWidth != toWidth) {
            NearestMap(width, toWidth, columnMap);
            mappedWidth = width;
            mappedToWidth = toWidth;
        }
        if (mappedHeight != height || mappedToHeight != toHeight) {
            NearestMap(height, toHeight, rowMap);
            mappedHeight = height;
            mappedToHeight = toHeight;
        }
    }

    // The texels of the scaled texture that show the source pixels of a band (empty where a
    // shrunk picture shows none of them).
    SDL_Rect ScaledArea(const SDL_Rect& band) const
    {
        const auto [left, right] = MappedRun(columnMap, band.x, band.x + band.w);
        const auto [top, bottom] = MappedRun(rowMap, band.y, band.y + band.h);
        return {left, top, right - left, bottom - top};
    }

    // Scales the frame's pixels into an area of the scaled texture (locked at `texels`): each
    // source row the area shows is converted once and spread over the texels that show it; a
    // row shown twice is copied.
    bool ScaleInto(const Surface& frameSurface, const uint8_t* first, const SDL_Rect& area, uint8_t* texels,
                   int texturePitch)
    {
        const int bytesPerPixel = frameSurface.GetFormat().bitCount / 8;
        const int sourceLeft = columnMap[size_t(area.x)];
        const int sourceWidth = columnMap[size_t(area.x + area.w - 1)] + 1 - sourceLeft;
        scaledRow.resize(size_t(sourceWidth));
        const int* columns = columnMap.data() + area.x;
        int convertedRow = -1;
        for (int y = 0; y < area.h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(texels + size_t(y) * size_t(texturePitch));
            const int sourceRow = rowMap[size_t(area.y + y)];
            if (sourceRow == convertedRow) {
                std::memcpy(out, texels + size_t(y - 1) * size_t(texturePitch), size_t(area.w) * 4);
                continue;
            }
            const uint8_t* from = first + size_t(sourceRow) * frameSurface.GetPitch() + size_t(sourceLeft) * bytesPerPixel;
            convertedRow = sourceRow;
            if (frameSurface.GetFormat() == SurfacePixelFormat::Xrgb8888()) {
                // Taken straight from the frame: widening is only setting the top byte.
                const auto* in = reinterpret_cast<const uint32_t*>(from) - sourceLeft;
                for (int x = 0; x < area.w; ++x) {
                    out[x] = in[columns[x]] | 0xFF000000u;
                }
                continue;
            }
            if (!ConvertToXrgb(from, frameSurface.GetPitch(), frameSurface.GetFormat(), scaledRow.data(),
                               sourceWidth * 4, sourceWidth, 1)) {
                return false;
            }
            for (int x = 0; x < area.w; ++x) {
                out[x] = scaledRow[size_t(columns[x] - sourceLeft)];
            }
        }
        return true;
    }

    // Whether the cursor to draw differs from the one drawn last; remembers it.
    bool CursorChanged(const CursorLayer* layer)
    {
        const bool has = layer && layer->pixels && layer->width > 0 && layer->height > 0;
        const size_t count = has ? size_t(layer->width) * size_t(layer->height) : 0;
        const bool same = has ? (lastCursorWidth == layer->width && lastCursorHeight == layer->height &&
                                 lastCursorX == layer->x && lastCursorY == layer->y &&
                                 std::memcmp(lastCursor.data(), layer->pixels, count * 4) == 0)
                              : lastCursor.empty();
        if (same) {
            return false;
        }
        if (has) {
            lastCursor.assign(layer->pixels, layer->pixels + count);
            lastCursorWidth = layer->width;
            lastCursorHeight = layer->height;
            lastCursorX = layer->x;
            lastCursorY = layer->y;
        } else {
            lastCursor.clear();
        }
        return true;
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
    impl->windowId = SDL_GetWindowID(impl->window);
    if (const char* choice = PresenterOverride()) {
        software = std::strcmp(choice, "software") == 0;
    }
    // Making a renderer talks with the window system and waits for it: on X11 an OpenGL
    // renderer makes the window anew (hidden and shown again), the software one sets up the
    // window's picture memory with the server.
    Impl* made = impl.get();
    auto create = [made, vsync, software] {
        if (!software) {
            Uint32 flags = SDL_RENDERER_ACCELERATED;
            if (vsync) {
                flags |= SDL_RENDERER_PRESENTVSYNC;
            }
            made->renderer = SDL_CreateRenderer(made->window, -1, flags);
            if (made->renderer && PresenterOverride() == nullptr && IsSoftwareGl(made->renderer)) {
                SDL_DestroyRenderer(made->renderer);
                made->renderer = nullptr;
            }
        }
        if (made->renderer == nullptr) {
            // The software renderer shows its picture through the window's own surface; a
            // surface made of an accelerated texture would bring the OpenGL costs back.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            made->renderer = SDL_CreateRenderer(made->window, -1, SDL_RENDERER_SOFTWARE);
        }
    };
    if (!RunAnsweredWindowCall(create) || impl->renderer == nullptr) {
        return nullptr;
    }
    SDL_RendererInfo info;
    const bool haveInfo = SDL_GetRendererInfo(impl->renderer, &info) == 0;
    impl->waitsForRefresh = haveInfo && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
                            (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    impl->software = haveInfo && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (impl->software && SDL_GetWindowPixelFormat(impl->window) == SDL_PIXELFORMAT_RGB888) {
        impl->frameFormat = SDL_PIXELFORMAT_RGB888;
    }
    SDL_AddEventWatch(&Impl::WatchWindow, impl.get());
    return std::unique_ptr<Presenter>(new Presenter(std::move(impl)));
}

bool Presenter::WaitsForRefresh() const
{
    return mImpl->waitsForRefresh;
}

bool Presenter::Compose(const Surface& frame, const SurfaceRect& source, const SurfaceRect& dest,
                        const CursorLayer* cursor, const std::vector<SurfaceRect>* changed)
{
    Impl& p = *mImpl;
    p.pending = false;
    // Drawing may set the window's picture memory up anew with the server.
    if (WindowSystemLost()) {
        return false;
    }
    const int width = source.Width();
    const int height = source.Height();
    if (width <= 0 || height <= 0 || source.left < 0 || source.top < 0 || source.right > frame.GetWidth() ||
        source.bottom > frame.GetHeight()) {
        return false;
    }
    const int bytesPerPixel = frame.GetFormat().bitCount / 8;
    if (bytesPerPixel != 2 && bytesPerPixel != 4) {
        return false;
    }
    const SDL_Rect to{dest.left, dest.top, dest.Width(), dest.Height()};
    // The software renderer would stretch the whole frame onto the window on every present, a
    // moved cursor included; scaled here, only what changed is scaled and copied. The texture
    // then holds the picture at its shown size, in the window's own format (a plain copy of rows).
    const bool scaleHere = (to.w != width || to.h != height) && to.w > 0 && to.h > 0 && p.software &&
                           p.frameFormat == SDL_PIXELFORMAT_RGB888 && Impl::ScalesByNearest();
    if (!p.EnsureTexture(p.frame, p.frameWidth, p.frameHeight, scaleHere ? to.w : width,
                         scaleHere ? to.h : height, SDL_TEXTUREACCESS_STREAMING, p.frameFormat)) {
        return false;
    }
    if (scaleHere != p.textureScaled) {
        p.textureScaled = scaleHere;
        p.textureValid = false;
        p.shadowValid = false;
    }
    if (scaleHere) {
        p.EnsureMaps(width, height, to.w, to.h);
    }

    // Only what changed since the last frame goes up to the texture; `uploaded` holds the
    // texels that took it.
    std::vector<SDL_Rect> bands;
    p.FindChanges(frame, source, changed, bands);
    std::vector<SDL_Rect> uploaded;
    uploaded.reserve(bands.size());
    const uint8_t* first =
        frame.GetBits() + size_t(source.top) * frame.GetPitch() + size_t(source.left) * bytesPerPixel;
    for (const SDL_Rect& band : bands) {
        const SDL_Rect area = scaleHere ? p.ScaledArea(band) : band;
        if (area.w <= 0 || area.h <= 0) {
            continue;
        }
        void* texels = nullptr;
        int texturePitch = 0;
        if (SDL_LockTexture(p.frame, &area, &texels, &texturePitch) != 0) {
            p.textureValid = false;
            p.shadowValid = false;
            return false;
        }
        const uint8_t* from = first + size_t(band.y) * frame.GetPitch() + size_t(band.x) * bytesPerPixel;
        const bool converted =
            scaleHere ? p.ScaleInto(frame, first, area, static_cast<uint8_t*>(texels), texturePitch)
                      : ConvertToXrgb(from, frame.GetPitch(), frame.GetFormat(), static_cast<uint32_t*>(texels),
                                      texturePitch, band.w, band.h);
        SDL_UnlockTexture(p.frame);
        if (!converted) {
            p.textureValid = false;
            p.shadowValid = false;
            return false;
        }
        uploaded.push_back(area);
    }

    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(p.renderer, &outputWidth, &outputHeight);
    const bool cursorChanged = p.CursorChanged(cursor);
    const bool placeChanged = to.x != p.lastDest.x || to.y != p.lastDest.y || to.w != p.lastDest.w ||
                              to.h != p.lastDest.h || outputWidth != p.lastOutputWidth ||
                              outputHeight != p.lastOutputHeight;
    // The window still shows this very picture: nothing to draw or show.
    if (bands.empty() && !cursorChanged && !placeChanged && !p.windowInvalid) {
        return true;
    }
    p.lastDest = to;
    p.lastOutputWidth = outputWidth;
    p.lastOutputHeight = outputHeight;
    const bool keptWindow = p.software && p.windowShown && !placeChanged && !p.windowInvalid &&
                            to.w == p.frameWidth && to.h == p.frameHeight;
    p.windowInvalid = false;
    p.windowShown = false;

    const bool hasCursor = cursor && cursor->pixels && cursor->width > 0 && cursor->height > 0;
    SDL_Rect cursorAt{0, 0, 0, 0};
    if (hasCursor) {
        // The cursor is placed in frame coordinates and scaled with the frame.
        const double sx = double(dest.Width()) / width;
        const double sy = double(dest.Height()) / height;
        cursorAt = {dest.left + int((cursor->x - source.left) * sx), dest.top + int((cursor->y - source.top) * sy),
                    int(cursor->width * sx + 0.5), int(cursor->height * sy + 0.5)};
    }

    if (keptWindow) {
        // The software renderer draws into the window's own picture, which keeps what it was
        // given: with the frame at the same place and size only what changed is copied onto
        // it, the changed bands and where the cursor was (so that the cursor, drawn last, is
        // blended over the frame's own pixels), not the whole frame.
        // The texture holds the picture at its shown size, so its texels are window pixels.
        std::vector<SDL_Rect> copies = std::move(uploaded);
        const SDL_Rect& shown = p.lastCursorShown;
        if (shown.w > 0 && shown.h > 0) {
            copies.push_back({shown.x - to.x, shown.y - to.y, shown.w, shown.h});
        }
        const SDL_Rect whole{0, 0, to.w, to.h};
        // Parts that add up to most of the picture go as one copy of it all.
        int64_t copied = 0;
        for (const SDL_Rect& copy : copies) {
            copied += int64_t(copy.w) * copy.h;
        }
        if (copied * 4 > int64_t(whole.w) * whole.h * 3) {
            copies.assign(1, whole);
        }
        for (const SDL_Rect& copy : copies) {
            SDL_Rect part;
            if (!SDL_IntersectRect(&copy, &whole, &part)) {
                continue;
            }
            const SDL_Rect onto{to.x + part.x, to.y + part.y, part.w, part.h};
            if (SDL_RenderCopy(p.renderer, p.frame, &part, &onto) != 0) {
                return false;
            }
        }
    } else {
        // Black bars only where the picture leaves some of the window uncovered: a picture that
        // fills the window overwrites every pixel anyway, and clearing first costs a frame's fill.
        if (to.x > 0 || to.y > 0 || to.x + to.w < outputWidth || to.y + to.h < outputHeight) {
            SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
            SDL_RenderClear(p.renderer);
        }
        if (SDL_RenderCopy(p.renderer, p.frame, nullptr, &to) != 0) {
            return false;
        }
    }

    p.lastCursorShown = {0, 0, 0, 0};
    if (hasCursor) {
        if (!p.EnsureTexture(p.cursor, p.cursorWidth, p.cursorHeight, cursor->width, cursor->height,
                             SDL_TEXTUREACCESS_STATIC)) {
            return false;
        }
        SDL_UpdateTexture(p.cursor, nullptr, cursor->pixels, cursor->width * 4);
        SDL_SetTextureBlendMode(p.cursor, SDL_BLENDMODE_BLEND);
        // The cursor shows only over the picture, never over the bars.
        SDL_RenderSetClipRect(p.renderer, &to);
        SDL_RenderCopy(p.renderer, p.cursor, nullptr, &cursorAt);
        SDL_RenderSetClipRect(p.renderer, nullptr);
        SDL_IntersectRect(&cursorAt, &to, &p.lastCursorShown);
    }
    p.windowShown = true;
    p.pending = true;
    return true;
}

bool Presenter::Show()
{
    if (!mImpl->pending) {
        return false;
    }
    mImpl->pending = false;
    auto present = [this] { SDL_RenderPresent(mImpl->renderer); };
    return RunAnsweredWindowCall(present);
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
