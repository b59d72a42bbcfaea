#pragma once

#include <cstdint>

// Filtered spans whose samples all lie close to the centres of consecutive texels of one
// row, drifting a little off them from pixel to pixel: what a picture drawn one to one gives
// when clipping leaves its steps a unit short of a whole texel. Each sample then has a main
// texel (the nearest) whose weight is close to its alpha, one neighbour across and one down
// with a few units of weight each, and a diagonal neighbour whose weight is always 0 (its
// area stays below 257/65536, so area x alpha >> 16 is 0). The filter's sums come out of
// three taps instead of four, in the same integer steps, so every pixel is what the
// bilinear filter and the premultiplied blend give it.
namespace Kesto::TexelRuns {

// How far (in 1/65536 texel, either way along each axis) a sample may lie from its main
// texel's centre: the neighbours' areas stay at or below 4095, so the diagonal one's area
// (their product >> 16) stays below 256 and its weight 0, and a neighbour's weight stays at
// or below 15.
inline constexpr int32_t kNearSlack = 4094;

// One piece of a span: every sample's offsets from its main texel's centre keep their sign
// along each axis, so the neighbours stay on the same side.
struct NearPiece
{
    int64_t begin = 0;   // first pixel of the piece within the span
    int64_t count = 0;   // pixels in the piece
    uint32_t main = 0;   // index of the piece's first main texel
    int32_t offsetU = 0; // the first sample's offsets from the main texel's centre
    int32_t offsetV = 0;
    int32_t driftU = 0; // how the offsets change per pixel
    int32_t driftV = 0;
};

// Cuts a span of `count` filtered samples from (u, v), stepping (du, dv) per pixel (16.16
// texel coordinates as the converters carry them), into at most three pieces; false when
// any sample strays more than kNearSlack from a centre of consecutive texels of one row, a
// coordinate leaves the signed range, or some tap a piece reads (main texel or neighbour)
// falls outside the array.
bool FindNearPieces(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t count, uint32_t width,
                    uint32_t texelCount, NearPiece (&pieces)[3], int& pieceCount);

// Draws the span (see FindNearPieces) onto a 32-bit opaque destination (format 0x888)
// exactly as the bilinear filter and the premultiplied blend draw it pixel by pixel. False,
// with nothing drawn, when the span does not qualify or the processor lacks AVX2.
bool NearRun888(uint32_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount, uint32_t u,
                uint32_t v, uint32_t du, uint32_t dv, int64_t count);

} // namespace Kesto::TexelRuns
