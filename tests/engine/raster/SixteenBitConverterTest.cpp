/*
 * Checks the exact 16-bit values that table converters write, against constants worked out by
 * hand. Two tests feed rows of Case through RunCases, which draws each with DrawOnePixel on a
 * fresh surface and compares one pixel. The other two need a set-up that a Case cannot express: a
 * texture of two different texels, and an odd pitch over a bare buffer. The slot numbers pick the
 * converter, so they must stay in step with the table.
 */
#include "engine/raster/TriRasterTable.h"
#include "tests/engine/raster/RasterTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace Kesto;
using namespace RasterTest;

namespace {

// Compared for exact equality, so -1.0 itself cannot be used as a sampling coordinate.
constexpr double kAutomatic = -1.0;

// One converter run over a 16-bit destination of one value, with every pixel sampling the
// same spot of a 3x3 texture of one texel: the value at a pixel shows the member's decision
// (skip, opaque write or blend) and how it rounds into the fields.
struct Case
{
    const char* name;
    int slot;
    uint32_t texel;
    TriConstColor color;
    uint16_t destination;
    // When this equals the destination, the case expects a skip, or a result that cannot be told
    // from one.
    uint16_t expected;
    uint32_t vertexColor = 0xFFFFFFFFu;
    double at = kAutomatic; // texel coordinate; by default a texel's corner, or its centre when filtered
};

uint16_t DrawOnePixel(const Case& c)
{
    GuardedSurface<uint16_t> surface(8, 8, c.destination);
    const Texture texture(3, 3, c.texel);
    // Odd slots here are the filtered ones. At a texel's corner the filter would split white over
    // four taps and truncate each, for a coverage of 252; at the centre one tap carries it all and
    // gives 254.
    const double at = c.at != kAutomatic ? c.at : (c.slot & 1) != 0 ? 1.5 : 1.0;
    // Equal coordinates and colours at all three corners make every gradient zero, so each covered
    // pixel gets the same inputs. Row y covers 8 - y pixels, since the slanted edge itself is
    // excluded: 8 + 7 + ... + 1 = 36.
    Draw(c.slot, Vertex(0, 0, at, at, c.vertexColor), Vertex(8, 0, at, at, c.vertexColor),
         Vertex(0, 8, at, at, c.vertexColor), surface, &texture, c.color);
    EXPECT_TRUE(surface.GuardsIntact()) << c.name;
    // Written pixels can be counted only if they differ from the fill.
    if (c.expected != c.destination) {
        EXPECT_EQ(surface.CountNot(c.destination), 36) << c.name << ": the triangle covers 36 pixels";
    }
    return surface.At(1, 1);
}

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const uint16_t got = DrawOnePixel(c);
        EXPECT_EQ(got, c.expected) << c.name << std::hex << ": got 0x" << got << ", expected 0x"
                                   << c.expected;
    }
}

