#pragma once

#include "engine/core/KestoVector2.h"

namespace Kesto {

// The result of Matrix3::TransformVector: a full column vector.
struct KestoVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr bool operator==(const KestoVector3&) const = default;
};

// A 3x3 float matrix, row-major: m02 and m12 hold the translation. A point (x, y) is the
// column (x, y, 1). Every operation that changes the matrix puts itself in front
// (this := operation x this), so it acts after what the matrix already does.
class Matrix3
{
public:
    float m00, m01, m02;
    float m10, m11, m12;
    float m20, m21, m22;

    // The identity.
    Matrix3() { LoadIdentity(); }
    // The identity when loadIdentity is set; otherwise the entries are left unset, for
    // callers that fill all nine themselves.
    explicit Matrix3(bool loadIdentity)
    {
        if (loadIdentity) {
            LoadIdentity();
        }
    }

    void LoadIdentity();
    void Assign(const Matrix3& other) { *this = other; }

    // this x right: right applies first.
    Matrix3 Multiply(const Matrix3& right) const;

    // (m00 x + m01 y + m02, m10 x + m11 y + m12); the third row is not used.
    KestoVector2 TransformPoint(float x, float y) const;
    // The full product with the column (x, y, z).
    KestoVector3 TransformVector(float x, float y, float z) const;

    void Translate(float tx, float ty);
    // On a screen whose y axis points down, a positive angle turns counter-clockwise.
    void Rotate(float radians);
    void RotateDegrees(float degrees);
    void Scale(float sx, float sy);

    bool operator==(const Matrix3&) const = default;
};

// Degrees to radians with pi rounded to single precision, worked in double and rounded to float.
float DegreesToRadians(float degrees);

} // namespace Kesto
