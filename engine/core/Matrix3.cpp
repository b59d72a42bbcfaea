/*
 * Composes 2D affine transforms as 3x3 products. Translate, Rotate and Scale each start from an
 * identity, set the few entries they need and pass it through Multiply as the left factor, so call
 * order matters: Scale(2, 2) then Translate(10, 0) sends x = 1 to 12, while the reverse order
 * gives 22.
 */
#include "engine/core/Matrix3.h"

#include <cmath>

namespace Kesto {

void Matrix3::LoadIdentity()
{
    m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;
}

Matrix3 Matrix3::Multiply(const Matrix3& r) const
{
    // The entries may start unset because all nine are written below.
    Matrix3 p(false);
    p.m00 = m00 * r.m00 + m01 * r.m10 + m02 * r.m20;
    p.m01 = m00 * r.m01 + m01 * r.m11 + m02 * r.m21;
    p.m02 = m00 * r.m02 + m01 * r.m12 + m02 * r.m22;
    p.m10 = m10 * r.m00 + m11 * r.m10 + m12 * r.m20;
    p.m11 = m10 * r.m01 + m11 * r.m11 + m12 * r.m21;
    p.m12 = m10 * r.m02 + m11 * r.m12 + m12 * r.m22;
    p.m20 = m20 * r.m00 + m21 * r.m10 + m22 * r.m20;
    p.m21 = m20 * r.m01 + m21 * r.m11 + m22 * r.m21;
    p.m22 = m20 * r.m02 + m21 * r.m12 + m22 * r.m22;
    return p;
}

KestoVector2 Matrix3::TransformPoint(float x, float y) const
{
    return KestoVector2(m00 * x + m01 * y + m02, m10 * x + m11 * y + m12);
}

KestoVector3 Matrix3::TransformVector(float x, float y, float z) const
{
    return KestoVector3{m00 * x + m01 * y + m02 * z, m10 * x + m11 * y + m12 * z,
                        m20 * x + m21 * y + m22 * z};
}

void Matrix3::Translate(float tx, float ty)
{
    Matrix3 t;
    t.m02 = tx;
    t.m12 = ty;
    *this = t.Multiply(*this);
}

void Matrix3::Rotate(float radians)
{
    // A quarter turn has c near 0 and s = 1, taking (1, 0) to about (0, -1).
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3 r;
    r.m00 = c;
    r.m01 = s;
    r.m10 = -s;
    r.m11 = c;
    *this = r.Multiply(*this);
}

void Matrix3::RotateDegrees(float degrees)
{
    Rotate(DegreesToRadians(degrees));
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 s;
    s.m00 = sx;
    s.m11 = sy;
    *this = s.Multiply(*this);
}

float DegreesToRadians(float degrees)
{
    return float(double(degrees) * 3.14159274 / 180.0);
}

} // namespace Kesto
