#pragma once

#include "engine/graphics/TriVertex.h"

#include <array>

// Clipping of one triangle to the clip rectangle's bounds, one edge pass at a time
// (left, right, top, bottom). Vertex lists are arrays of pointers ended by a null pointer;
// vertices made on a bound come from a pool the caller owns, valid until it is reset.
namespace Kesto {

inline constexpr int kTriClipCapacity = 64;

struct TriClipPool
{
    std::array<TriVertex, kTriClipCapacity> vertices;
    int used = 0;
};

using TriClipList = std::array<const TriVertex*, kTriClipCapacity>;

// Clips the triangle (a, b, c) to left <= x <= right, top <= y <= bottom (a vertex on a
// bound is inside) and fills `out` with the polygon left, in order. Returns its vertex count,
// 0 when nothing is left. Resets the pool first.
int ClipTriangleToRect(const TriVertex* a, const TriVertex* b, const TriVertex* c, TriClipList& out,
                       float left, float right, float top, float bottom, TriClipPool& pool);

// The four edge passes: each keeps what lies on the inner side of its bound and puts a new
// vertex where an edge crosses it. Return the output's vertex count.
int ClipLeftEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool);
int ClipRightEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool);
int ClipTopEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool);
int ClipBottomEdge(const TriClipList& in, TriClipList& out, float bound, TriClipPool& pool);

// The point where the edge from `outside` to `inside` crosses a vertical bound x = bound
// (interpolated by x) or a horizontal one y = bound (by y). Always interpolated from the
// outside vertex toward the inside one, so an edge walked either way gives the same point.
void LerpClipVertexX(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& result);
void LerpClipVertexY(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& result);

} // namespace Kesto
