/*
 * Drives the renderer against a device that records its calls, and checks what reaches that
 * device: vertices, blends, filters, textures and scene ends, as well as the errors the renderer
 * keeps. The fixture starts a new renderer for each drawing test, so a test sets device limits or
 * failures first and then draws and reads the log through Draws() or EventsOf(). A test that
 * changes the texture limits must run InitDevice again before it draws. The last tests need no
 * device: they call the vertex interpolation, plane clipping and matrix inversion helpers
 * directly.
 */
#include "D3DTestSupport.h"

#include <cmath>

namespace Kesto::Testing {
namespace {

using Platform::BlendFactor;
using Platform::Primitive;

struct XY
{
    float x, y;
};

// The size check comes first because the loop indexes the recorded vertices by the expected count.
// A failed ASSERT leaves only this helper, so the calling test carries on after it.
void ExpectPositions(const RecordingRenderDevice::Event& draw, std::initializer_list<XY> expected)
{
    ASSERT_EQ(draw.vertices.size(), expected.size());
    size_t i = 0;
    for (const XY& p : expected) {
        EXPECT_FLOAT_EQ(draw.vertices[i].x, p.x) << "vertex " << i;
        EXPECT_FLOAT_EQ(draw.vertices[i].y, p.y) << "vertex " << i;
        ++i;
    }
}

using D3DDraw = RendererFixture;

// The strip runs top left, bottom left, top right, bottom right. For x 10 and width 5 the edges
// are 10 - 0.5 = 9.5 and 15 - 0.5 = 14.5, which lines pixel edges up with a rasteriser that puts
// pixel centres on whole coordinates.
TEST_F(D3DDraw, FillRectIsAStripShiftedByHalfAPixel)
{
    renderer.FillRect(IntRect(10, 20, 5, 4), ColorRgba(1, 2, 3, 4), 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitive, Primitive::TriangleStrip);
    ExpectPositions(*draws[0], {{9.5f, 19.5f}, {9.5f, 23.5f}, {14.5f, 19.5f}, {14.5f, 23.5f}});
    // The colour is packed with alpha in the top byte, then red, green and blue, so (1, 2, 3, 4)
    // becomes 04 01 02 03.
    EXPECT_EQ(draws[0]->vertices[0].diffuse, 0x04010203u);
    EXPECT_EQ(draws[0]->vertices[0].z, 0.0f);
    // With rhw at 1 the positions are taken as screen coordinates, with no perspective applied.
    EXPECT_EQ(draws[0]->vertices[0].rhw, 1.0f);
}

// Unlike a rectangle, a line keeps its end points unshifted. The extra vertex lies half a pixel
// past the end in both directions, because Direct3D leaves out the last pixel of a line.
TEST_F(D3DDraw, DrawLineAddsAThirdVertexForTheEndPixel)
{
    renderer.DrawLine(0, 0, 10, 0, ColorRgba::White, 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitive, Primitive::LineStrip);
    ExpectPositions(*draws[0], {{0, 0}, {10, 0}, {10.5f, 0.5f}});
}

// The image fills only part of a texture whose sides are powers of two: 100 / 128 and 50 / 64 both
// give 0.78125, so u and v stop there and not at 1.
TEST_F(D3DDraw, BlitOfASingleTextureImage)
{
    MemoryImage* image = Keep(MakeSolidImage(100, 50));
    renderer.Blit(image, 3, 4, IntRect(0, 0, 100, 50), ColorRgba::White, 0, false);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectPositions(*draws[0], {{2.5f, 3.5f}, {2.5f, 53.5f}, {102.5f, 3.5f}, {102.5f, 53.5f}});
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[3].u, 0.78125f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[3].v, 0.78125f);
}

// Four columns by ten rows make the 40 strips. The first three columns cover 768 pixels and the
// fourth adds 32 to reach 800; nine rows cover 576 and the tenth adds 24 to reach 600. Strip 36 is
// therefore the first of the tenth row.
TEST_F(D3DDraw, BlitDrawsOneStripPerPiece)
{
    MemoryImage* image = Keep(MakeSolidImage(800, 600));
    renderer.Blit(image, 0, 0, IntRect(0, 0, 800, 600), ColorRgba::White, 0, false);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 40u);
    const auto textures = device.EventsOf(Call::SetTexture);
    // Row by row: the fourth strip is the last column's, 32 wide with u from 0 to 1.
    const auto& last = *draws[3];
    EXPECT_FLOAT_EQ(last.vertices[0].x, 767.5f);
    EXPECT_FLOAT_EQ(last.vertices[2].x - last.vertices[0].x, 32.0f);
    EXPECT_FLOAT_EQ(last.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(last.vertices[2].u, 1.0f);
    // The last row's strips are 24 high in 32-high textures.
    const auto& bottom = *draws[36];
    EXPECT_FLOAT_EQ(bottom.vertices[0].y, 575.5f);
    EXPECT_FLOAT_EQ(bottom.vertices[1].v, 0.75f);
}

TEST_F(D3DDraw, BlitOfAPartOfAPieceSpansTwoPieces)
{
    // 300 x 200 at a 256 limit: pieces 256 x 256 and a last column 64 x 256.
    device.caps.maxTextureWidth = 256;
    device.caps.maxTextureHeight = 256;
    // The fixture has already started the renderer, so the device is set up again to work with the
    // smaller limits.
    renderer.InitDevice();
    MemoryImage* image = Keep(MakeSolidImage(300, 200));
    renderer.Blit(image, 10, 0, IntRect(250, 5, 20, 10), ColorRgba::White, 0, false);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // Source columns 250 to 255 lie in the first piece, so 6 of the 20 pixels go there: from 10 -
    // 0.5 to 16 - 0.5. The second strip starts at the same 15.5, which leaves no gap at the join.
    ExpectPositions(*draws[0], {{9.5f, -0.5f}, {9.5f, 9.5f}, {15.5f, -0.5f}, {15.5f, 9.5f}});
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].u, 250.0f / 256.0f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[2].u, 1.0f);
    ExpectPositions(*draws[1], {{15.5f, -0.5f}, {15.5f, 9.5f}, {29.5f, -0.5f}, {29.5f, 9.5f}});
    EXPECT_FLOAT_EQ(draws[1]->vertices[0].u, 0.0f);
    // The other 14 columns come from the second piece, whose u is measured against its own width
    // of 64. The bottom v is (5 + 10) / 256.
    EXPECT_FLOAT_EQ(draws[1]->vertices[2].u, 14.0f / 64.0f);
    EXPECT_FLOAT_EQ(draws[1]->vertices[1].v, 15.0f / 256.0f);
}

