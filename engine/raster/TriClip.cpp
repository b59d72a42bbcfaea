#include "engine/raster/TriClip.h"

#include <cstddef>
#include <cstdint>

namespace Kesto {

namespace {

// t along P -> Q, position, texture coordinates and the four colour channels at t. Single
// precision throughout: the library is built without floating-point contraction, so this
// rounds the same on every build.
void LerpVertex(const TriVertex& p, const TriVertex& q, float t, TriVertex& result)
{
    // t lies in 0..1 for finite input; hold it there so that even non-finite coordinates
    // (which the caller rejects afterwards) cannot give a channel outside 0..255.
    if (!(t >= 0.0f)) {
        t = 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    result.x = p.x + t * (q.x - p.x);
    result.y = p.y + t * (q.y - p.y);
    result.u = p.u + t * (q.u - p.u);
    result.v = p.v + t * (q.v - p.v);
    uint32_t color = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int pc = int((p.color >> shift) & 0xFF);
        const int qc = int((q.color >> shift) & 0xFF);
        const float c = float(pc) + t * float(qc - pc);
        color |= uint32_t(int(c)) << shift; // truncated toward zero
    }
    result.color = color;
}

enum class Bound
{
    Left,
    Right,
    Top,
    Bottom
};

template <Bound kBound> bool Inside(const TriVertex& vertex, float bound)
{
    if constexpr (kBound == Bound::Left) {
        return vertex.x >= bound;
    } else if constexpr (kBound == Bound::Right) {
        return vertex.x <= bound;
    } else if constexpr (kBound == Bound::Top) {
        return vertex.y >= bound;
    } else {
        return vertex.y <= bound;
    }
}

template <Bound kBound> int ClipEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool)
{
    constexpr bool kVertical = kBound == Bound::Left || kBound == Bound::Right;
    int inCount = 0;
    while (inCount < kTriClipCapacity && in[size_t(inCount)] != nullptr) {
        ++inCount;
    }
    int outCount = 0;
    // A convex polygon gains at most one vertex per pass; the limits only guard the arrays.
    auto emit = [&](const TriVertex* vertex) {
        if (outCount < kTriClipCapacity - 1) {
            out[size_t(outCount++)] = vertex;
        }
    };
    auto cross = [&](const TriVertex& outside, const TriVertex& inside) {
        if (pool.used < kTriClipCapacity) {
            TriVertex& made = pool.vertices[size_t(pool.used++)];
            if constexpr (kVertical) {
                LerpClipVertexX(outside, inside, bound, made);
            } else {
                LerpClipVertexY(outside, inside, bound, made);
            }
            emit(&made);
        }
    };
    for (int i = 0; i < inCount; ++i) {
        const TriVertex& current = *in[size_t(i)];
        const TriVertex& next = *in[size_t(i + 1 < inCount ? i + 1 : 0)];
        const bool currentInside = Inside<kBound>(current, bound);
        const bool nextInside = Inside<kBound>(next, bound);
        if (currentInside) {
            emit(&current);
            if (!nextInside) {
                cross(next, current);
            }
        } else if (nextInside) {
            cross(current, next);
        }
    }
    out[size_t(outCount)] = nullptr;
    return outCount;
}

} // namespace

void LerpClipVertexX(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& result)
{
    const float t = (bound - outside.x) / (inside.x - outside.x);
    LerpVertex(outside, inside, t, result);
}

void LerpClipVertexY(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& result)
{
    const float t = (bound - outside.y) / (inside.y - outside.y);
    LerpVertex(outside, inside, t, result);
}

int ClipLeftEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool)
{
    return ClipEdge<Bound::Left>(in, out, bound, pool);
}

int ClipRightEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool)
{
    return ClipEdge<Bound::Right>(in, out, bound, pool);
}

int ClipTopEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool)
{
    return ClipEdge<Bound::Top>(in, out, bound, pool);
}

int ClipBottomEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool)
{
    return ClipEdge<Bound::Bottom>(in, out, bound, pool);
}

int ClipTriangleToRect(const TriVertex* a, const TriVertex* b, const TriVertex* c, TriClipList& out,
                       float left, float right, float top, float bottom, TriClipPool& pool)
{
    pool.used = 0;
    TriClipList triangle{};
    triangle[0] = a;
    triangle[1] = b;
    triangle[2] = c;
    triangle[3] = nullptr;
    TriClipList scratch{};
    // A pass over a convex polygon leaves none or at least three vertices.
    if (ClipLeftEdge(triangle, scratch, left, pool) < 3) {
        return 0;
    }
    if (ClipRightEdge(scratch, out, right, pool) < 3) {
        return 0;
    }
    if (ClipTopEdge(out, scratch, top, pool) < 3) {
        return 0;
    }
    const int count = ClipBottomEdge(scratch, out, bottom, pool);
    return count;
}

} // namespace Kesto
