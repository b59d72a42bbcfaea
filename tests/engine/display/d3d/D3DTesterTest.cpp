/*
 * Runs the 3D card tester against a described machine and a recording device whose pictures, caps
 * and call results each test sets, so its verdicts can be checked without a real card. The
 * decision table starts every row from a good machine and a good device, changes a detail or two,
 * and compares the failure and warning texts and the two verdicts. Further tests look at the
 * recorded draw calls, the colour distance function, and card lists read from a temporary folder.
 */
#include "engine/display/D3DTester.h"

#include "platform/display/RecordingRenderDevice.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace Kesto::Testing {
namespace {

using Platform::RecordingRenderDevice;
using Call = RecordingRenderDevice::Call;

std::vector<uint32_t> Uniform(uint32_t color)
{
    return std::vector<uint32_t>(100 * 100, color);
}

// The result is vertical stripes: y does not affect the colour, and x runs 1, 3, ... 99, so odd
// columns are white and even ones black in each row.
std::vector<uint32_t> Checker()
{
    std::vector<uint32_t> picture(100 * 100, 0xFF000000u);
    for (int y = 0; y < 100; ++y) {
        for (int x = 1; x < 100; x += 2) {
            picture[size_t(y) * 100 + size_t(x)] = 0xFFFFFFFFu;
        }
    }
    return picture;
}

// What a correct card shows after each of the five test pictures.
std::deque<std::vector<uint32_t>> GoodPictures()
{
    return {Uniform(0xFF7F007Fu), Uniform(0xFF808080u), Uniform(0xFF808080u), Uniform(0xFF7F007Fu),
            Checker()};
}

// Raises neither a failure nor a warning by itself, so a row's outcome comes from what the row
// changes. The list folder does not exist, which leaves the driver year and the maker to decide.
D3DTestMachine GoodMachine()
{
    D3DTestMachine machine;
    // In bytes: 64 << 20 is 64 MB. The 64-bit type matters for the 4 GB row, where 4096 << 20 is
    // 2^32 and would wrap to 0 in 32 bits.
    machine.videoMemory = uint64_t(64) << 20;
    machine.desktopWidth = 800;
    machine.desktopHeight = 600;
    machine.desktopBitsPerPixel = 32;
    machine.cardDescription = "Test Card";
    machine.driverYear = 2005;
    machine.cardListFolder = "/nonexistent-card-lists";
    return machine;
}

// A null machine or device function leaves the good default as it is. An empty failure or warning
// is checked too: that text must then stay empty.
struct TesterCase
{
    const char* name;
    std::function<void(D3DTestMachine&)> machine;
    std::function<void(RecordingRenderDevice&)> device;
    // Makes the factory return null with an error code, so the row's device function is not run.
    bool deviceMissing;
    const char* failure;
    const char* warning;
};

TEST(D3DTester, DecisionTable)
{
    // Picture indexes follow the order of GoodPictures. For the first picture, red 0x7C in place
    // of 0x7F is near enough and 0x60 is not, while one pixel at 505 (row 5, column 5) that is off
    // by a single step already brings the uniformity warning.
    const TesterCase cases[] = {
        {"a good card", nullptr, nullptr, false, "", ""},
        {"5 MB",
         [](D3DTestMachine& m) {
             m.videoMemory = uint64_t(5) << 20;
             // A zero width takes the desktop out of the sum, so just 5 MB is held against the
             // minimum of 6.
             m.desktopWidth = 0;
         },
         nullptr, false, "Not enough video memory.", ""},
        {"10 MB",
         [](D3DTestMachine& m) {
             m.videoMemory = uint64_t(10) << 20;
             m.desktopWidth = 0;
         },
         nullptr, false, "", "Low video memory."},
        {"desktop counts",
         [](D3DTestMachine& m) {
             // The desktop's memory is added to the free amount: 1024 * 1024 * 4 bytes is 4 MB,
             // and 4 + 4 = 8 MB lands between 6 and 14. The 4 MB alone would be a failure.
             m.videoMemory = uint64_t(4) << 20;
             m.desktopWidth = 1024;
             m.desktopHeight = 1024;
             m.desktopBitsPerPixel = 32;
         },
         nullptr, false, "", "Low video memory."},
        {"4 GB card", [](D3DTestMachine& m) { m.videoMemory = uint64_t(4096) << 20; }, nullptr, false, "",
         ""},
        {"memory query failed",
         [](D3DTestMachine& m) {
             // An unknown amount does not count as too little: the tester goes on and only warns.
             m.videoMemory.reset();
             m.videoMemoryResult = Platform::kDDERR_UNSUPPORTED;
         },
         nullptr, false, "", "GetAvailableVidMem failed: DDERR_UNSUPPORTED"},
        {"old unknown card",
         [](D3DTestMachine& m) {
             m.driverYear = 2001;
             m.cardDescription = "Foo 3D";
         },
         nullptr, false, "", "Unsupported video card: Foo 3D"},
        {"old radeon",
         [](D3DTestMachine& m) {
             m.driverYear = 2001;
             m.cardDescription = "ATI Radeon 7000";
         },
         nullptr, false, "", ""},
        {"no device", nullptr, nullptr, true, "DXError - CreateDevice: DDERR_NODIRECTDRAWHW", ""},
        {"software renderer", nullptr, [](RecordingRenderDevice& d) { d.caps.hardware = false; }, false,
         "DXError - CreateDevice: DDERR_NODIRECTDRAWHW", ""},
        {"16-bit textures only", nullptr,
         [](RecordingRenderDevice& d) { d.caps.formatMask = Platform::kTextureA4R4G4B4; }, false, "",
         "A8R8G8B8 texture format not supported."},
        {"no usable texture format", nullptr,
         [](RecordingRenderDevice& d) { d.caps.formatMask = Platform::kTextureR5G6B5; }, false,
         "A4R4G4B4 and A8R8G8B8 texture formats not supported.", "A8R8G8B8 texture format not supported."},
        {"texture refused", nullptr,
         [](RecordingRenderDevice& d) {
             // An entry in failures makes that device call return the given code, whose name has
             // to reach the failure text.
             d.failures[Call::CreateTexture] = Platform::kDDERR_OUTOFVIDEOMEMORY;
         },
         false, "DXError - CreateSurface (TextureSurface1): DDERR_OUTOFVIDEOMEMORY", ""},
        {"lock refused", nullptr,
         [](RecordingRenderDevice& d) { d.failures[Call::LockTexture] = Platform::kDDERR_SURFACELOST; },
         false, "DXError - Lock Texture: DDERR_SURFACELOST", ""},
        {"alpha slightly off", nullptr,
         [](RecordingRenderDevice& d) { d.targetPictures[0] = Uniform(0xFF7C007Fu); }, false, "", ""},
        {"alpha wrong", nullptr, [](RecordingRenderDevice& d) { d.targetPictures[0] = Uniform(0xFF60007Fu); },
         false, "Alpha blend Not Supported", ""},
        {"alpha not uniform", nullptr,
         [](RecordingRenderDevice& d) { d.targetPictures[0][505] = 0xFF7E007Fu; }, false, "",
         "Alpha blend test not uniform."},
        {"additive wrong", nullptr,
         [](RecordingRenderDevice& d) { d.targetPictures[1] = Uniform(0xFF404040u); }, false,
         "Additive blend not supported.", ""},
        {"alpha-add wrong", nullptr,
         [](RecordingRenderDevice& d) { d.targetPictures[2] = Uniform(0xFFC0C0C0u); }, false,
         "AlphaAdd blend not supported.", ""},
        {"alpha-modulated wrong", nullptr,
         [](RecordingRenderDevice& d) { d.targetPictures[3] = Uniform(0xFFFF0000u); }, false,
         "AlphaModulated blend not supported.", ""},
        {"clip wrong", nullptr, [](RecordingRenderDevice& d) { d.targetPictures[4] = Uniform(0xFF000000u); },
         false, "", "Clip problem detected."},
        {"clip fine beyond the compared area", nullptr,
         [](RecordingRenderDevice& d) { d.targetPictures[4][99 * 100 + 99] = 0xFF123456u; }, false, "", ""},
    };
    for (const TesterCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DTestMachine machine = GoodMachine();
        if (c.machine) {
            c.machine(machine);
        }
        int factoryCalls = 0;
        const auto factory = [&](int width, int height, Platform::DDResult* result) {
            ++factoryCalls;
            std::unique_ptr<Platform::RenderDevice> out;
            if (c.deviceMissing) {
                *result = Platform::kDDERR_NODIRECTDRAWHW;
                return out;
            }
            auto device = std::make_unique<RecordingRenderDevice>(width, height);
            // The good pictures go in before the row's function runs, because several rows
            // overwrite just one of them.
            device->targetPictures = GoodPictures();
            if (c.device) {
                c.device(*device);
            }
            out = std::move(device);
            return out;
        };
        D3DTester tester;
        // Limits in MB: 5 MB falls below the first and fails, 10 MB falls between the two and only
        // warns.
        tester.SetVidMemoryConstraints(6, 14);
        tester.RunTest(machine, factory);
        EXPECT_EQ(tester.mFailureReason, c.failure);
        EXPECT_EQ(tester.mWarning, c.warning);
        EXPECT_EQ(tester.IsSupported(), std::string(c.failure).empty());
        EXPECT_EQ(tester.IsRecommended(), std::string(c.failure).empty() && std::string(c.warning).empty());
        // Too little memory must end the test before a device is even created.
        if (std::string(c.failure) == "Not enough video memory.") {
            EXPECT_EQ(factoryCalls, 0);
        }
    }
}

TEST(D3DTester, DrawsEachPictureAsHalfPixelQuads)
{
    RecordingRenderDevice* seen = nullptr;
    std::vector<RecordingRenderDevice::Event> events;
    const auto factory = [&](int width, int height, Platform::DDResult*) {
        auto device = std::make_unique<RecordingRenderDevice>(width, height);
        device->targetPictures = GoodPictures();
        // Ownership goes to the tester with the return, so this borrowed pointer is good only
        // while the tester keeps the device.
        seen = device.get();
        return std::unique_ptr<Platform::RenderDevice>(std::move(device));
    };
    D3DTester tester;
    ASSERT_TRUE(tester.TestDevice(GoodMachine(), factory));
    ASSERT_TRUE(tester.RunBlendTests());
    const auto draws = seen->EventsOf(Call::DrawPrimitive);
    // Two quads for each blend test, one for the clipping test.
    ASSERT_EQ(draws.size(), 9u);
    // A quad 64 pixels wide, moved by half a pixel: 0 - 0.5 = -0.5 and 64 - 0.5 = 63.5, with u
    // reaching 1 at the right edge.
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].x, -0.5f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[3].x, 63.5f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[3].u, 1.0f);
    // The clipping quad starts at -2, less the half pixel, so part of it lies off the target.
    EXPECT_FLOAT_EQ(draws[8]->vertices[0].x, -2.5f);
    EXPECT_FLOAT_EQ(draws[8]->vertices[0].y, -2.5f);
    // Draws come in pairs, so 6 and 7 belong to the fourth blend test, whose second quad carries
    // its half alpha, 0x80, in the vertex colour.
    EXPECT_EQ(draws[7]->vertices[0].diffuse, 0x80FFFFFFu);
    const auto blends = seen->EventsOf(Call::SetBlend);
    ASSERT_EQ(blends.size(), 5u);
    EXPECT_EQ(blends[1]->source, Platform::BlendFactor::One);
    EXPECT_EQ(blends[1]->destination, Platform::BlendFactor::One);
    EXPECT_EQ(blends[2]->destination, Platform::BlendFactor::One);
}