// The clip rectangle spans x 100 to 300 and y 50 to 150 and crosses both pieces, so each is cut on
// its own. The clipped pieces go out as fans, not as the strips of an unclipped blit.
TEST_F(D3DDraw, TranslatedBlitClipsAcrossPieces)
{
    device.caps.maxTextureWidth = 256;
    device.caps.maxTextureHeight = 256;
    renderer.InitDevice();
    MemoryImage* image = Keep(MakeSolidImage(300, 200));
    const IntRect clip(100, 50, 200, 100);
    renderer.BlitTranslated(image, 0, 0, IntRect(0, 0, 300, 200), &clip, ColorRgba::White, 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (const auto* draw : draws) {
        EXPECT_EQ(draw->primitive, Primitive::TriangleFan);
        for (const auto& v : draw->vertices) {
            EXPECT_GE(v.x, 100.0f);
            EXPECT_LE(v.x, 300.0f);
            EXPECT_GE(v.y, 50.0f);
            EXPECT_LE(v.y, 150.0f);
        }
    }
    // The first piece is cut at x = 100 where u = 100.5 / 256.
    float minU = 1.0f;
    // The smallest u is searched for, so the check does not depend on which corner clipping puts
    // first. Positions are shifted by half a pixel but the clip edge is not, so x = 100 falls at
    // texel 100.5.
    for (const auto& v : draws[0]->vertices) {
        minU = std::min(minU, v.u);
    }
    EXPECT_FLOAT_EQ(minU, 100.5f / 256.0f);
}

// Mode 0 is tried again after mode 1 to show that the additive blend does not stick to later
// draws.
TEST_F(D3DDraw, EachDrawModeSetsItsBlend)
{
    const struct
    {
        int mode;
        BlendFactor destination;
    } cases[] = {{0, BlendFactor::InvSrcAlpha}, {1, BlendFactor::One}, {0, BlendFactor::InvSrcAlpha}};
    for (const auto& c : cases) {
        // Emptying the log makes the blend found below belong to this round's fill.
        device.ClearEvents();
        renderer.FillRect(IntRect(0, 0, 1, 1), ColorRgba::White, c.mode);
        const auto blends = device.EventsOf(Call::SetBlend);
        ASSERT_FALSE(blends.empty());
        EXPECT_EQ(blends.back()->source, BlendFactor::SrcAlpha);
        EXPECT_EQ(blends.back()->destination, c.destination) << "mode " << c.mode;
        // The blend is set before the primitive that uses it.
        EXPECT_EQ(device.events.back().call, Call::DrawPrimitive);
    }
}

TEST_F(D3DDraw, FilterIsSentOnlyWhenItChanges)
{
    MemoryImage* image = Keep(MakeSolidImage(8, 8));
    const IntRect source(0, 0, 8, 8);
    // The scene starts linear: a linear blit sends nothing more, a point one switches once.
    const struct
    {
        bool linear;
        // The total since the test began, as the log is not cleared between steps. It grows only
        // at a step that changes the filter.
        size_t filterEvents;
    } steps[] = {{true, 1}, {true, 1}, {false, 2}, {false, 2}, {true, 3}};
    for (const auto& step : steps) {
        renderer.Blit(image, 0, 0, source, ColorRgba::White, 0, step.linear);
        const auto filters = device.EventsOf(Call::SetFilter);
        ASSERT_EQ(filters.size(), step.filterEvents);
        EXPECT_EQ(filters.back()->linear, step.linear);
        EXPECT_EQ(renderer.LinearFilterCache(), step.linear);
    }
}

// 250 triangles split into 100, 100 and 50, at three vertices each. The image fits in one texture,
// so the texture never forces a batch to end early.
TEST_F(D3DDraw, TrianglesOnOneTextureGoOutInBatchesOfAHundred)
{
    MemoryImage* image = Keep(MakeSolidImage(32, 32));
    std::vector<TriVertex> triangles(250 * 3);
    for (size_t i = 0; i < triangles.size(); ++i) {
        // The last member, the vertex colour, is 0, which makes the vertex take the colour passed
        // to the call: opaque red, 0xFFFF0000.
        triangles[i] = TriVertex{float(i % 7), float(i % 5), 0.5f, 0.5f, 0};
    }
    renderer.BlitTriangles(triangles.data(), 250, ColorRgba(255, 0, 0), 0, image, 1, 2, false);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->vertices.size(), 300u);
    EXPECT_EQ(draws[1]->vertices.size(), 300u);
    EXPECT_EQ(draws[2]->vertices.size(), 150u);
    EXPECT_EQ(draws[0]->primitive, Primitive::TriangleList);
    // Vertex 1 is (1, 1) and the call's offset is (1, 2), giving (2, 3) with no half-pixel shift.
    EXPECT_FLOAT_EQ(draws[0]->vertices[1].x, 2.0f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[1].y, 3.0f);
    EXPECT_EQ(draws[0]->vertices[0].diffuse, 0xFFFF0000u);
}

