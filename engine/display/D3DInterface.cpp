/*
 * Draws lines, filled shapes and images on a Platform::RenderDevice. Init supplies the device,
 * BeginDraw opens a scene on the first draw and Flush closes it. Matrix-based blits meet in
 * BlitTransformed and end in DrawQuad, which cuts the source rectangle along the image's texture
 * pieces and sends each as a quad, through ClipPolygonToRect if a corner leaves the clip.
 * EnsureImageTexture makes textures on demand and lists their images in mTextureImages, from which
 * Cleanup frees them. CheckResult keeps the last device error until PresentFrame has looked at it.
 */
#include "engine/display/D3DInterface.h"

#include "engine/app/KestoAppBase.h"
#include "engine/display/DirectXErrors.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kesto {

using Platform::BlendFactor;
using Platform::Primitive;

namespace {

// Selects a coordinate by name so that ClipPolygonAgainstPlane can cut along screen edges and
// texture edges with the same code.
float Component(const RenderVertex& v, VertexComponent component)
{
    switch (component) {
    case VertexComponent::X:
        return v.x;
    case VertexComponent::Y:
        return v.y;
    case VertexComponent::Z:
        return v.z;
    case VertexComponent::U:
        return v.u;
    case VertexComponent::V:
        return v.v;
    }
    return 0.0f;
}

RenderVertex MakeVertex(float x, float y, uint32_t color, float u = 0.0f, float v = 0.0f)
{
    RenderVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.diffuse = color;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

Matrix3 TranslationMatrix(float x, float y)
{
    Matrix3 m;
    m.Translate(x, y);
    return m;
}

// One NaN or infinity among the nine elements is enough to fail. InvertMatrix3 tests its result
// with this, and DrawQuad tests the matrix it is about to use.
bool IsFinite(const Matrix3& m)
{
    for (float f : {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22}) {
        if (!std::isfinite(f)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Gives s at t = 0 and e at t = 1. Position, texture coordinates and colour are blended; the
// remaining fields are those of s.
RenderVertex LerpVertex(const RenderVertex& s, const RenderVertex& e, float t)
{
    RenderVertex out = s;
    out.x = s.x + t * (e.x - s.x);
    out.y = s.y + t * (e.y - s.y);
    out.u = s.u + t * (e.u - s.u);
    out.v = s.v + t * (e.v - s.v);
    // Equal colours, the usual case for a shape of one colour, skip the channel loop and stay
    // exact. Otherwise each byte is blended alone and truncated: 0 and 255 at t = 0.5 give 127.
    if (s.diffuse != e.diffuse) {
        uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = int((s.diffuse >> shift) & 0xFF);
            const int b = int((e.diffuse >> shift) & 0xFF);
            const int channel = int(float(a) + t * float(b - a));
            color |= uint32_t(channel & 0xFF) << shift;
        }
        out.diffuse = color;
    }
    return out;
}

// One pass of Sutherland-Hodgman clipping: walks the edges in order, keeps the vertices on the
// wanted side and adds a vertex where an edge crosses the plane. Fewer than two vertices give an
// empty result.
VertexList ClipPolygonAgainstPlane(const VertexList& polygon, VertexComponent component, float value,
                                   bool keepGreater)
{
    VertexList out;
    if (polygon.size() < 2) {
        return out;
    }
    const auto inside = [&](const RenderVertex& v) {
        const float c = Component(v, component);
        // The plane itself belongs to the greater side only. A rectangle clipped on both sides
        // therefore includes its left and top edges and leaves out its right and bottom ones.
        return keepGreater ? c >= value : c < value;
    };
    // Starting from the last vertex makes the closing edge the first one handled, so the loop
    // needs no special case for it.
    const RenderVertex* s = &polygon.back();
    for (const RenderVertex& e : polygon) {
        const bool sIn = inside(*s);
        const bool eIn = inside(e);
        if (sIn != eIn) {
            const float sc = Component(*s, component);
            // The ends lie on different sides, so their components differ and the divisor is not
            // 0. With value 0, an edge from -2 to 6 gives t = 2 / 8 = 0.25.
            const float t = (value - sc) / (Component(e, component) - sc);
            out.push_back(LerpVertex(*s, e, t));
        }
        // The crossing goes in before e, which keeps the output in the order of the outline.
        if (eIn) {
            out.push_back(e);
        }
        s = &e;
    }
    return out;
}

// Divides the matrix of cofactors by the determinant, in double to lose less in the differences of
// products. Scaling x and y by 2 has determinant 4, and m00 becomes 2 / 4 = 0.5. No value is
// returned for a matrix that has no usable inverse.
std::optional<Matrix3> InvertMatrix3(const Matrix3& m)
{
    const double a = m.m00, b = m.m01, c = m.m02;
    const double d = m.m10, e = m.m11, f = m.m12;
    const double g = m.m20, h = m.m21, i = m.m22;
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    Matrix3 out(false);
    out.m00 = float((e * i - f * h) / det);
    out.m01 = float((c * h - b * i) / det);
    out.m02 = float((b * f - c * e) / det);
    out.m10 = float((f * g - d * i) / det);
    out.m11 = float((a * i - c * g) / det);
    out.m12 = float((c * d - a * f) / det);
    out.m20 = float((d * h - e * g) / det);
    out.m21 = float((b * g - a * h) / det);
    out.m22 = float((a * e - b * d) / det);
    // A tiny determinant passes the test above but can still give elements too large for a float.
    if (!IsFinite(out)) {
        return std::nullopt;
    }
    return out;
}

D3DInterface::D3DInterface(KestoAppBase* app) : mApp(app)
{}

D3DInterface::~D3DInterface()
{
    Cleanup();
}

// Keeps both pointers without owning them. Cleanup still uses the device and the lock, and the
// destructor calls it, so both must live until then. A null displayLock makes the texture list use
// mOwnLock.
bool D3DInterface::Init(Platform::RenderDevice* device, CritSection* displayLock)
{
    mRuntimeError.clear();
    mDisplayLock = displayLock;
    if (device == nullptr) {
        CheckResult(Platform::kDDERR_NOTINITIALIZED, "Query DrawSurface");
        return false;
    }
    mDevice = device;
    return InitDevice();
}

bool D3DInterface::InitDevice()
{
    const Platform::RenderCaps caps = mDevice->GetCaps();
    mLinearFilter = false;
    // A device that reports no maximum width gets fixed 64 x 64 textures with aspect 1. Otherwise
    // the limits are the device's own, held between 1 and 2048: a reported 16384 becomes 2048.
    if (caps.maxTextureWidth == 0) {
        mLimits.maxWidth = mLimits.maxHeight = mLimits.minWidth = mLimits.minHeight = 64;
        mLimits.maxAspect = 1;
    } else {
        mLimits.maxWidth = std::min(caps.maxTextureWidth, 2048);
        mLimits.maxHeight = std::min(caps.maxTextureHeight, 2048);
        mLimits.minWidth = std::max(caps.minTextureWidth, 1);
        mLimits.minHeight = std::max(caps.minTextureHeight, 1);
        // An aspect of 0 stands for no limit. 65536 has that effect, since sides between 1 and
        // 2048 cannot exceed a ratio of 2048.
        mLimits.maxAspect = caps.maxTextureAspect == 0 ? 65536 : caps.maxTextureAspect;
    }
    mLimits.formatMask = caps.formatMask;
    // Without alpha in palettes the palette format is taken out of the mask, whatever the device
    // lists.
    if (!caps.alphaPalette) {
        mLimits.formatMask &= ~int(Platform::kTexturePal8);
    }
    mDevice->Clear(0xFF000000u);
    return true;
}

// The order matters: the scene is closed and the textures are deleted while mDevice is still set.
// A second call finds no open scene and an empty list, so it changes nothing.
void D3DInterface::Cleanup()
{
    Flush();
    {
        std::lock_guard<CritSection> guard(mDisplayLock != nullptr ? *mDisplayLock : mOwnLock);
        for (MemoryImage* image : mTextureImages) {
            delete image->mTextureData;
            // The null pointer lets EnsureImageTexture build a new texture if the image is drawn
            // again after another Init.
            image->mTextureData = nullptr;
        }
        mTextureImages.clear();
    }
    mDevice = nullptr;
}

// Ends the open scene and forgets its error. Code that wants the error must read it first, as
// PresentFrame does; without an open scene nothing changes.
void D3DInterface::Flush()
{
    if (mSceneOpen) {
        mDevice->EndScene();
        mSceneOpen = false;
        mRuntimeError.clear();
    }
}

// Returns false when an error is recorded, and copies its text to mLastFailure because Flush may
// clear mRuntimeError.
bool D3DInterface::PresentFrame()
{
    const bool failed = !mRuntimeError.empty();
    if (failed) {
        mLastFailure = mRuntimeError;
    }
    Flush();
    return !failed;
}

// Returns true on failure, so callers write "if (CheckResult(...))" for the error path. A later
// failure replaces the text of an earlier one, and the text also goes to the registry when there
// is an app.
bool D3DInterface::CheckResult(Platform::DDResult result, const char* what)
{
    if (!Platform::Failed(result)) {
        return false;
    }
    mRuntimeError = std::string(what) + ": " + DirectXErrorName(result);
    if (mApp != nullptr) {
        mApp->RegistryWriteString("Test3D\\RuntimeError", mRuntimeError);
    }
    return true;
}

// Skips the device call when the filter is already set. That works as long as mLinearFilter
// matches the device, so code that sets the filter directly must update it too, as BeginDraw does.
void D3DInterface::SetTextureFilter(bool linear)
{
    if (linear == mLinearFilter) {
        return;
    }
    mDevice->SetLinearFilter(linear);
    mLinearFilter = linear;
}

// Brings the image's texture up to date before a draw, creating its grid on first use. False means
// there is nothing to draw with: no image, no device, or a grid whose format is still 0 after
// Refresh.
bool D3DInterface::EnsureImageTexture(MemoryImage* image)
{
    if (image == nullptr || mDevice == nullptr) {
        return false;
    }
    bool created = false;
    bool purge = false;
    if (image->mTextureData == nullptr) {
        image->mTextureData = new TexturePieceGrid(mDevice);
        purge = image->mPurgeBits;
        // The lock covers the insertion into the shared list and is released before Refresh runs.
        std::lock_guard<CritSection> guard(mDisplayLock != nullptr ? *mDisplayLock : mOwnLock);
        mTextureImages.insert(image);
        created = true;
    }
    image->mTextureData->Refresh(*image, *this);
    // The image's own bits may go only after Refresh has read them, and only on the call that
    // created the grid.
    if (created && purge) {
        image->PurgeBits();
    }
    return image->mTextureData->mFormat != 0;
}

// Frees the texture and takes the image off the list under one lock, so Cleanup cannot meet a
// listed image that is half released. An image without a texture passes through unharmed: deleting
// null and erasing a missing entry do nothing.
void D3DInterface::ReleaseImage3DData(MemoryImage* image)
{
    std::lock_guard<CritSection> guard(mDisplayLock != nullptr ? *mDisplayLock : mOwnLock);
    delete image->mTextureData;
    image->mTextureData = nullptr;
    mTextureImages.erase(image);
}

// Copies the texture pieces back into one ARGB picture. The caller's buffer must hold the image's
// width times height words; a failed lock returns false with the earlier pieces already written.
bool D3DInterface::ReadBackTexture(MemoryImage* image, uint32_t* pixels)
{
    const TexturePieceGrid* grid = image->mTextureData;
    // A differing change count means the image was altered after the upload, so the texture no
    // longer shows its present content.
    if (grid == nullptr || grid->mChangeCount != image->mBitsChangedCount || grid->mFormat == 0 ||
        mDevice == nullptr) {
        return false;
    }
    const int bytes = Platform::TextureBytesPerTexel(grid->mFormat);
    const size_t stride = size_t(image->GetWidth());
    for (int row = 0; row < grid->mRows; ++row) {
        for (int column = 0; column < grid->mColumns; ++column) {
            const TexturePieceGrid::Piece& piece = grid->PieceAt(column, row);
            Platform::TextureLock lock;
            if (CheckResult(mDevice->LockTexture(piece.texture, &lock), "Lock Texture")) {
                return false;
            }
            uint32_t palette[256] = {};
            if (grid->mFormat == Platform::kTexturePal8) {
                mDevice->GetTexturePalette(piece.texture, palette);
            }
            const int x = column * grid->mPieceWidth;
            const int y = row * grid->mPieceHeight;
            // A piece at the right or bottom edge may be larger than what is left of the image.
            // For an image 300 wide with pieces of 256, the second column starts at 256 and copies
            // at most 44 pixels.
            const int width = std::min(image->GetWidth() - x, piece.width);
            const int height = std::min(image->GetHeight() - y, piece.height);
            for (int j = 0; j < height; ++j) {
                // Rows in the texture are lock.pitch bytes apart, which need not equal the width
                // times the texel size.
                const uint8_t* in = static_cast<const uint8_t*>(lock.bits) + size_t(j) * size_t(lock.pitch);
                uint32_t* out = pixels + size_t(y + j) * stride + size_t(x);
                for (int i = 0; i < width; ++i) {
                    uint32_t texel = 0;
                    // Copies just the bytes of one texel; the rest of the word stays 0 from its
                    // initialisation.
                    std::memcpy(&texel, in + size_t(i) * size_t(bytes), size_t(bytes));
                    out[i] = TexelToArgb(grid->mFormat, texel, palette);
                }
            }
            CheckResult(mDevice->UnlockTexture(piece.texture), "Texture Unlock");
        }
    }
    return true;
}

bool D3DInterface::IsMinimized() const
{
    return mMinimized || (mApp != nullptr && mApp->mMinimized);
}

// ---- Drawing --------------------------------------------------------------------------------

bool D3DInterface::BeginDraw()
{
    // The draw methods call this first and give up when it returns false, so they need no device
    // check of their own.
    if (mDevice == nullptr || IsMinimized()) {
        return false;
    }
    // An open scene is left as it is; the blend and filter set by earlier draws stay in force
    // until a draw changes them.
    if (mSceneOpen) {
        return true;
    }
    // On failure the scene stays closed, so the next draw tries the render target again.
    if (Platform::Failed(mDevice->SetRenderTarget())) {
        mRenderTargetFailed = true;
        return false;
    }
    mRenderTargetFailed = false;
    mDevice->BeginScene();
    mDevice->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    // The scene starts with linear filtering, and the cache says so.
    mDevice->SetLinearFilter(true);
    mLinearFilter = true;
    mSceneOpen = true;
    return true;
}

// Both modes scale the source by its alpha; normal mode also dims what is below, additive mode
// keeps it. With source 200, alpha one half and 100 below, normal gives 100 + 50 = 150 and
// additive 100 + 100 = 200.
void D3DInterface::SetupBlend(bool additive)
{
    mDevice->SetBlend(BlendFactor::SrcAlpha, additive ? BlendFactor::One : BlendFactor::InvSrcAlpha);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode)
{
    if (!BeginDraw()) {
        return;
    }
    SetupBlend(drawMode != 0);
    KestoVector2 a{float(x1), float(y1)};
    KestoVector2 b{float(x2), float(y2)};
    // Only the top of the stack is applied, here and in the other draws, so it must already
    // contain the transforms below it.
    if (!mTransformStack.empty()) {
        a = mTransformStack.back().TransformPoint(a.x, a.y);
        b = mTransformStack.back().TransformPoint(b.x, b.y);
    }
    // The third vertex carries the strip half a pixel past the end on both axes. It is added after
    // the transform, so scaling does not change its size.
    const uint32_t packed = color.ToArgb();
    const RenderVertex vertices[3] = {MakeVertex(a.x, a.y, packed), MakeVertex(b.x, b.y, packed),
                                      MakeVertex(b.x + 0.5f, b.y + 0.5f, packed)};
    // Texture 0 unbinds the image of an earlier draw, which would otherwise colour the line.
    CheckResult(mDevice->SetTexture(0), "SetTexture NULL");
    CheckResult(mDevice->DrawPrimitive(Primitive::LineStrip, vertices, 3), "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const IntRect& rect, const ColorRgba& color, int drawMode)
{
    if (!BeginDraw()) {
        return;
    }
    SetupBlend(drawMode != 0);
    const uint32_t packed = color.ToArgb();
    const float x = float(rect.mX);
    const float y = float(rect.mY);
    const float w = float(rect.mWidth);
    const float h = float(rect.mHeight);
    RenderVertex vertices[4];
    if (!mTransformStack.empty()) {
        const Matrix3& top = mTransformStack.back();
        const KestoVector2 corners[4] = {top.TransformPoint(x, y), top.TransformPoint(x, y + h),
                                         top.TransformPoint(x + w, y), top.TransformPoint(x + w, y + h)};
        // The half pixel is taken off after the transform, so it stays half a screen pixel at any
        // scale.
        for (int i = 0; i < 4; ++i) {
            vertices[i] = MakeVertex(corners[i].x - 0.5f, corners[i].y - 0.5f, packed);
        }
    } else {
        // With pixel centres at whole coordinates, as in Direct3D 9 and before, x = 10 and width 5
        // span 9.5 to 14.5 and cover the pixels 10 to 14.
        const float x0 = x - 0.5f;
        const float y0 = y - 0.5f;
        const float x1 = x0 + w;
        const float y1 = y0 + h;
        // Strip order: top left, bottom left, top right, bottom right, so the two triangles share
        // the diagonal.
        vertices[0] = MakeVertex(x0, y0, packed);
        vertices[1] = MakeVertex(x0, y1, packed);
        vertices[2] = MakeVertex(x1, y0, packed);
        vertices[3] = MakeVertex(x1, y1, packed);
    }
    CheckResult(mDevice->SetTexture(0), "SetTexture NULL");
    CheckResult(mDevice->DrawPrimitive(Primitive::TriangleStrip, vertices, 4), "DrawPrimitive (Rect)");
}

void D3DInterface::FillPolygon(const PolygonPoint* points, int count, const IntRect* clip,
                               const ColorRgba& color, int drawMode, int offsetX, int offsetY)
{
    // The count is tested first, so a polygon with fewer than three points does not open a scene.
    if (count < 3 || !BeginDraw()) {
        return;
    }
    SetupBlend(drawMode != 0);
    CheckResult(mDevice->SetTexture(0), "SetTexture NULL");
    const uint32_t packed = color.ToArgb();
    VertexList polygon;
    polygon.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        KestoVector2 p{float(offsetX + points[i].x), float(offsetY + points[i].y)};
        if (!mTransformStack.empty()) {
            p = mTransformStack.back().TransformPoint(p.x, p.y);
        }
        polygon.push_back(MakeVertex(p.x, p.y, packed));
    }
    // The points are already transformed, so the clip rectangle is in screen coordinates and is
    // not transformed itself.
    if (clip != nullptr) {
        ClipPolygonToRect(*clip, std::move(polygon));
        return;
    }
    // The fan joins each edge to the first point, which fills convex outlines correctly.
    CheckResult(mDevice->DrawPrimitive(Primitive::TriangleFan, polygon.data(), count),
                "DrawPrimitive (FillPoly)");
}

// Cuts the polygon by the four sides in turn and draws what is left as a fan. Texture and blend
// must already be set, and the vertices must follow the outline. A convex shape gains at most one
// vertex per side, so a quad ends with no more than eight.
void D3DInterface::ClipPolygonToRect(const IntRect& clip, VertexList polygon)
{
    const float left = float(clip.mX);
    const float top = float(clip.mY);
    polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::X, left, true);
    polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::Y, top, true);
    polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::X, left + float(clip.mWidth), false);
    polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::Y, top + float(clip.mHeight), false);
    if (polygon.size() > 2) {
        CheckResult(mDevice->DrawPrimitive(Primitive::TriangleFan, polygon.data(), int(polygon.size())),
                    "DrawPrimitive (Tri) 2");
    }
}

void D3DInterface::Blit(MemoryImage* image, float x, float y, const IntRect& source, const ColorRgba& color,
                        int drawMode, bool linear)
{
    // With a transform in force the quad may be turned or scaled, so the work goes through the
    // matrix path, which filters linearly whatever the linear argument says.
    if (!mTransformStack.empty()) {
        BlitTranslated(image, x, y, source, nullptr, color, drawMode);
        return;
    }
    if (!BeginDraw() || !EnsureImageTexture(image)) {
        return;
    }
    SetupBlend(drawMode != 0);
    SetTextureFilter(linear);
    const TexturePieceGrid& grid = *image->mTextureData;
    const uint32_t packed = color.ToArgb();
    // The right and bottom edges are held to the image, so no piece beyond it is asked for.
    const int right = std::min(source.mX + source.mWidth, image->GetWidth());
    const int bottom = std::min(source.mY + source.mHeight, image->GetHeight());
    float dy = y;
    for (int sy = std::max(source.mY, 0); sy < bottom;) {
        float dx = x;
        int bandHeight = 0;
        for (int sx = std::max(source.mX, 0); sx < right;) {
            // Yields the part of one texture piece that starts at this source point, with its
            // texture coordinates. With pieces 256 wide, a source 300 wide is drawn as 256 and
            // then 44 pixels.
            const TexturePieceGrid::PieceArea area = grid.GetPieceAt(sx, sy, right - sx, bottom - sy);
            // An empty area would not move sx or sy forward, and the loops would not end.
            if (area.width <= 0 || area.height <= 0) {
                return;
            }
            const float w = float(area.width);
            const float h = float(area.height);
            const RenderVertex vertices[4] = {
                MakeVertex(dx - 0.5f, dy - 0.5f, packed, area.left, area.top),
                MakeVertex(dx - 0.5f, dy - 0.5f + h, packed, area.left, area.bottom),
                MakeVertex(dx - 0.5f + w, dy - 0.5f, packed, area.right, area.top),
                MakeVertex(dx - 0.5f + w, dy - 0.5f + h, packed, area.right, area.bottom)};
            CheckResult(mDevice->SetTexture(area.texture), "SetTexture gTexture");
            CheckResult(mDevice->DrawPrimitive(Primitive::TriangleStrip, vertices, 4),
                        "DrawPrimitive (Tri) 1");
            dx += w;
            sx += area.width;
            bandHeight = area.height;
        }
        // No column was drawn because the source lies beside the image; sy would stay where it is,
        // so the loop stops.
        if (bandHeight == 0) {
            return;
        }
        dy += float(bandHeight);
        sy += bandHeight;
    }
}

void D3DInterface::BlitTranslated(MemoryImage* image, float x, float y, const IntRect& source,
                                  const IntRect* clip, const ColorRgba& color, int drawMode)
{
    Matrix3 matrix;
    matrix.Translate(x, y);
    BlitTransformed(image, clip, color, drawMode, source, matrix, true, 0.0f, 0.0f, false);
}

void D3DInterface::BlitMirrored(MemoryImage* image, float x, float y, const IntRect& source,
                                const ColorRgba& color, int drawMode, bool linear)
{
    // The steps apply in the order written. For width 40 and x = 100, the left edge 0 goes to -40,
    // then 40, then 140, and the right edge 40 goes to 0 and then 100: the picture is flipped but
    // stays in place.
    Matrix3 matrix;
    matrix.Translate(-float(source.mWidth), 0.0f);
    matrix.Scale(-1.0f, 1.0f);
    matrix.Translate(x, y);
    BlitTransformed(image, nullptr, color, drawMode, source, matrix, linear, 0.0f, 0.0f, false);
}

void D3DInterface::BlitStretchedMaybeMirrored(MemoryImage* image, const IntRect& dest, const IntRect& source,
                                              const IntRect* clip, const ColorRgba& color, int drawMode,
                                              bool fastStretch, bool mirror)
{
    // Both sizes are divisors below.
    if (source.mWidth == 0 || source.mHeight == 0) {
        return;
    }
    float sx = float(dest.mWidth) / float(source.mWidth);
    const float sy = float(dest.mHeight) / float(source.mHeight);
    Matrix3 matrix;
    // The flip first moves the source left by its width, so it still fills dest: with width 50
    // stretched to 100, the edge 0 goes to -50, is scaled by -2 to 100, and lands on dest's right
    // side.
    if (mirror) {
        matrix.Translate(-float(source.mWidth), 0.0f);
        sx = -sx;
    }
    matrix.Scale(sx, sy);
    matrix.Translate(float(dest.mX), float(dest.mY));
    BlitTransformed(image, clip, color, drawMode, source, matrix, !fastStretch, 0.0f, 0.0f, false);
}

void D3DInterface::BlitRotated(MemoryImage* image, float x, float y, const IntRect* clip,
                               const ColorRgba& color, int drawMode, double angle, float centerX,
                               float centerY, const IntRect& source)
{
    Matrix3 matrix;
    // Moves the centre to the origin, turns, and moves it back, so the centre lands on (x +
    // centerX, y + centerY) at any angle.
    matrix.Translate(-centerX, -centerY);
    matrix.Rotate(float(angle));
    matrix.Translate(centerX + x, centerY + y);
    BlitTransformed(image, clip, color, drawMode, source, matrix, true, 0.0f, 0.0f, false);
}

void D3DInterface::BlitTransformed(MemoryImage* image, const IntRect* clip, const ColorRgba& color,
                                   int drawMode, const IntRect& source, const Matrix3& matrix, bool linear,
                                   float x, float y, bool centered, MemoryImage* secondImage,
                                   const IntRect& secondSource, const IntRect& secondOffset,
                                   const Matrix3& secondMatrix)
{
    if (!BeginDraw() || !EnsureImageTexture(image)) {
        return;
    }
    if (secondImage != nullptr && !EnsureImageTexture(secondImage)) {
        return;
    }
    SetupBlend(drawMode != 0);
    const uint32_t packed = color.ToArgb();
    // The stack's matrix must act last, after the blit's own matrix and its offset, so all of them
    // are joined into m.
    if (!mTransformStack.empty()) {
        SetTextureFilter(true);
        Matrix3 m = matrix;
        // The offset is built into m so that the stack transforms it too. A centred source of 40 x
        // 20 is first moved by (-20, -10), then goes through matrix, then moves by (x, y). With a
        // zero offset, centered is left for DrawQuad to handle.
        if (x != 0.0f || y != 0.0f) {
            if (centered) {
                m = m.Multiply(
                    TranslationMatrix(-float(source.mWidth) / 2.0f, -float(source.mHeight) / 2.0f));
            }
            m = TranslationMatrix(x, y).Multiply(m);
            x = y = 0.0f;
            centered = false;
        }
        m = mTransformStack.back().Multiply(m);
        DrawQuad(*image->mTextureData, m, source, packed, clip, x, y, centered);
        return;
    }
    SetTextureFilter(linear);
    if (secondImage != nullptr) {
        DrawQuadTwoTextures(*image, matrix, source, packed, clip, x, y, *secondImage, secondSource,
                            secondOffset, secondMatrix);
        return;
    }
    DrawQuad(*image->mTextureData, matrix, source, packed, clip, x, y, centered);
}

// Draws the source rectangle through the matrix, one texture piece at a time. The matrix works on
// coordinates measured from the rectangle's corner, or from its middle when centered; x and y are
// added afterwards in screen pixels.
void D3DInterface::DrawQuad(TexturePieceGrid& grid, const Matrix3& matrix, const IntRect& source,
                            uint32_t color, const IntRect* clip, float x, float y, bool centered)
{
    if (!IsFinite(matrix)) {
        return;
    }
    float ox = 0.0f;
    float oy = 0.0f;
    float half = 0.5f;
    if (centered) {
        ox = -float(source.mWidth) * 0.5f;
        oy = -float(source.mHeight) * 0.5f;
        half = 0.0f;
    }
    const int right = std::min(source.mX + source.mWidth, grid.mImageWidth);
    const int bottom = std::min(source.mY + source.mHeight, grid.mImageHeight);
    float py = oy;
    for (int sy = std::max(source.mY, 0); sy < bottom;) {
        float px = ox;
        int bandHeight = 0;
        for (int sx = std::max(source.mX, 0); sx < right;) {
            const TexturePieceGrid::PieceArea area = grid.GetPieceAt(sx, sy, right - sx, bottom - sy);
            if (area.width <= 0 || area.height <= 0) {
                return;
            }
            const float w = float(area.width);
            const float h = float(area.height);
            // Neighbouring pieces compute their common edge from the same local coordinate, so
            // their corners meet exactly even when turned.
            const KestoVector2 corners[4] = {matrix.TransformPoint(px, py), matrix.TransformPoint(px, py + h),
                                             matrix.TransformPoint(px + w, py),
                                             matrix.TransformPoint(px + w, py + h)};
            const float uv[4][2] = {{area.left, area.top},
                                    {area.left, area.bottom},
                                    {area.right, area.top},
                                    {area.right, area.bottom}};
            RenderVertex vertices[4];
            bool outside = false;
            for (int i = 0; i < 4; ++i) {
                vertices[i] =
                    MakeVertex(corners[i].x + x - half, corners[i].y + y - half, color, uv[i][0], uv[i][1]);
                if (clip != nullptr) {
                    const float vx = vertices[i].x;
                    const float vy = vertices[i].y;
                    // The comparisons match ClipPolygonToRect: left and top are inside, right and
                    // bottom are not. One corner outside is enough to send the whole quad through
                    // clipping.
                    outside = outside || vx < float(clip->mX) || vx >= float(clip->mX + clip->mWidth) ||
                              vy < float(clip->mY) || vy >= float(clip->mY + clip->mHeight);
                }
            }
            CheckResult(mDevice->SetTexture(area.texture), "SetTexture gTexture");
            if (outside) {
                // Swaps the last two corners, since clipping walks the outline while the strip
                // order crosses the quad. The clip is not null here, because outside is set only
                // when there is one.
                ClipPolygonToRect(*clip, {vertices[0], vertices[1], vertices[3], vertices[2]});
            } else {
                CheckResult(mDevice->DrawPrimitive(Primitive::TriangleStrip, vertices, 4),
                            "DrawPrimitive (Tri) 3");
            }
            px += w;
            sx += area.width;
            bandHeight = area.height;
        }
        if (bandHeight == 0) {
            return;
        }
        py += float(bandHeight);
        sy += bandHeight;
    }
}

void D3DInterface::DrawQuadTwoTextures(MemoryImage& image, const Matrix3& matrix, const IntRect& source,
                                       uint32_t color, const IntRect* clip, float x, float y,
                                       MemoryImage& second, const IntRect& secondSource,
                                       const IntRect& secondOffset, const Matrix3& secondMatrix)
{
    // The second image's alpha multiplies the first's. The device has one texture stage, so the
    // product is made here: a picture of the source rectangle whose alpha is scaled by the mask
    // pixel each point maps to (transparent outside the mask's source rectangle), drawn as one
    // image.
    const std::optional<Matrix3> inverse = InvertMatrix3(matrix);
    if (!inverse) {
        return;
    }
    // Takes a mask point by its offset and secondMatrix to the screen, then back through the
    // inverse of matrix to the source rectangle. x and y come off the offset because DrawQuad adds
    // them later. The loop needs the opposite direction, hence the second inverse.
    const Matrix3 toFirst =
        inverse->Multiply(secondMatrix)
            .Multiply(TranslationMatrix(float(secondOffset.mX) - x, float(secondOffset.mY) - y));
    const std::optional<Matrix3> toMask = InvertMatrix3(toFirst);
    // Cropping the source to the image keeps the pixel indices below within its bounds.
    const IntRect clipped = source.Intersection(IntRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (!toMask || clipped.mWidth <= 0 || clipped.mHeight <= 0 || secondSource.mWidth <= 0 ||
        secondSource.mHeight <= 0) {
        return;
    }
    const uint32_t* pixels = image.GetPixels();
    const uint32_t* maskPixels = second.GetPixels();
    if (pixels == nullptr || maskPixels == nullptr) {
        return;
    }
    std::vector<uint32_t> composed(size_t(clipped.mWidth) * size_t(clipped.mHeight));
    const int maskWidth = second.GetWidth();
    const int maskHeight = second.GetHeight();
    for (int j = 0; j < clipped.mHeight; ++j) {
        for (int i = 0; i < clipped.mWidth; ++i) {
            // Samples at pixel centres, measured from the corner of the uncropped source, which is
            // the origin the matrix uses.
            const float lx = float(clipped.mX - source.mX + i) + 0.5f;
            const float ly = float(clipped.mY - source.mY + j) + 0.5f;
            const KestoVector2 q = toMask->TransformPoint(lx, ly);
            // Floor and not a plain cast: -0.3 becomes -1 and is rejected, where a cast would turn
            // it into column 0.
            const int mx = int(std::floor(q.x));
            const int my = int(std::floor(q.y));
            uint32_t maskAlpha = 0;
            if (mx >= 0 && my >= 0 && mx < secondSource.mWidth && my < secondSource.mHeight) {
                const int px = secondSource.mX + mx;
                const int py = secondSource.mY + my;
                // The mask's source rectangle may reach beyond the mask image, so the pixel is
                // checked against the image as well.
                if (px >= 0 && py >= 0 && px < maskWidth && py < maskHeight) {
                    maskAlpha = maskPixels[size_t(py) * size_t(maskWidth) + size_t(px)] >> 24;
                }
            }
            const uint32_t p =
                pixels[size_t(clipped.mY + j) * size_t(image.GetWidth()) + size_t(clipped.mX + i)];
            // Multiplies two alphas on a 0 to 255 scale with rounding. 255 and 255 stay 255, and
            // 128 with 128 gives 16511 / 255 = 64.
            const uint32_t alpha = ((p >> 24) * maskAlpha + 127) / 255;
            composed[size_t(j) * size_t(clipped.mWidth) + size_t(i)] = (alpha << 24) | (p & 0x00FFFFFF);
        }
    }
    MemoryImage product;
    product.SetPixels(composed.data(), clipped.mWidth, clipped.mHeight, true);
    product.mTextureFlags = image.mTextureFlags;
    TexturePieceGrid grid(mDevice);
    grid.Refresh(product, *this);
    if (grid.mFormat == 0) {
        return;
    }
    // Puts the cropped picture back in its place: a source starting at -5 is cropped to 0, so it
    // moves 5 to the right before the matrix acts.
    const Matrix3 placed =
        matrix.Multiply(TranslationMatrix(float(clipped.mX - source.mX), float(clipped.mY - source.mY)));
    DrawQuad(grid, placed, IntRect(0, 0, clipped.mWidth, clipped.mHeight), color, clip, x, y, false);
    // The grid is local and ends with this method, so its texture is unbound first.
    CheckResult(mDevice->SetTexture(0), "SetTexture gTexture");
}

void D3DInterface::BlitTriangles(const TriVertex* triangles, int count, const ColorRgba& color, int drawMode,
                                 MemoryImage* image, float offsetX, float offsetY, bool linear)
{
    if (!BeginDraw() || !EnsureImageTexture(image)) {
        return;
    }
    SetupBlend(drawMode != 0);
    SetTextureFilter(linear);
    DrawTriangles(*image->mTextureData, triangles, count, color.ToArgb(), offsetX, offsetY);
}

void D3DInterface::DrawTriangles(TexturePieceGrid& grid, const TriVertex* triangles, int count,
                                 uint32_t color, float offsetX, float offsetY)
{
    if (grid.mPieces.empty() || count <= 0) {
        return;
    }
    // Texture coordinates change from fractions of the image to units of pieces, so the whole part
    // names the column or row. A vertex colour of 0 means the colour of the call.
    const auto vertexOf = [&](const TriVertex& t) {
        return MakeVertex(offsetX + t.x, offsetY + t.y, t.color != 0 ? t.color : color,
                          t.u * grid.mColumnsReal, t.v * grid.mRowsReal);
    };
    if (grid.mColumnsReal <= 1.0f && grid.mRowsReal <= 1.0f) {
        CheckResult(mDevice->SetTexture(grid.mPieces[0].texture), "SetTexture gTexture");
        VertexList list;
        list.reserve(300);
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 3; ++k) {
                list.push_back(vertexOf(triangles[3 * i + k]));
            }
            // Sends at most 100 triangles at once, and the rest at the end: 250 triangles go out
            // as 300, 300 and 150 vertices.
            if (list.size() == 300 || i == count - 1) {
                CheckResult(mDevice->DrawPrimitive(Primitive::TriangleList, list.data(), int(list.size())),
                            "DrawPrimitive (TriList)");
                list.clear();
            }
        }
        return;
    }
    const TexturePieceGrid::Piece& first = grid.mPieces[0];
    for (int i = 0; i < count; ++i) {
        RenderVertex corners[3];
        float minU = grid.mColumnsReal, maxU = 0.0f, minV = grid.mRowsReal, maxV = 0.0f;
        for (int k = 0; k < 3; ++k) {
            corners[k] = vertexOf(triangles[3 * i + k]);
            minU = std::min(minU, corners[k].u);
            maxU = std::max(maxU, corners[k].u);
            minV = std::min(minV, corners[k].v);
            maxV = std::max(maxV, corners[k].v);
        }
        // Finds the pieces the triangle's texture range touches; the upper bound is exclusive. A u
        // range of 0.5 to 1.2 gives the columns 0 and 1. Clamping keeps coordinates outside the
        // image from naming pieces that do not exist.
        const int firstColumn = std::clamp(int(std::floor(minU)), 0, grid.mColumns);
        const int lastColumn = std::clamp(int(std::ceil(maxU)), 0, grid.mColumns);
        const int firstRow = std::clamp(int(std::floor(minV)), 0, grid.mRows);
        const int lastRow = std::clamp(int(std::ceil(maxV)), 0, grid.mRows);
        for (int r = firstRow; r < lastRow; ++r) {
            for (int c = firstColumn; c < lastColumn; ++c) {
                const TexturePieceGrid::Piece& piece = grid.PieceAt(c, r);
                // Each piece starts from a fresh copy, because the shift and the clipping change
                // the vertices.
                VertexList polygon(corners, corners + 3);
                for (RenderVertex& v : polygon) {
                    v.u -= float(c);
                    v.v -= float(r);
                    // The last row and column may hold smaller pieces, so a unit there is more
                    // than the piece's whole size. With a first width of 256 and a last of 64, u =
                    // 1.125 becomes 0.125 * 4 = 0.5, the middle of the last piece.
                    if (r == grid.mRows - 1) {
                        v.v *= float(first.height) / float(piece.height);
                    }
                    if (c == grid.mColumns - 1) {
                        v.u *= float(first.width) / float(piece.width);
                    }
                }
                // Cuts by texture coordinates and not by screen position: what stays between 0 and
                // 1 is the part this piece covers, and LerpVertex moves x and y along with the
                // cut.
                polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::U, 0.0f, true);
                polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::V, 0.0f, true);
                polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::U, 1.0f, false);
                polygon = ClipPolygonAgainstPlane(polygon, VertexComponent::V, 1.0f, false);
                if (polygon.size() > 2) {
                    CheckResult(mDevice->SetTexture(piece.texture), "SetTexture gTexture");
                    CheckResult(
                        mDevice->DrawPrimitive(Primitive::TriangleFan, polygon.data(), int(polygon.size())),
                        "DrawPrimitive (Tri) 4");
                }
            }
        }
    }
}

} // namespace Kesto
