/*
 * Holds the frames of one picture, steps through them over time and draws the current one, either
 * through a transform or stretched into a rectangle. Advance moves the frame index and
 * CurrentFrame turns it into a handle or null, so an index outside the frames draws nothing. Reset
 * and SetImage unlock the old frames before replacing them. HashDrawState has to cover what the
 * two drawing methods read, or a visible change would leave the hash as it was.
 */
#include "game/ui/KtTexture.h"

#include "engine/core/DrawStateHash.h"
#include "engine/core/StringUtils.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/TextureLibrary.h"

#include <cstring>

KtTexture::KtTexture(const KtTexture& other)
    : mSrcRect(other.mSrcRect), mAdditive(other.mAdditive), mFps(other.mFps), mFrame(other.mFrame),
      mCount(other.mCount), mOneshot(other.mOneshot), mTime(other.mTime), mVisible(other.mVisible)
{
    for (const KtImageHandle& frame : other.mFrames)
        mFrames.push_back(KtImageHandle(frame));
}

KtTexture::~KtTexture()
{
    UnlockFrames();
}

void KtTexture::LoadFromXml(XmlNode element, int defaultWidth, int defaultHeight, TextureLibrary& library)
{
    int x = 0;
    int y = 0;
    int width = defaultWidth;
    int height = defaultHeight;
    XmlGetAttrIntSigned(element, "u", x);
    XmlGetAttrIntSigned(element, "v", y);
    XmlGetAttrIntSigned(element, "width", width);
    XmlGetAttrIntSigned(element, "height", height);
    mSrcRect = Kesto::IntRect(x, y, width, height);
    mFps = 0;
    mCount = 1;
    mOneshot = 1;
    XmlGetAttrIntSigned(element, "fps", mFps);
    XmlGetAttrIntSigned(element, "count", mCount);
    XmlGetAttrIntSigned(element, "oneshot", mOneshot);
    char id[128] = {};
    // With fps 10, count 3 and the texture "spark", the frames are spark00, spark01 and spark02.
    // With fps 0 the single frame is "spark", whatever the count. Frames are appended to those
    // already held.
    if (XmlGetAttr(element, "texture", id, sizeof(id))) {
        if (mFps != 0) {
            for (int i = 0; i < mCount; ++i)
                mFrames.push_back(library.GetHandle(Kesto::FormatString("%s%02d", id, i)));
        } else {
            mFrames.push_back(library.GetHandle(id));
        }
    }
    char mode[128] = {};
    mAdditive = XmlGetAttr(element, "mode", mode, sizeof(mode)) && std::strcmp(mode, "additive") == 0;
}

void KtTexture::Reset(const KtImageHandle& handle)
{
    mFps = 0;
    mFrame = 0;
    mTime = 0.0f;
    mCount = 1;
    mOneshot = 1;
    mPlaying = true;
    // Unlocking needs the old handles, so it comes before the clear. The new handle must not be a
    // reference into mFrames, which is emptied before the handle is copied.
    UnlockFrames();
    mFrames.clear();
    mFrames.push_back(handle);
}

void KtTexture::SetImage(const KtImageHandle& handle, const Kesto::IntRect& rect)
{
    UnlockFrames();
    mFrames.clear();
    mFrames.push_back(handle);
    mSrcRect = rect;
}

void KtTexture::FitToFirstFrame()
{
    if (mFrames.empty()) {
        mSrcRect = Kesto::IntRect();
        return;
    }
    // The frame is locked before its image is asked for, and it stays locked afterwards.
    mFrames[0].Lock();
    Kesto::MemoryImage* image = mFrames[0].GetImage();
    mSrcRect = image ? Kesto::IntRect(0, 0, image->GetWidth(), image->GetHeight()) : Kesto::IntRect();
}

void KtTexture::LockFrames()
{
    for (KtImageHandle& frame : mFrames)
        frame.Lock();
}

