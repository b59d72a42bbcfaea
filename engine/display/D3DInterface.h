#pragma once
// The 3D renderer: draws the engine's images through a render device with pre-transformed
// vertices. Every memory image drawn here gets a TexturePieceGrid; fills, lines, polygons,
// blits and triangles set the blend of their draw mode, and textured calls draw one primitive
// per texture piece, clipped in software where a clip rectangle cuts them.
#include "engine/core/ColorRgba.h"
#include "engine/core/CritSection.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Rect.h"
#include "engine/display/TexturePieceGrid.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TriVertex.h"
#include "platform/display/RenderDevice.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Kesto {

class KestoAppBase;
class MemoryImage;

using RenderVertex = Platform::RenderVertex;
using VertexList = std::vector<RenderVertex>;

// Which vertex component a clipping plane tests: x, y, z, u, v.
enum class VertexComponent : int
{
    X = 0,
    Y = 1,
    Z = 2,
    U = 3,
    V = 4,
};

// The vertex a fraction t of the way from s to e; z, rhw and specular stay s's, and each colour
// channel is interpolated and truncated when the colours differ.
RenderVertex LerpVertex(const RenderVertex& s, const RenderVertex& e, float t);
// One Sutherland-Hodgman pass: keeps the part with component >= value (keepGreater) or
// < value.
VertexList ClipPolygonAgainstPlane(const VertexList& polygon, VertexComponent component, float value,
                                   bool keepGreater);
// The inverse (adjugate over determinant); nothing for a singular matrix.
std::optional<Matrix3> InvertMatrix3(const Matrix3& matrix);

class D3DInterface
{
public:
    // The app is optional: it gives the minimised state and keeps the last runtime error.
    explicit D3DInterface(KestoAppBase* app = nullptr);
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Starts on a device (not owned); false with the runtime-error text set on failure.
    bool Init(Platform::RenderDevice* device, CritSection* displayLock = nullptr);
    bool InitDevice();
    void Cleanup();
    // Ends the open scene and clears the runtime-error text.
    void Flush();
    // For the display's present: false when a device call failed since the last present (the
    // display then switches 3D off and draws in 2D from this frame on); ends the scene either way.
    // The failure stays readable in GetLastFailure.
    bool PresentFrame();
    const std::string& GetLastFailure() const { return mLastFailure; }
    // False for success; a failure stores "what: NAME" as the runtime-error text.
    bool CheckResult(Platform::DDResult result, const char* what);
    void SetTextureFilter(bool linear);
    // True when the image has textures.
    bool EnsureImageTexture(MemoryImage* image);
    // Reads the textures back into the image's width * height pixels.
    bool ReadBackTexture(MemoryImage* image, uint32_t* pixels);
    // Deletes an image's grid and forgets the image.
    void ReleaseImage3DData(MemoryImage* image);

    // ---- Drawing ------------------------------------------------------------------------
    bool BeginDraw();
    void SetupBlend(bool additive);
    void DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode);
    void FillRect(const IntRect& rect, const ColorRgba& color, int drawMode);
    void FillPolygon(const PolygonPoint* points, int count, const IntRect* clip, const ColorRgba& color,
                     int drawMode, int offsetX, int offsetY);
    void Blit(MemoryImage* image, float x, float y, const IntRect& source, const ColorRgba& color,
              int drawMode, bool linear);
    void BlitTranslated(MemoryImage* image, float x, float y, const IntRect& source, const IntRect* clip,
                        const ColorRgba& color, int drawMode);
    void BlitMirrored(MemoryImage* image, float x, float y, const IntRect& source, const ColorRgba& color,
                      int drawMode, bool linear);
    void BlitStretchedMaybeMirrored(MemoryImage* image, const IntRect& dest, const IntRect& source,
                                    const IntRect* clip, const ColorRgba& color, int drawMode,
                                    bool fastStretch, bool mirror);
    void BlitRotated(MemoryImage* image, float x, float y, const IntRect* clip, const ColorRgba& color,
                     int drawMode, double angle, float centerX, float centerY, const IntRect& source);
    void BlitTransformed(MemoryImage* image, const IntRect* clip, const ColorRgba& color, int drawMode,
                         const IntRect& source, const Matrix3& matrix, bool linear, float x, float y,
                         bool centered, MemoryImage* secondImage = nullptr, const IntRect& secondSource = {},
                         const IntRect& secondOffset = {}, const Matrix3& secondMatrix = Matrix3());
    void BlitTriangles(const TriVertex* triangles, int count, const ColorRgba& color, int drawMode,
                       MemoryImage* image, float offsetX, float offsetY, bool linear);
    // Clips a polygon to the rectangle and draws what is left as a fan.
    void ClipPolygonToRect(const IntRect& clip, VertexList polygon);

    const std::string& GetRuntimeError() const { return mRuntimeError; }
    const TextureLimits& GetLimits() const { return mLimits; }
    TextureLimits& GetLimits() { return mLimits; }
    Platform::RenderDevice* GetDevice() const { return mDevice; }
    bool IsSceneOpen() const { return mSceneOpen; }
    bool RenderTargetFailed() const { return mRenderTargetFailed; }
    void ClearRenderTargetFailure() { mRenderTargetFailed = false; }
    bool LinearFilterCache() const { return mLinearFilter; }
    size_t TextureImageCount() const { return mTextureImages.size(); }
    // Minimised windows draw nothing; set by the window owner when there is no app.
    void SetMinimized(bool minimized) { mMinimized = minimized; }

    std::vector<Matrix3> mTransformStack;

private:
    void DrawQuad(TexturePieceGrid& grid, const Matrix3& matrix, const IntRect& source, uint32_t color,
                  const IntRect* clip, float x, float y, bool centered);
    void DrawQuadTwoTextures(MemoryImage& image, const Matrix3& matrix, const IntRect& source, uint32_t color,
                             const IntRect* clip, float x, float y, MemoryImage& second,
                             const IntRect& secondSource, const IntRect& secondOffset,
                             const Matrix3& secondMatrix);
    void DrawTriangles(TexturePieceGrid& grid, const TriVertex* triangles, int count, uint32_t color,
                       float offsetX, float offsetY);
    bool IsMinimized() const;

    KestoAppBase* mApp;
    Platform::RenderDevice* mDevice = nullptr;
    CritSection* mDisplayLock = nullptr;
    CritSection mOwnLock;
    bool mSceneOpen = false;
    std::set<MemoryImage*> mTextureImages;
    TextureLimits mLimits;
    bool mLinearFilter = false;
    bool mRenderTargetFailed = false;
    bool mMinimized = false;
    std::string mRuntimeError;
    std::string mLastFailure;
};

} // namespace Kesto
