/*
 * Checks how a pixel format and a set of drawing features select a slot, and which scan converter
 * each slot holds. The slot tests ask TriRasterSlot and TriConverterForSlot directly, while the
 * last two tests look at the live table that InitTriRasterTable fills and DrawTriangleStrip is
 * expected to depend on. Filling that table changes state for the whole process, so the unfilled
 * state is examined in a child process that reports through its exit code. MemberOfSlot states the
 * sharing rule separately, as names, so that the table can be compared with it in both directions.
 */
#include "engine/raster/TriRasterTable.h"

#include "engine/raster/TriangleRaster.h"
#include "tests/engine/raster/GuardedSurface.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

using namespace Kesto;

namespace {

struct SlotCase
{
    bool textured, blend, vertexColors, tint, bilinear;
    int formatCode;
    int slot;
};

TEST(TriRasterTable, SlotIndexFromFormatAndFeatures)
{
    // A slot is a format group plus feature bits: bilinear 1, tint 2, vertex colours 4, blend 8,
    // textured 16. The groups start at 0 for 0x8888, 32 for 0x888, 64 for 0x565 and 96 for 0x555,
    // so textured, blended and tinted 0x555 gives 96 + 16 + 8 + 2 = 122. The unlisted codes 0, 1,
    // -1 and 0x88 fall into group 0, giving 16 + 8 = 24.
    const SlotCase cases[] = {
        {true, false, false, false, false, 0x888, 48},  {true, true, false, false, true, 0x888, 57},
        {true, true, true, true, true, 0x888, 63},      {true, false, false, false, false, 0x565, 80},
        {true, true, false, true, false, 0x555, 122},   {true, false, false, false, false, 0x8888, 16},
        {true, true, false, false, false, 0, 24},       {true, true, false, false, false, 1, 24},
        {true, true, false, false, false, -1, 24},      {true, true, false, false, false, 0x88, 24},
        {false, false, true, false, false, 0x888, 36},  {false, false, true, true, true, 0x555, 103},
        {false, false, false, false, false, 0x8888, 0},
    };
    for (const SlotCase& c : cases) {
        EXPECT_EQ(TriRasterSlot(c.textured, c.blend, c.vertexColors, c.tint, c.bilinear, c.formatCode),
                  c.slot)
            << "format 0x" << std::hex << c.formatCode << std::dec << " slot " << c.slot;
    }
}

TEST(TriRasterTable, UntexturedSlotsWithoutVertexColoursHoldTheEmptyConverter)
{
    for (int group : {0x00, 0x20, 0x40, 0x60}) {
        // These are the low values with both the textured bit (16) and the vertex colour bit (4)
        // clear; blend, tint and filter bits alone still select the empty converter.
        for (int low : {0, 1, 2, 3, 8, 9, 10, 11}) {
            EXPECT_EQ(TriConverterForSlot(group + low), &EmptyTriConverter) << "slot " << group + low;
        }
    }
}

TEST(TriRasterTable, TexturedSlotsOf32BitGroupsAreFilled)
{
    std::set<TriScanConverter> members;
    // Covers slots 48 to 63, the textured half of the 888 group. The set is kept for the group 0
    // check below.
    for (int slot = 0x20 + 16; slot < 0x40; ++slot) {
        ASSERT_NE(TriConverterForSlot(slot), nullptr) << "slot " << slot;
        members.insert(TriConverterForSlot(slot));
    }
    EXPECT_EQ(members.size(), 16u) << "every 888 member is its own";

    // Group 0 shares its plain and filtered members with the 888 group and owns the rest.
    EXPECT_EQ(TriConverterForSlot(16), TriConverterForSlot(48));
    EXPECT_EQ(TriConverterForSlot(17), TriConverterForSlot(49));
    for (int slot = 18; slot < 32; ++slot) {
        ASSERT_NE(TriConverterForSlot(slot), nullptr) << "slot " << slot;
        // The insert succeeds only for a converter not seen before, so this rules out sharing with
        // the 888 members and within group 0 alike.
        EXPECT_TRUE(members.insert(TriConverterForSlot(slot)).second) << "slot " << slot << " is shared";
    }
    // 16 members from the 888 group plus 14 from slots 18 to 31.
    EXPECT_EQ(members.size(), 30u);
}

// Every slot holds a converter now; only indices outside the table have none.
TEST(TriRasterTable, NoSlotIsLeftEmpty)
{
    for (int slot = 0; slot < kTriRasterSlots; ++slot) {
        EXPECT_NE(TriConverterForSlot(slot), nullptr) << "slot " << slot;
    }
    EXPECT_EQ(TriConverterForSlot(-1), nullptr);
    EXPECT_EQ(TriConverterForSlot(128), nullptr);
}

// Which member each slot holds, as a name: slots with the same name must hold the same
// member and slots with different names different ones.
std::string MemberOfSlot(int slot)
{
    const int group = slot & 0x60;
    const int low = slot & 0x1F;
    if ((low & int(kTriTextured)) == 0) {
        if ((low & int(kTriVertexColors)) == 0) {
            return "empty"; // one member for all four groups
        }
        // Blend and filter bits choose nothing without a texture.
        return std::to_string(group) + ((low & int(kTriTint)) != 0 ? " shaded tinted" : " shaded");
    }
    if (group == 0 && (low == 16 || low == 17)) {
        return std::to_string(0x20) + " textured " + std::to_string(low); // shared with 888
    }
    return std::to_string(group) + " textured " + std::to_string(low);
}

TEST(TriRasterTable, MembersAreSharedExactlyAsTheSlotRuleSays)
{
    std::map<std::string, TriScanConverter> byName;
    std::map<TriScanConverter, std::string> byMember;
    for (int slot = 0; slot < kTriRasterSlots; ++slot) {
        const std::string name = MemberOfSlot(slot);
        const TriScanConverter member = TriConverterForSlot(slot);
        // An emplace on a key already present keeps the first value, so later slots of the same
        // name are compared with the member found first. The reverse map below catches two names
        // sharing one member.
        const auto known = byName.emplace(name, member);
        EXPECT_EQ(known.first->second, member)
            << "slot " << slot << " (" << name << ") differs from its kind";
        const auto seen = byMember.emplace(member, name);
        EXPECT_EQ(seen.first->second, name)
            << "slot " << slot << " (" << name << ") shares the member of " << seen.first->second;
    }
    // 1 empty, 2 untextured per group, 16 textured per group less group 0's two shared.
    EXPECT_EQ(byName.size(), 71u);
    EXPECT_EQ(byMember.size(), 71u);
    EXPECT_EQ(byName["empty"], &EmptyTriConverter);
}

TEST(TriRasterTable, FillingStoresTheBuiltTableAndAgainTheSame)
{
    InitTriRasterTable();
    for (int slot = 0; slot < kTriRasterSlots; ++slot) {
        EXPECT_EQ(TriRasterTableEntry(slot), TriConverterForSlot(slot)) << "slot " << slot;
    }
    InitTriRasterTable();
    for (int slot = 0; slot < kTriRasterSlots; ++slot) {
        EXPECT_EQ(TriRasterTableEntry(slot), TriConverterForSlot(slot)) << "slot " << slot;
    }
}

void CheckThatNothingIsDrawnAndExit()
{
    // Must be read before anything in this process calls InitTriRasterTable.
    bool empty = true;
    for (int slot = 0; slot < kTriRasterSlots; ++slot) {
        empty = empty && TriRasterTableEntry(slot) == nullptr;
    }
    const uint32_t texel = 0xFFFFFFFFu;
    const RasterTexture texture{1, 1, &texel, false, false};
    const TriVertex quad[4] = {{0, 0, 0, 0, 0xFFFFFFFFu},
                               {8, 0, 1, 0, 0xFFFFFFFFu},
                               {0, 8, 0, 1, 0xFFFFFFFFu},
                               {8, 8, 1, 1, 0xFFFFFFFFu}};
    GuardedSurface<uint32_t> surface(8, 8, 0x12345678u);
    bool untouched = true;
    for (int format : {0x888, 0x8888, 0x565, 0x555}) {
        // The cast gives both list elements the same pointer type, which the braced list needs for
        // its type to be deduced.
        for (const RasterTexture* t : {&texture, static_cast<const RasterTexture*>(nullptr)}) {
            for (bool smooth : {false, true}) {
                DrawTriangleStrip(quad, 4, t, ColorRgba(10, 20, 30, 40), 0, IntRect(0, 0, 8, 8),
                                  surface.Bits(), surface.Pitch(), format, smooth, t == nullptr);
                untouched = untouched && surface.CountNot(0x12345678u) == 0;
            }
        }
    }
    // The parent process sees only how the child ends, so both findings are folded into the exit
    // code: 0 when every entry was null and no pixel changed.
    std::exit(empty && untouched ? 0 : 1);
}

// The live table is process state that nothing empties, so the state before the first fill
// is looked at in a fresh copy of this test binary.
TEST(TriRasterTable, EverythingDrawsNothingBeforeTheTableIsFilled)
{
    // The threadsafe style runs the binary afresh for the death test instead of just forking, so a
    // table filled by an earlier test is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckThatNothingIsDrawnAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
