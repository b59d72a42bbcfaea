/*
 * Checks two ways of building a 2D transform against points worked out by hand. Matrix3 applies
 * its operations strictly in call order, while Transform2D folds them into cheap parts and falls
 * back to a matrix when they do not fit. A Step holds one operation as data, and the two Apply
 * overloads replay it on either type. The Transform2D cases can therefore be compared with a
 * Matrix3 that was fed the same steps.
 */
#include "engine/core/Matrix3.h"
#include "engine/core/Transform2D.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

constexpr float kTolerance = 1e-4f;

void ExpectPoint(const Matrix3& m, float x, float y, float expectedX, float expectedY)
{
    const KestoVector2 p = m.TransformPoint(x, y);
    EXPECT_NEAR(p.x, expectedX, kTolerance) << "(" << x << ", " << y << ")";
    EXPECT_NEAR(p.y, expectedY, kTolerance) << "(" << x << ", " << y << ")";
}

// Both matrices are laid out row by row so one loop covers them. The label is rebuilt from the
// index: i = 5 prints as entry m12, from 5 / 3 = 1 and 5 % 3 = 2.
void ExpectMatrixNear(const Matrix3& actual, const Matrix3& expected)
{
    const float a[] = {actual.m00, actual.m01, actual.m02, actual.m10, actual.m11,
                       actual.m12, actual.m20, actual.m21, actual.m22};
    const float e[] = {expected.m00, expected.m01, expected.m02, expected.m10, expected.m11,
                       expected.m12, expected.m20, expected.m21, expected.m22};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a[i], e[i], kTolerance) << "entry m" << i / 3 << i % 3;
    }
}

// rowMajor[5] becomes m12. All nine entries are assigned, so nothing the constructor leaves in
// them reaches the caller.
Matrix3 MakeMatrix(const std::array<float, 9>& rowMajor)
{
    Matrix3 m(false);
    m.m00 = rowMajor[0];
    m.m01 = rowMajor[1];
    m.m02 = rowMajor[2];
    m.m10 = rowMajor[3];
    m.m11 = rowMajor[4];
    m.m12 = rowMajor[5];
    m.m20 = rowMajor[6];
    m.m21 = rowMajor[7];
    m.m22 = rowMajor[8];
    return m;
}

TEST(Matrix3, ConstructsIdentity)
{
    const Matrix3 m;
    ExpectMatrixNear(m, Matrix3(true));
    EXPECT_EQ(m.m00, 1.0f);
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_EQ(m.m22, 1.0f);
    EXPECT_EQ(m.m01, 0.0f);
    EXPECT_EQ(m.m02, 0.0f);
    EXPECT_EQ(m.m20, 0.0f);
}

TEST(Matrix3, MultiplyAppliesTheRightOperandFirst)
{
    // p.Multiply(q) is the row-by-column product p x q, so q acts first on a column vector. The
    // first entry is 1*9 + 2*6 + 3*3 = 30. Small integers are exact in float, so no tolerance is
    // needed.
    const Matrix3 p = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Matrix3 q = MakeMatrix({9, 8, 7, 6, 5, 4, 3, 2, 1});
    const Matrix3 expected = MakeMatrix({30, 24, 18, 84, 69, 54, 138, 114, 90});
    EXPECT_EQ(p.Multiply(q), expected);
    // Not commutative: q x p differs.
    EXPECT_NE(q.Multiply(p), expected);
}