// Fields: red bits 11-15, green 5-10, blue 0-4.
TEST(TriScanConverter, Rgb565MembersRoundIntoFieldsSkipWriteOrBlend)
{
    // Alpha 9 over white shows the blend: the destination weight is (255 - 9) >> 3 = 30, so the
    // fields keep 29, 59 and 29; the source adds (255 * 9) >> 8 = 8, or 1, 2 and 1, giving 30, 61,
    // 30 = 0xF7BE. Constant alphas 241 and 240 lie either side of the opaque limit because they
    // are first scaled by 255 / 256, to 240 and 239.
    RunCases({
        {"plain: grey 128 gives fields 16, 32, 16", 80, 0xFF808080u, kWhite, 0, 0x8410},
        {"plain: white fills every field", 80, 0xFFFFFFFFu, kWhite, 0, 0xFFFF},
        {"plain: low bits are dropped, not rounded", 80, 0xFF070307u, kWhite, 0xFFFF, 0x0000},
        {"plain: a texel of alpha 0 is written with its colour", 80, 0x00FFFFFFu, kWhite, 0, 0xFFFF},
        {"plain: a texel outside the texture is written as 0", 80, 0xFFFFFFFFu, kWhite, 0xFFFF, 0x0000,
         0xFFFFFFFFu, 10.0},
        {"filtered: the centre of a white texel", 81, 0xFFFFFFFFu, kWhite, 0, 0xFFFF},
        {"filtered: coverage darkens a grey texel", 81, 0xFF808080u, kWhite, 0, 0x7BEF},
        {"filtered: a transparent texture draws black", 81, 0x00FFFFFFu, kWhite, 0xFFFF, 0x0000},
        {"blend: alpha 8 is skipped", 88, 0x08FFFFFFu, kWhite, 0x1234, 0x1234},
        {"blend: alpha 9 keeps 30/32 of white", 88, 0x09FFFFFFu, kWhite, 0xFFFF, 0xF7BE},
        {"blend: alpha 240 is written opaque", 88, 0xF0FFFFFFu, kWhite, 0, 0xFFFF},
        {"blend: white at 128 over black", 88, 0x80FFFFFFu, kWhite, 0, 0x7BEF},
        {"blend: black at 128 over white", 88, 0x80000000u, kWhite, 0xFFFF, 0x73AE},
        {"blend: white at 239 over white is never white", 88, 0xEFFFFFFFu, kWhite, 0xFFFF, 0xF7DE},
        {"tint: constant alpha 0 scales white by 31/32", 82, 0xFFFFFFFFu, Color(0, 255, 255, 255), 0xFFFF,
         0xF7BE},
        {"tint: constant alpha 241 writes opaque", 82, 0xFFFFFFFFu, Color(241, 255, 255, 255), 0, 0xFFFF},
        {"tint: constant alpha 240 blends at 239", 82, 0xFFFFFFFFu, Color(240, 255, 255, 255), 0xFFFF,
         0xF7DE},
        {"tint: colour channels scale the texel", 82, 0xFFFFFFFFu, Color(255, 128, 255, 0), 0, 0x7FE0},
        {"filtered blend: coverage 8 is skipped", 89, 0x09FFFFFFu, kWhite, 0x1234, 0x1234},
        {"filtered blend: coverage 9 adds the premultiplied colour", 89, 0x0AFFFFFFu, kWhite, 0xFFFF, 0xF7BE},
        {"filtered blend with tint: half alpha over black", 91, 0xFFFFFFFFu, Color(128, 255, 255, 255), 0,
         0x7BEF},
        {"vertex colours: alpha 0 still scales the destination", 84, 0xFFFFFFFFu, kWhite, 0xFFFF, 0xF7BE,
         0x00FFFFFFu},
        {"vertex colours: half alpha over black", 84, 0xFFFFFFFFu, kWhite, 0, 0x7BEF, 0x80FFFFFFu},
        {"blend with vertex colours: texel and vertex alphas multiply", 92, 0x80FFFFFFu, kWhite, 0, 0x39E7,
         0x80FFFFFFu},
    });
}

// Fields: red bits 10-14, green 5-9, blue 0-4; bit 15 is never kept.
TEST(TriScanConverter, Rgb555MembersRoundIntoFieldsSkipWriteOrBlend)
{
    // For alpha 128 over fields 25, 12, 0 the destination weight is 127 >> 3 = 15, which leaves
    // 11, 5, 0. The source channels 100, 50, 100 halve to 50, 25, 50 and add 6, 3, 6, for 17, 8, 6
    // = 0x4506. A constant alpha of 1 becomes (1 * 255) >> 8 = 0 and is still blended, so each
    // full field drops from 31 to 30.
    RunCases({
        {"plain: white", 112, 0xFFFFFFFFu, kWhite, 0, 0x7FFF},
        {"plain: red 8, green 7, blue 255", 112, 0xFF0807FFu, kWhite, 0, 0x041F},
        {"plain: a texel of alpha 0 is written with its colour", 112, 0x00FFFFFFu, kWhite, 0, 0x7FFF},
        {"plain: a texel outside the texture is written as 0", 112, 0xFFFFFFFFu, kWhite, 0x7FFF, 0x0000,
         0xFFFFFFFFu, 10.0},
        {"plain: bit 15 of the destination is cleared", 112, 0xFF808080u, kWhite, 0x8000, 0x4210},
        {"filtered: the centre of a white texel", 113, 0xFFFFFFFFu, kWhite, 0, 0x7FFF},
        {"blend: alpha 128 over fields 25, 12, 0", 120, 0x80643264u, kWhite, 0x6580, 0x4506},
        {"blend: pure red at 128 over white", 120, 0x80FF0000u, kWhite, 0x7FFF, 0x75CE},
        {"blend: bit 15 is cleared", 120, 0x80FF0000u, kWhite, 0xFFFF, 0x75CE},
        {"blend: alpha 8 is skipped", 120, 0x08FFFFFFu, kWhite, 0x1234, 0x1234},
        {"blend: alpha 9 over black", 120, 0x09FFFFFFu, kWhite, 0x0000, 0x0421},
        {"blend: alpha 9 over white", 120, 0x09FFFFFFu, kWhite, 0x7FFF, 0x7BDE},
        {"blend: alpha 240 is written opaque", 120, 0xF0FFFFFFu, kWhite, 0, 0x7FFF},
        {"tint: constant alpha 241 writes opaque", 114, 0xFFFFFFFFu, Color(241, 255, 255, 255), 0, 0x7FFF},
        {"tint: constant alpha 240 over white gives 30 a field", 114, 0xFFFFFFFFu, Color(240, 255, 255, 255),
         0x7FFF, 0x7BDE},
        {"tint: constant alpha 0 takes one step off every field", 114, 0xFFFFFFFFu, Color(0, 255, 255, 255),
         0x0421, 0x0000},
        {"tint: As 0 over 0xFFFF", 114, 0xFFFFFFFFu, Color(1, 255, 255, 255), 0xFFFF, 0x7BDE},
        {"filtered tint: constant alpha 128 over white", 115, 0xFFFFFFFFu, Color(128, 255, 255, 255), 0x7FFF,
         0x7BDE},
        {"vertex colours: half alpha over black", 116, 0xFFFFFFFFu, kWhite, 0, 0x3DEF, 0x80FFFFFFu},
    });
}

