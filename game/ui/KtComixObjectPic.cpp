/*
 * Loads a picture's image, mask and starting state from its element and draws it through the
 * current state. Load fills mLoaded and copies it to mState; ComputeMatrix and Draw read only
 * mState, so ResetState can undo whatever actors changed. Draw sets clip, colour and mask on the
 * shared graphics object, then restores the first two and clears the mask texture for the next
 * object.
 */
#include "game/ui/KtComixObjectPic.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/shell/GameLog.h"
#include "game/ui/ComixScene.h"
#include "game/ui/ComixValues.h"

#include <cmath>

namespace {

bool IsFinite(const Kesto::Matrix3& m)
{
    for (float v : {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace

void KtComixObjectPic::Load(ComixScene& scene, XmlNode element)
{
    // Absent attributes leave their field as it is, so a repeated load has to start from the
    // defaults.
    mLoaded = ComixPicState();
    // Comes before the pivot, whose default needs the picture's size. The call is virtual: a text
    // renders its picture here instead of reading a file.
    LoadSource(scene, element);
    if (XmlGetAttrStringA(element, "mask", mMaskName))
        mMask = AtlasImageRef::Resolve(scene.GetAtlasPack(), mMaskName, scene.GetServices().imageLoader);
    XmlGetAttrBoolA(element, "centerposGlobal", mLoaded.centerposGlobal);
    // The default pivot is a middle, in one of two coordinate systems: (512, 384) on a 1024 x 768
    // screen when global, or (100, 50) within a 200 x 100 picture otherwise. "centerpos" replaces
    // it in the same system.
    if (mLoaded.centerposGlobal)
        mLoaded.centerpos = Kesto::KestoVector2(float(scene.GetServices().screenWidth) * 0.5f,
                                                float(scene.GetServices().screenHeight) * 0.5f);
    else
        mLoaded.centerpos =
            Kesto::KestoVector2(float(mPicture.GetWidth()) * 0.5f, float(mPicture.GetHeight()) * 0.5f);
    XmlGetAttrPoint(element, "centerpos", mLoaded.centerpos);
    XmlGetAttrFloat(element, "scale", mLoaded.scale);
    XmlGetAttrBoolA(element, "visible", mLoaded.visible);
    XmlGetAttrBoolA(element, "staticMask", mLoaded.staticMask);
    XmlGetAttrFloat(element, "alpha", mLoaded.alpha);
    XmlGetAttrFloat(element, "angle", mLoaded.angle);
    mLoaded.clipRect = Kesto::IntRect(0, 0, 1024, 768);
    Kesto::KestoVector2 clip;
    // Position and size are read separately, so an element with only "clipRectPos" moves the
    // rectangle and keeps the size 1024 x 768.
    if (XmlGetAttrPoint(element, "clipRectPos", clip)) {
        mLoaded.clipRect.mX = ComixFloatToInt(clip.x);
        mLoaded.clipRect.mY = ComixFloatToInt(clip.y);
    }
    if (XmlGetAttrPoint(element, "clipRectSize", clip)) {
        mLoaded.clipRect.mWidth = ComixFloatToInt(clip.x);
        mLoaded.clipRect.mHeight = ComixFloatToInt(clip.y);
    }
    ResetState();
}

void KtComixObjectPic::LoadSource(ComixScene& scene, XmlNode element)
{
    XmlGetAttrStringA(element, "file", mFileName);
    mPicture = AtlasImageRef::Resolve(scene.GetAtlasPack(), mFileName, scene.GetServices().imageLoader);
    // Only warns: the object stays in the scene under its name, so actors can still find it, and
    // Draw returns early without an image.
    if (mPicture.GetImage() == nullptr && mPicture.GetEntry() == nullptr)
        Log("WARNING: Can not load %s", mFileName.c_str());
    XmlGetAttrPoint(element, "pos", mLoaded.pos);
    XmlGetAttrPoint(element, "offset", mLoaded.offset);
    XmlGetAttrPoint(element, "maskStaticPos", mLoaded.maskStaticPos);
    mLoaded.color = Kesto::ColorRgba(255, 255, 255, 255);
    XmlGetAttrColor(element, "color", mLoaded.color);
}

Kesto::Matrix3 KtComixObjectPic::ComputeMatrix() const
{
    const ComixPicState& s = mState;
    const float rx = s.pos.x + s.offset.x;
    const float ry = s.pos.y + s.offset.y;
    Kesto::Matrix3 m;
    // The pivot matters only to scaling and rotation; without them the matrix is the plain move to
    // pos + offset.
    if (s.scale != 1.0f || s.angle != 0.0f) {
        float sx = s.centerpos.x;
        float sy = s.centerpos.y;
        if (mPicture.GetEntry() != nullptr) {
            // Draw hands the entry's offset to the draw call separately, so the pivot is measured
            // from there: pivot 100 with offset 10 becomes 90.
            sx -= float(mPicture.GetOffsetX());
            sy -= float(mPicture.GetOffsetY());
        }
        if (s.centerposGlobal) {
            // A global pivot is a screen position, made relative to the picture here: 512 with the
            // picture at 300 becomes 212, and the last translation brings it back to 512.
            sx -= rx;
            sy -= ry;
        }
        // The order keeps the pivot fixed: with pivot 50 and scale 2, a point at 60 goes to 10, 20
        // and then 70, while 50 itself stays at 50.
        m.Translate(-sx, -sy);
        // A scale of 0 is left out: the picture then shows at full size.
        if (s.scale != 0.0f)
            m.Scale(s.scale, s.scale);
        if (s.angle != 0.0f)
            m.RotateDegrees(s.angle);
        m.Translate(sx, sy);
    }
    m.Translate(rx, ry);
    return m;
}

void KtComixObjectPic::Draw(Kesto::Graphics& g)
{
    const ComixPicState& s = mState;
    Kesto::Image* image = mPicture.GetImage();
    if (!s.visible || image == nullptr)
        return;
    const Kesto::Matrix3 matrix = ComputeMatrix();
    // Points and angles of the document may be anything; a matrix that is no longer finite
    // places the picture nowhere.
    if (!IsFinite(matrix))
        return;

    if (Kesto::Image* mask = mMask.GetImage()) {
        g.mSecondTexture = mask;
        g.mSecondRect1 = mMask.GetSourceRect();
        g.mSecondRect2 = mMask.GetEntry() != nullptr ? Kesto::IntRect(mMask.GetOffsetX(), mMask.GetOffsetY(),
                                                                      mMask.GetWidth(), mMask.GetHeight())
                                                     : mMask.GetSourceRect();
        // A static mask stays at its own place while the picture moves behind it; any other shares
        // the picture's matrix and moves, scales and turns with it.
        if (s.staticMask) {
            Kesto::Matrix3 placed;
            placed.Translate(s.maskStaticPos.x, s.maskStaticPos.y);
            g.mSecondMatrix = placed;
        } else {
            g.mSecondMatrix = matrix;
        }
    }

    const Kesto::IntRect savedClip = g.mClipRect;
    const bool savedColorize = g.GetColorizeImages();
    const Kesto::ColorRgba savedColor = g.GetColor();
    // The clip never reaches beyond the destination image.
    Kesto::IntRect destination(0, 0, 0, 0);
    // Without a destination image the rectangle stays empty, and so does the clip.
    if (g.mDestImage != nullptr)
        destination = Kesto::IntRect(0, 0, g.mDestImage->GetWidth(), g.mDestImage->GetHeight());
    // The clip already set on the graphics object is replaced, not narrowed, until it is restored
    // below.
    g.mClipRect = destination.Intersection(s.clipRect);
    g.SetColorizeImages(true);
    // The opacity comes from the state's alpha alone, 1 giving 255; the alpha part of the tint
    // colour is not used.
    g.SetColor(
        Kesto::ColorRgba(s.color.mRed, s.color.mGreen, s.color.mBlue, ComixFloatToInt(s.alpha * 255.0f)));
    g.DrawImageTransformed(image, matrix, mPicture.GetSourceRect(), float(mPicture.GetOffsetX()),
                           float(mPicture.GetOffsetY()));
    g.SetColor(savedColor);
    g.SetColorizeImages(savedColorize);
    g.mClipRect = savedClip;
    // A texture left here would also mask the next picture, since one without a mask does not
    // touch this field.
    g.mSecondTexture = nullptr;
}
