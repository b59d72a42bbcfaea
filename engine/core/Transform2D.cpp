#include "engine/core/Transform2D.h"

namespace Kesto {

void Transform2D::Reset()
{
    mPreTranslateX = 0.0f;
    mPreTranslateY = 0.0f;
    mPostTranslateX = 0.0f;
    mPostTranslateY = 0.0f;
    mScaleX = 1.0f;
    mScaleY = 1.0f;
    mAngle = 0.0f;
    mHasRotation = false;
    mHasScale = false;
    mMatrixMode = false;
    mDirty = true;
}

void Transform2D::Translate(float dx, float dy)
{
    if (mMatrixMode) {
        mMatrix.Translate(dx, dy);
        return;
    }
    mDirty = true;
    if (mHasRotation || mHasScale) {
        mPostTranslateX += dx;
        mPostTranslateY += dy;
    } else {
        mPreTranslateX += dx;
        mPreTranslateY += dy;
    }
}

void Transform2D::Rotate(float radians)
{
    if (mMatrixMode) {
        mMatrix.Rotate(radians);
        return;
    }
    if (mHasScale) {
        EnterMatrixMode();
        mMatrix.Rotate(radians);
        return;
    }
    // Rotations on the cheap path add up into one angle that sits between the two
    // translations, even when a translation was made between two rotations.
    mAngle += radians;
    mHasRotation = true;
    mDirty = true;
}

void Transform2D::RotateDegrees(float degrees)
{
    Rotate(DegreesToRadians(degrees));
}

void Transform2D::Scale(float sx, float sy)
{
    // A horizontal mirror that makes the x scale exactly -1 stays cheap; any other negative
    // factor goes to the matrix.
    const bool cheap = !mMatrixMode && !mHasRotation && mPreTranslateX == 0.0f && mPreTranslateY == 0.0f &&
                       (sx >= 0.0f || sx * mScaleX == -1.0f) && sy >= 0.0f;
    if (cheap) {
        mScaleX *= sx;
        mScaleY *= sy;
        mHasScale = true;
        mDirty = true;
        return;
    }
    EnterMatrixMode();
    mMatrix.Scale(sx, sy);
}

void Transform2D::EnterMatrixMode()
{
    if (!mMatrixMode) {
        mMatrixMode = true;
        UpdateMatrix();
    }
}

const Matrix3& Transform2D::GetMatrix()
{
    UpdateMatrix();
    return mMatrix;
}

void Transform2D::UpdateMatrix()
{
    if (!mDirty) {
        return;
    }
    mDirty = false;
    mMatrix.LoadIdentity();
    mMatrix.m02 = mPreTranslateX;
    mMatrix.m12 = mPreTranslateY;
    if (mHasScale) {
        // The pre-translation is always 0 here, so the scale on the diagonal is all it takes.
        mMatrix.m00 = mScaleX;
        mMatrix.m11 = mScaleY;
    } else if (mHasRotation) {
        mMatrix.Rotate(mAngle);
    }
    if (mPostTranslateX != 0.0f || mPostTranslateY != 0.0f) {
        mMatrix.Translate(mPostTranslateX, mPostTranslateY);
    }
}

} // namespace Kesto
