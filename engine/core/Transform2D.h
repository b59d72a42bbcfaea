#pragma once

#include "engine/core/Matrix3.h"

namespace Kesto {

// A 2D transform built up by operations, each acting after the earlier ones. While the
// operations fold into "pre-translation, then one scale or one rotation about the origin,
// then post-translation" it keeps just those parts and builds the matrix on request; an
// operation that does not fit switches it to matrix mode, where every operation goes
// straight into the matrix until Reset.
class Transform2D
{
public:
    Transform2D() { Reset(); }

    void Reset();

    void Translate(float dx, float dy);
    void Rotate(float radians);
    void RotateDegrees(float degrees);
    void Scale(float sx, float sy);

    // Switches to full matrix arithmetic for good (until Reset).
    void EnterMatrixMode();
    bool IsInMatrixMode() const { return mMatrixMode; }

    const Matrix3& GetMatrix();

private:
    void UpdateMatrix();

    Matrix3 mMatrix;
    bool mDirty = true;
    bool mMatrixMode = false;
    bool mHasRotation = false;
    bool mHasScale = false;
    float mPreTranslateX = 0.0f;
    float mPreTranslateY = 0.0f;
    float mPostTranslateX = 0.0f;
    float mPostTranslateY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mAngle = 0.0f;
};

} // namespace Kesto