void KtTexture::UnlockFrames()
{
    for (KtImageHandle& frame : mFrames)
        frame.Unlock();
}

bool KtTexture::IsEmpty() const
{
    // Only the first frame is examined, so an animation counts as filled even if a later frame has
    // no descriptor.
    return mFrames.empty() || mFrames[0].GetDesc() == nullptr;
}

void KtTexture::Rewind()
{
    mFrame = 0;
    mTime = 0.0f;
    mPlaying = true;
}

void KtTexture::Advance(float seconds)
{
    // An fps of 0 means a still picture; leaving here also keeps the division below from dividing
    // by zero.
    if (mFps == 0)
        return;
    mTime += seconds;
    const float period = 1.0f / float(mFps);
    // At 10 fps the period is 0.1 s. A call with 0.25 s moves one frame and leaves 0.15 s, so the
    // next call moves on again even if little time has passed.
    if (mTime >= period) {
        ++mFrame;
        mTime -= period;
    }
    // With a count of 4, index 4 returns to 3 and playing ends for a one-shot, or wraps to 0 for a
    // loop. The limit is mCount, not the number of handles, which is why CurrentFrame checks the
    // index itself.
    if (mFrame >= mCount) {
        if (mOneshot) {
            mFrame = mCount - 1;
            mPlaying = false;
        } else {
            mFrame = 0;
        }
    }
}

KtImageHandle* KtTexture::CurrentFrame()
{
    if (mFrame < 0 || size_t(mFrame) >= mFrames.size())
        return nullptr;
    KtImageHandle& frame = mFrames[size_t(mFrame)];
    return frame.GetDesc() ? &frame : nullptr;
}

void KtTexture::HashDrawState(DrawStateHash& hash) const
{
    // Repeats the range check of CurrentFrame, which is not const and cannot be called here.
    const bool inRange = mFrame >= 0 && size_t(mFrame) < mFrames.size();
    const KtImageDesc* desc = inRange ? mFrames[size_t(mFrame)].GetDesc() : nullptr;
    // The picture itself too: one decoded again (unlocked and locked) is a new image.
    const Kesto::MemoryImage* image = desc ? desc->image.get() : nullptr;
    hash.Add(mVisible).Add(mFrame).Add(desc).Add(image).Add(mAdditive);
    hash.Add(mSrcRect).Add(mTransform).Add(mClipRect);
}

void KtTexture::Draw(Kesto::Graphics& g)
{
    if (!mVisible)
        return;
    KtImageHandle* frame = CurrentFrame();
    if (!frame)
        return;
    if (mAdditive)
        g.SetDrawMode(1);
    // The clip is the screen rectangle the widget computed, whatever the context's translation.
    g.mClipRect = mClipRect.Intersection(Kesto::IntRect(0, 0, g.mDestImage ? g.mDestImage->GetWidth() : 0,
                                                        g.mDestImage ? g.mDestImage->GetHeight() : 0));
    // The rectangle is asked for first: a frame drawn before anything locked it warns once, as
    // one whose file failed to decode does on every draw. Drawing then locks it for good.
    frame->GetDesc()->GetRect();
    Kesto::MemoryImage* image = frame->GetImage();
    if (image)
        g.DrawImageTransformed(image, mTransform, mSrcRect, 0.0f, 0.0f);
    // Puts the mode back so that later drawing on the same context is not additive too.
    if (mAdditive)
        g.SetDrawMode(0);
}

void KtTexture::DrawStretched(Kesto::Graphics& g, const Kesto::IntRect& destination)
{
    if (!mVisible)
        return;
    KtImageHandle* frame = CurrentFrame();
    if (!frame)
        return;
    if (mAdditive)
        g.SetDrawMode(1);
    // Unlike Draw, this uses neither mTransform nor mClipRect; the clip already set in the context
    // stays in force.
    if (Kesto::MemoryImage* image = frame->GetImage())
        g.DrawImage(image, destination, mSrcRect);
    if (mAdditive)
        g.SetDrawMode(0);
}