// Midway between an opaque white texel and a transparent one the filter gives coverage 127
// and 126 a channel, premultiplied: it is added as it stands, not weighted again.
TEST(TriScanConverter, SixteenBitFilteredBlendAddsThePremultipliedColour)
{
    struct Midway
    {
        int slot;
        uint16_t destination, expected;
    };
    // Over white the destination weight is (255 - 127) >> 3 = 16, so a 5-bit field keeps 15 and
    // the source adds 126 >> 3 = 15, for 30. Weighting the colour by its alpha again would add
    // only 7.
    const Midway cases[] = {
        {121, 0x0000, 0x3DEF}, {121, 0x7FFF, 0x7BDE}, {89, 0x0000, 0x7BEF}, {89, 0xFFFF, 0xF7DE}};
    Texture texture(2, 1);
    // The transparent texel keeps white in its colour bits, so a filter that ignored alpha would
    // show too bright a result.
    texture.At(1, 0) = 0x00FFFFFFu;
    for (const Midway& c : cases) {
        GuardedSurface<uint16_t> surface(4, 4, c.destination);
        Draw(c.slot, Vertex(0, 0, 1.0, 0.5), Vertex(4, 0, 1.0, 0.5), Vertex(0, 4, 1.0, 0.5), surface,
             &texture);
        EXPECT_EQ(surface.At(0, 0), c.expected)
            << "slot " << c.slot << std::hex << " over 0x" << c.destination;
        EXPECT_TRUE(surface.GuardsIntact());
    }
}

// A pitch of 2 x width + 1 bytes: rows start 2 x width bytes apart.
TEST(TriScanConverter, SixteenBitRowStepIsThePitchRoundedDownToWholePixels)
{
    for (int slot : {80, 112, 0x40 + 4, 0x60 + 4}) {
        // Nine pixels for a 3x3 square and three spare ones. The pitch of 7 bytes must give rows
        // at 0, 3 and 6; rounding up to 4 pixels would leave pixel 3 at 0 and write into the spare
        // ones.
        std::vector<uint16_t> buffer(12, 0);
        const Texture white(1, 1);
        // The two triangles share the diagonal from (3, 0) to (0, 3), and only together do they
        // fill all nine pixels.
        const TriVertexFixed quad[4] = {Vertex(0, 0, 0, 0, 0xFFFFFFFFu), Vertex(3, 0, 0, 0, 0xFFFFFFFFu),
                                        Vertex(0, 3, 0, 0, 0xFFFFFFFFu), Vertex(3, 3, 0, 0, 0xFFFFFFFFu)};
        const TriVertexFixed first[3] = {quad[0], quad[1], quad[2]};
        const TriVertexFixed second[3] = {quad[1], quad[3], quad[2]};
        const TriTextureInfo info = white.Info();
        const TriConstColor color;
        // Called directly because Draw passes the pitch of its surface, while this test needs an
        // odd one.
        TriConverterForSlot(slot)(first, buffer.data(), 7, &info, &color);
        TriConverterForSlot(slot)(second, buffer.data(), 7, &info, &color);
        for (size_t i = 0; i < buffer.size(); ++i) {
            if (i < 9) {
                EXPECT_NE(buffer[i], 0) << "slot " << slot << " pixel " << i;
            } else {
                EXPECT_EQ(buffer[i], 0) << "slot " << slot << " pixel " << i;
            }
        }
    }
}

} // namespace