// The distance is the sum of the squared red, green and blue differences: 0x60 against 0x7F gives
// 31 * 31 = 961. Alpha is left out, so 0xFF101010 against 0 gives 3 * 16 * 16 = 768.
TEST(D3DTester, ColourDistanceThreshold)
{
    const struct
    {
        uint32_t a, b;
        int distance;
    } cases[] = {{0x7C007F, 0x7F007F, 9},
                 {0x60007F, 0x7F007F, 961},
                 {0xFF101010, 0x00000000, 768},
                 {0xF80000, 0xFF0000, 49}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorDistance(c.a, c.b), c.distance);
    }
}

class D3DTesterCardLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests in this fixture do not read each other's
        // lists.
        folder = std::filesystem::temp_directory_path() /
                 ("d3d-card-lists-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before CheckCardLists opens the file.
    void Write(const char* name, const std::string& text) { std::ofstream(folder / name) << text; }

    std::filesystem::path folder;
};

TEST_F(D3DTesterCardLists, BlockedListWinsOverAllowedList)
{
    // The padding must not keep the entry from matching: if it did, the allowed list would accept
    // the first card.
    Write("vhwb.dat", "\n   radeon   \n");
    Write("vhw.dat", "RADEON\n");
    // The GeForce is on neither list and is still refused, although its year and maker would pass
    // without lists: once an allowed list exists, a card has to be on it.
    const struct
    {
        const char* description;
        int year;
        bool supported;
    } cases[] = {{"ATI RADEON 9800", 2005, false},
                 {"ati radeon", 2005, false},
                 {"NVIDIA GeForce", 2005, false},
                 {"Mobility Radeon X", 2001, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(D3DTester::CheckCardLists(c.description, folder.string(), c.year), c.supported)
            << c.description;
    }
}

TEST_F(D3DTesterCardLists, AllowedListDecidesWithoutTheYearRule)
{
    Write("vhw.dat", "GeForce\n");
    EXPECT_TRUE(D3DTester::CheckCardLists("NVIDIA GEFORCE 2", folder.string(), 1999));
    EXPECT_FALSE(D3DTester::CheckCardLists("Brand new card", folder.string(), 2024));
}

TEST_F(D3DTesterCardLists, WithoutListsTheYearAndMakerDecide)
{
    // For an unknown maker 2002 passes and 2001 does not, while known makers pass even with year
    // 0. Matisse contains the letters "ati" inside a word and must not be taken for ATI.
    const struct
    {
        const char* description;
        int year;
        bool supported;
    } cases[] = {{"Anything", 2002, true}, {"Anything", 2001, false}, {"Radeon", 2001, true},
                 {"NVIDIA", 0, true},      {"ATI Rage", 2001, true},  {"Matisse", 2001, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(D3DTester::CheckCardLists(c.description, folder.string(), c.year), c.supported)
            << c.description;
    }
}

} // namespace
} // namespace Kesto::Testing