TEST_F(D3DDraw, TriangleAcrossTwoPieceColumnsIsTwoFansMeetingAtTheBorder)
{
    // 512 x 64 at a 256 limit: two 256 x 64 pieces side by side.
    device.caps.maxTextureWidth = 256;
    device.caps.maxTextureHeight = 256;
    renderer.InitDevice();
    MemoryImage* image = Keep(MakeSolidImage(512, 64));
    // Along the top edge u goes from 0.25 to 0.75, texels 128 to 384. The pieces meet at texel
    // 256, u = 0.5, which is halfway along the edge at x = 100.
    const TriVertex triangle[3] = {
        {0, 0, 0.25f, 0.0f, 0}, {200, 0, 0.75f, 0.0f, 0}, {100, 50, 0.5f, 1.0f, 0x80FFFFFFu}};
    renderer.BlitTriangles(triangle, 1, ColorRgba::White, 0, image, 0, 0, true);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (const auto* draw : draws) {
        EXPECT_EQ(draw->primitive, Primitive::TriangleFan);
        for (const auto& v : draw->vertices) {
            // The u sent to the device is relative to the piece, not to the whole image, so it
            // must stay within 0 to 1 in both fans.
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
        }
    }
    // Both fans hold the border point (100, 0) at u = 1 and u = 0.
    const auto hasBorder = [](const RecordingRenderDevice::Event& draw, float u) {
        for (const auto& v : draw.vertices) {
            // The border point is computed by interpolation, so it is matched within a small
            // tolerance.
            if (std::fabs(v.x - 100.0f) < 1e-3f && std::fabs(v.y) < 1e-3f && std::fabs(v.u - u) < 1e-5f) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasBorder(*draws[0], 1.0f));
    EXPECT_TRUE(hasBorder(*draws[1], 0.0f));
}

// Two points enclose no area, and the second clip rectangle does not touch the triangle. The final
// call draws that same triangle without a clip, which shows that the clip caused the empty result.
TEST_F(D3DDraw, PolygonEdgeCasesDrawNothing)
{
    const PolygonPoint two[2] = {{0, 0}, {10, 10}};
    renderer.FillPolygon(two, 2, nullptr, ColorRgba::White, 0, 0, 0);
    const PolygonPoint triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    const IntRect away(100, 100, 10, 10);
    renderer.FillPolygon(triangle, 3, &away, ColorRgba::White, 0, 0, 0);
    EXPECT_TRUE(Draws().empty());
    renderer.FillPolygon(triangle, 3, nullptr, ColorRgba::White, 0, 5, 6);
    ASSERT_EQ(Draws().size(), 1u);
    // The points move by the offset (5, 6) alone; polygons get no half-pixel shift.
    ExpectPositions(*Draws()[0], {{5, 6}, {15, 6}, {5, 16}});
}

// At angle 0 the rotation centre (13, 4) must have no effect, so both calls give the same corners.
TEST_F(D3DDraw, RotatedByZeroEqualsTranslated)
{
    MemoryImage* image = Keep(MakeSolidImage(40, 30));
    const IntRect source(0, 0, 40, 30);
    renderer.BlitTranslated(image, 7, 9, source, nullptr, ColorRgba::White, 0);
    // Copied by value, so the corners stay available while the next blit adds to the log.
    const std::vector<RenderVertex> translated = Draws().back()->vertices;
    renderer.BlitRotated(image, 7, 9, nullptr, ColorRgba::White, 0, 0.0, 13.0f, 4.0f, source);
    const std::vector<RenderVertex> rotated = Draws().back()->vertices;
    ASSERT_EQ(rotated.size(), translated.size());
    for (size_t i = 0; i < rotated.size(); ++i) {
        EXPECT_FLOAT_EQ(rotated[i].x, translated[i].x);
        EXPECT_FLOAT_EQ(rotated[i].y, translated[i].y);
    }
    ExpectPositions(*Draws().back(), {{6.5f, 8.5f}, {6.5f, 38.5f}, {46.5f, 8.5f}, {46.5f, 38.5f}});
}

// Mirroring leaves the order of the u values alone and swaps the x positions, while the same strip
// also stretches 100 source pixels to 200.
TEST_F(D3DDraw, MirroredStretchPutsTheLeftEdgeOnTheRight)
{
    MemoryImage* image = Keep(MakeSolidImage(100, 20));
    renderer.BlitStretchedMaybeMirrored(image, IntRect(10, 0, 200, 20), IntRect(0, 0, 100, 20), nullptr,
                                        ColorRgba::White, 0, false, true);
    const auto& draw = *Draws().back();
    // The corner at u = 0 lands at x 210, the one at the right edge at 10 (both minus 0.5).
    EXPECT_FLOAT_EQ(draw.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(draw.vertices[0].x, 209.5f);
    EXPECT_FLOAT_EQ(draw.vertices[2].x, 9.5f);
}

TEST_F(D3DDraw, MinimisedWindowSendsNothing)
{
    renderer.SetMinimized(true);
    // The log is cleared after minimising, so the final check covers the drawing calls alone. It
    // demands an empty log, which rules out state changes and scene starts as well as primitives.
    device.ClearEvents();
    MemoryImage* image = Keep(MakeSolidImage(8, 8));
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    renderer.DrawLine(0, 0, 5, 5, ColorRgba::White, 0);
    renderer.Blit(image, 0, 0, IntRect(0, 0, 8, 8), ColorRgba::White, 0, true);
    EXPECT_TRUE(device.events.empty());
}

TEST_F(D3DDraw, RefusedRenderTargetSetsTheFlagAndDrawsNothing)
{
    device.failures[Call::SetRenderTarget] = Platform::kDDERR_SURFACELOST;
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    EXPECT_TRUE(renderer.RenderTargetFailed());
    EXPECT_TRUE(Draws().empty());
    // With the failure lifted, the next fill sets the target again by itself, clears the flag and
    // draws; no restart is needed.
    device.failures.clear();
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    EXPECT_FALSE(renderer.RenderTargetFailed());
    EXPECT_EQ(Draws().size(), 1u);
}

// The error text names the failing call and the kind of primitive. A failed draw leaves the scene
// open, and Flush both ends the scene, once, and clears the error.
TEST_F(D3DDraw, FailedDrawIsRecordedUntilTheNextFlush)
{
    device.failures[Call::DrawPrimitive] = Platform::kDDERR_SURFACELOST;
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    EXPECT_EQ(renderer.GetRuntimeError(), "DrawPrimitive (Rect): DDERR_SURFACELOST");
    EXPECT_TRUE(renderer.IsSceneOpen());
    renderer.Flush();
    EXPECT_TRUE(renderer.GetRuntimeError().empty());
    EXPECT_FALSE(renderer.IsSceneOpen());
    EXPECT_EQ(device.EventsOf(Call::EndScene).size(), 1u);
}

// The mask's alpha multiplies the picture's: FF stays FF on the left half and becomes 00 on the
// right, while the colour 204060 is unchanged.
TEST_F(D3DDraw, MaskMultipliesTheAlphaAndASingularMatrixDrawsNothing)
{
    MemoryImage* picture = Keep(MakeSolidImage(4, 1, 0xFF204060u));
    // The mask is opaque on its left half and clear on its right half.
    MemoryImage* mask = Keep(MakeImage(4, 1, [](int x, int) { return x < 2 ? 0xFFFFFFFFu : 0x00FFFFFFu; }));
    const IntRect source(0, 0, 4, 1);
    renderer.BlitTransformed(picture, nullptr, ColorRgba::White, 0, source, Matrix3(), true, 0, 0, false,
                             mask, source, IntRect(), Matrix3());
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto textures = device.EventsOf(Call::SetTexture);
    // The texture drawn with holds the product.
    const RecordingRenderDevice::Event* drawnWith = nullptr;
    // Finds the last texture set before the first draw, the one in use when it happens. Texture 0
    // means none and is skipped.
    for (const auto& event : device.events) {
        if (event.call == Call::SetTexture && event.texture != 0) {
            drawnWith = &event;
        }
        if (event.call == Call::DrawPrimitive) {
            break;
        }
    }
    ASSERT_NE(drawnWith, nullptr);
    // Looking the texture up among the released ones proves that it was released and also gives
    // access to its pixels.
    const auto released = device.releasedTextures.find(drawnWith->texture);
    ASSERT_NE(released, device.releasedTextures.end());
    const std::vector<uint32_t> product = Platform::TextureStore::Expand(released->second);
    EXPECT_EQ(product[0], 0xFF204060u);
    EXPECT_EQ(product[1], 0xFF204060u);
    EXPECT_EQ(product[2], 0x00204060u);
    EXPECT_EQ(product[3], 0x00204060u);
    // The product texture is released after the draw; check the last SetTexture leaves none set.
    EXPECT_EQ(textures.back()->texture, 0u);

    // Without this the first blit's draw would still be in the log and the check for no draws
    // would fail.
    device.ClearEvents();
    Matrix3 singular;
    // A scale of 0 in x flattens the image to no width, so the matrix has no inverse.
    singular.Scale(0.0f, 1.0f);
    renderer.BlitTransformed(picture, nullptr, ColorRgba::White, 0, source, singular, true, 0, 0, false, mask,
                             source, IntRect(), Matrix3());
    EXPECT_TRUE(Draws().empty());
}

// One failed call spoils the whole frame: the third fill succeeds, yet PresentFrame still returns
// false. The frame after it presents normally, so the failure is not carried over.
TEST_F(D3DDraw, PresentReportsAFailureOfTheFrameOnce)
{
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    EXPECT_TRUE(renderer.PresentFrame());
    device.failures[Call::SetTexture] = Platform::kDDERR_SURFACELOST;
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    device.failures.clear();
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    EXPECT_FALSE(renderer.PresentFrame());
    // A plain fill uses no texture, so the call that fails is the one that sets it to NULL.
    EXPECT_EQ(renderer.GetLastFailure(), "SetTexture NULL: DDERR_SURFACELOST");
    EXPECT_FALSE(renderer.IsSceneOpen());
    renderer.FillRect(IntRect(0, 0, 5, 5), ColorRgba::White, 0);
    EXPECT_TRUE(renderer.PresentFrame());
}

// Each colour byte is interpolated separately and rounded down: halfway between FF and 00 is
// 127.5, kept as 7F, for alpha going down and red going up.
TEST(D3DClip, LerpVertexInterpolatesEachColourChannel)
{
    RenderVertex s;
    s.diffuse = 0xFF000000u;
    RenderVertex e;
    e.diffuse = 0x00FF0000u;
    e.x = 10.0f;
    e.u = 1.0f;
    const RenderVertex m = LerpVertex(s, e, 0.5f);
    EXPECT_EQ(m.diffuse, 0x7F7F0000u);
    EXPECT_FLOAT_EQ(m.x, 5.0f);
    EXPECT_FLOAT_EQ(m.u, 0.5f);
}

// Clips a 10 x 10 square against vertical lines at different x values.
TEST(D3DClip, PlaneClippingKeepsTheInsidePart)
{
    const auto vertex = [](float x, float y) {
        RenderVertex v;
        v.x = x;
        v.y = y;
        return v;
    };
    const VertexList square = {vertex(0, 0), vertex(10, 0), vertex(10, 10), vertex(0, 10)};
    // A cut at 5 keeps two corners and adds two on the line, hence 4. A line at -1 leaves the
    // square whole and one at 11 removes it. At 0, keeping the smaller side, only the left edge
    // touches the line, and that remainder without area counts as empty.
    const struct
    {
        float value;
        bool keepGreater;
        size_t count;
        float minX, maxX;
    } cases[] = {{5, true, 4, 5, 10},
                 {5, false, 4, 0, 5},
                 {-1, true, 4, 0, 10},
                 {11, true, 0, 0, 0},
                 {0, false, 0, 0, 0}};
    for (const auto& c : cases) {
        const VertexList out = ClipPolygonAgainstPlane(square, VertexComponent::X, c.value, c.keepGreater);
        ASSERT_EQ(out.size(), c.count) << c.value;
        for (const auto& v : out) {
            EXPECT_GE(v.x, c.minX);
            EXPECT_LE(v.x, c.maxX);
        }
    }
    // A single vertex is no polygon, so the result is empty even though the point lies on the
    // line.
    EXPECT_TRUE(ClipPolygonAgainstPlane({vertex(0, 0)}, VertexComponent::X, 0, true).empty());
}

// Sending (3, 4) through the matrix and then its inverse must return the same point, within float
// rounding. A matrix that flattens y to 0 yields an empty optional, so callers must test the
// result before using it.
TEST(D3DClip, InvertMatrixRefusesASingularMatrix)
{
    Matrix3 m;
    m.Rotate(0.3f);
    m.Translate(5, -2);
    const auto inverse = InvertMatrix3(m);
    ASSERT_TRUE(inverse.has_value());
    const KestoVector2 p = inverse->TransformPoint(m.TransformPoint(3, 4).x, m.TransformPoint(3, 4).y);
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, 4.0f, 1e-4f);
    Matrix3 flat;
    flat.Scale(1.0f, 0.0f);
    EXPECT_FALSE(InvertMatrix3(flat).has_value());
}

} // namespace
} // namespace Kesto::Testing