TEST(Matrix3, TransformPointIgnoresTheThirdRowAndTransformVectorUsesIt)
{
    // With 2, 3, 4 in the third row, the point (1, 1) has a third component of 9, yet x stays 1 +
    // 10 = 11. TransformVector takes its third component from the caller, so x = 1 + 10*3 = 31 and
    // z = 2*1 + 3*2 + 4*3 = 20.
    Matrix3 m;
    m.m20 = 2.0f;
    m.m21 = 3.0f;
    m.m22 = 4.0f;
    m.m02 = 10.0f;
    // No division by the third component.
    ExpectPoint(m, 1.0f, 1.0f, 11.0f, 1.0f);
    const KestoVector3 v = m.TransformVector(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(v, (KestoVector3{31.0f, 2.0f, 2.0f + 6.0f + 12.0f}));
}

TEST(Matrix3, Operations)
{
    struct Case
    {
        std::string name;
        void (*build)(Matrix3&);
        float x, y, expectedX, expectedY;
    };
    // Y grows downward, so turning (1, 0) to (0, -1) points it up. The two translate and scale
    // cases pin the order: (1 + 1) * 2 = 4 in one, 1 * 2 + 1 = 3 in the other. Turning about (10,
    // 20) takes (11, 20) to (1, 0), then (0, -1), then (10, 19).
    const std::vector<Case> cases = {
        {"translate", [](Matrix3& m) { m.Translate(5, 7); }, 1, 1, 6, 8},
        {"rotate 90 degrees turns counter-clockwise on screen", [](Matrix3& m) { m.RotateDegrees(90); }, 1, 0,
         0, -1},
        {"rotate -90 degrees", [](Matrix3& m) { m.RotateDegrees(-90); }, 1, 0, 0, 1},
        {"rotate radians", [](Matrix3& m) { m.Rotate(float(M_PI)); }, 2, 3, -2, -3},
        {"scale", [](Matrix3& m) { m.Scale(2, -3); }, 4, 5, 8, -15},
        // Each operation acts after the earlier ones.
        {"translate then scale",
         [](Matrix3& m) {
             m.Translate(1, 2);
             m.Scale(2, 2);
         },
         1, 1, 4, 6},
        {"scale then translate",
         [](Matrix3& m) {
             m.Scale(2, 2);
             m.Translate(1, 2);
         },
         1, 1, 3, 4},
        {"translate, rotate, translate back (rotate about a point)",
         [](Matrix3& m) {
             m.Translate(-10, -20);
             m.RotateDegrees(90);
             m.Translate(10, 20);
         },
         11, 20, 10, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 m;
        c.build(m);
        ExpectPoint(m, c.x, c.y, c.expectedX, c.expectedY);
    }
}

TEST(Matrix3, DegreesUseSinglePrecisionPi)
{
    // These comparisons are exact, so the conversion must land on the same float as double
    // arithmetic with pi already rounded to 3.14159274 and one rounding at the end.
    EXPECT_EQ(DegreesToRadians(180.0f), 3.14159274f);
    EXPECT_EQ(DegreesToRadians(90.0f), float(90.0 * 3.14159274 / 180.0));
    Matrix3 byDegrees;
    byDegrees.RotateDegrees(30.0f);
    Matrix3 byRadians;
    byRadians.Rotate(float(30.0 * 3.14159274 / 180.0));
    EXPECT_EQ(byDegrees, byRadians);
}

enum class Op
{
    Translate,
    Rotate,
    RotateDegrees,
    Scale,
    EnterMatrixMode
};

// The rotations read a alone and EnterMatrixMode reads neither value, so the defaults let a case
// leave them out.
struct Step
{
    Op op;
    float a = 0.0f;
    float b = 0.0f;
};

void Apply(Transform2D& t, const Step& s)
{
    switch (s.op) {
    case Op::Translate:
        t.Translate(s.a, s.b);
        break;
    case Op::Rotate:
        t.Rotate(s.a);
        break;
    case Op::RotateDegrees:
        t.RotateDegrees(s.a);
        break;
    case Op::Scale:
        t.Scale(s.a, s.b);
        break;
    case Op::EnterMatrixMode:
        t.EnterMatrixMode();
        break;
    }
}

void Apply(Matrix3& m, const Step& s)
{
    switch (s.op) {
    case Op::Translate:
        m.Translate(s.a, s.b);
        break;
    case Op::Rotate:
        m.Rotate(s.a);
        break;
    case Op::RotateDegrees:
        m.RotateDegrees(s.a);
        break;
    case Op::Scale:
        m.Scale(s.a, s.b);
        break;
    // A plain matrix already takes its operations in call order, so there is no mode to enter and
    // the step changes nothing.
    case Op::EnterMatrixMode:
        break;
    }
}

struct PointCase
{
    float x, y, expectedX, expectedY;
};

struct TransformCase
{
    std::string name;
    std::vector<Step> steps;
    bool matrixMode;
    std::vector<PointCase> points;
    // False only where the cheap parts fold operations differently from plain matrix order.
    bool sameAsMatrixOrder = true;
};

TEST(Transform2D, FoldsIntoPartsOrFallsBackToMatrix)
{
    // A mirror fits the cheap parts only as Scale(-1, 1) while the scale so far is 1. In the last
    // two cases folding and matrix order part. Scales of 2 and 2 around a move of 10 fold to 1*4 +
    // 10 = 14, where matrix order gives (1*2 + 10) * 2 = 24. Two quarter turns fold to 180 degrees
    // and give (9, 0), where matrix order gives (-1, -10).
    const std::vector<TransformCase> cases = {
        {"fresh transform is the identity", {}, false, {{3, 4, 3, 4}}},
        {"scale then translate stays cheap",
         {{Op::Scale, 2, 2}, {Op::Translate, 100, 50}},
         false,
         {{1, 1, 102, 52}}},
        {"translations before the scale force the matrix",
         {{Op::Translate, -8, -8}, {Op::Scale, 2, 2}, {Op::Translate, 100, 50}},
         true,
         {{8, 8, 100, 50}, {9, 8, 102, 50}}},
        {"a rotation, even by 0, forces the matrix at the scale",
         {{Op::Translate, -8, -8}, {Op::RotateDegrees, 0}, {Op::Scale, 2, 2}},
         true,
         {{8, 8, 0, 0}, {9, 8, 2, 0}}},
        {"rotate about a point stays cheap",
         {{Op::Translate, -10, -20}, {Op::RotateDegrees, 90}, {Op::Translate, 10, 20}},
         false,
         {{11, 20, 10, 19}, {10, 20, 10, 20}}},
        {"rotations add up", {{Op::RotateDegrees, 30}, {Op::RotateDegrees, 60}}, false, {{1, 0, 0, -1}}},
        {"horizontal mirror stays cheap", {{Op::Scale, -1, 1}}, false, {{3, 4, -3, 4}}},
        {"mirror after a scale of 1 stays cheap",
         {{Op::Scale, 1, 1}, {Op::Scale, -1, 1}, {Op::Translate, 5, 0}},
         false,
         {{3, 4, 2, 4}}},
        {"vertical mirror forces the matrix", {{Op::Scale, 1, -1}}, true, {{3, 4, 3, -4}}},
        {"other negative factors force the matrix", {{Op::Scale, -2, 1}}, true, {{3, 4, -6, 4}}},
        {"mirroring back forces the matrix", {{Op::Scale, -1, 1}, {Op::Scale, -1, 1}}, true, {{3, 4, 3, 4}}},
        {"a mirror of a doubled scale forces the matrix",
         {{Op::Scale, 2, 2}, {Op::Scale, -1, 1}},
         true,
         {{3, 4, -6, 8}}},
        {"rotation after a scale forces the matrix",
         {{Op::Scale, 2, 2}, {Op::RotateDegrees, 90}},
         true,
         {{1, 0, 0, -2}}},
        {"scale after a rotation forces the matrix",
         {{Op::RotateDegrees, 90}, {Op::Scale, 2, 3}},
         true,
         {{1, 0, 0, -3}}},
        {"matrix mode takes every later operation in order",
         {{Op::EnterMatrixMode}, {Op::Translate, 1, 2}, {Op::Scale, 2, 2}, {Op::Translate, 3, 0}},
         true,
         {{1, 1, 7, 6}}},
        {"scales multiply", {{Op::Scale, 2, 3}, {Op::Scale, 0.5f, 2}}, false, {{4, 1, 4, 6}}},
        // The cheap path applies the summed angle between the translations, whatever
        // translations came between the rotations.
        {"a second scale after a translation still multiplies the one scale",
         {{Op::Scale, 2, 2}, {Op::Translate, 10, 0}, {Op::Scale, 2, 2}},
         false,
         {{1, 1, 14, 4}},
         false},
        {"rotations around a translation still add into one angle",
         {{Op::RotateDegrees, 90}, {Op::Translate, 10, 0}, {Op::RotateDegrees, 90}},
         false,
         {{1, 0, 9, 0}},
         false},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        Transform2D t;
        Matrix3 reference;
        for (const Step& s : c.steps) {
            Apply(t, s);
            Apply(reference, s);
        }
        EXPECT_EQ(t.IsInMatrixMode(), c.matrixMode);
        const Matrix3& m = t.GetMatrix();
        for (const PointCase& p : c.points) {
            ExpectPoint(m, p.x, p.y, p.expectedX, p.expectedY);
        }
        // The points sample one or two positions per case; this compares all nine entries.
        if (c.sameAsMatrixOrder) {
            ExpectMatrixNear(m, reference);
        }
    }
}

TEST(Transform2D, MatrixIsRebuiltAfterLaterCheapOperations)
{
    Transform2D t;
    // GetMatrix is called between the operations, so a matrix kept from an earlier call would show
    // as a stale result. The origin exposes the summed move, (1 + 3, 2 + 4) = (4, 6), and the half
    // turn acts after it.
    t.Translate(1, 2);
    ExpectPoint(t.GetMatrix(), 0, 0, 1, 2);
    t.Translate(3, 4);
    ExpectPoint(t.GetMatrix(), 0, 0, 4, 6);
    t.RotateDegrees(180);
    ExpectPoint(t.GetMatrix(), 0, 0, -4, -6);
}

TEST(Transform2D, ResetLeavesMatrixMode)
{
    Transform2D t;
    t.Scale(1, -1);
    ASSERT_TRUE(t.IsInMatrixMode());
    t.Reset();
    EXPECT_FALSE(t.IsInMatrixMode());
    ExpectMatrixNear(t.GetMatrix(), Matrix3());
    // Scaling again shows that Reset cleared the scale as well as the mode: a leftover -1 would
    // keep (1, 1) from reaching (2, 2).
    t.Scale(2, 2);
    EXPECT_FALSE(t.IsInMatrixMode());
    ExpectPoint(t.GetMatrix(), 1, 1, 2, 2);
}

} // namespace
} // namespace Kesto
