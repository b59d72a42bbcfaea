#pragma once

// What a game widget draws: one or more frames (image handles), the source rectangle within the
// frame image, an additive flag, the world transform and clip rectangle the owning widget sets
// each update, and a simple frame animation.

#include "engine/core/Matrix3.h"
#include "engine/core/Rect.h"
#include "game/shell/KtImageHandle.h"
#include "game/shell/XmlHelpers.h"

#include <vector>

namespace Kesto {
class Graphics;
}
class TextureLibrary;
class DrawStateHash;

class KtTexture
{
public:
    KtTexture() = default;
    // Shares the frames unlocked; clip rectangle zero, identity transform, playing.
    KtTexture(const KtTexture& other);
    KtTexture& operator=(const KtTexture&) = delete;
    // Unlocks every frame.
    virtual ~KtTexture();

    // Reads "u", "v", "width", "height" (the defaults when absent), "fps", "count", "oneshot",
    // "texture" (frames id00, id01... with fps, else the id) and "mode" ("additive" exactly).
    void LoadFromXml(XmlNode element, int defaultWidth, int defaultHeight, TextureLibrary& library);

    // Animation cleared, frames unlocked and removed, the handle the only frame.
    void Reset(const KtImageHandle& handle);
    // The handle the only frame and the rectangle the source rectangle (animation unchanged).
    void SetImage(const KtImageHandle& handle, const Kesto::IntRect& rect);
    void SetSourceRect(const Kesto::IntRect& rect) { mSrcRect = rect; }
    void SetTransform(const Kesto::Matrix3& matrix) { mTransform = matrix; }
    void SetClipRect(const Kesto::IntRect& rect) { mClipRect = rect; }
    // Locks the first frame; the source rectangle becomes its image's size (0 x 0 without one).
    void FitToFirstFrame();
    void LockFrames();
    void UnlockFrames();
    // No frames, or the first frame has no descriptor.
    bool IsEmpty() const;
    void Rewind();
    bool IsPlaying() const { return mPlaying; }
    // Shows that frame; the animation time and playing state stay.
    void SetFrame(int frame) { mFrame = frame; }
    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }

    // At most one frame per call; the remainder carries over.
    void Advance(float seconds);
    // The current frame through the transform, clipped, from the source rectangle at 0, 0. The
    // transform and the clip rectangle are in the destination's own coordinates: the context's
    // translation does not apply to them.
    // Nothing while the frame index is outside the frames.
    void Draw(Kesto::Graphics& g);
    // The current frame's source rectangle stretched into the destination.
    void DrawStretched(Kesto::Graphics& g, const Kesto::IntRect& destination);

    // Adds what Draw and DrawStretched read: the shown frame's picture, the source, the
    // transform, the clip, the visibility and the blending.
    void HashDrawState(DrawStateHash& hash) const;

    const std::vector<KtImageHandle>& GetFrames() const { return mFrames; }
    const Kesto::IntRect& GetSourceRect() const { return mSrcRect; }
    const Kesto::IntRect& GetClipRect() const { return mClipRect; }
    const Kesto::Matrix3& GetTransform() const { return mTransform; }
    bool IsAdditive() const { return mAdditive; }
    int GetFrame() const { return mFrame; }
    int GetFrameCount() const { return mCount; }
    int GetFps() const { return mFps; }

private:
    // The handle of the frame being shown, or null when the index lies outside the frames.
    KtImageHandle* CurrentFrame();

    std::vector<KtImageHandle> mFrames;
    Kesto::IntRect mSrcRect;
    bool mAdditive = false;
    Kesto::Matrix3 mTransform;
    Kesto::IntRect mClipRect;
    int mFps = 0;
    int mFrame = 0;
    int mCount = 0;
    int mOneshot = 1;
    float mTime = 0.0f;
    bool mVisible = true;
    bool mPlaying = true;
};
