// The demo file a crash writes: byte for byte the file the normal writer makes of the same
// recording closed with a filler at the crash's update, whatever the stream's last partial byte
// and however long the gap to the crash.
#include "engine/diag/DemoCrashWriter.h"
#include "engine/diag/DemoStream.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace Kesto {
namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DemoCrashWriter, WritesWhatTheNormalWriterWritesForTheClosedStream)
{
    struct Case
    {
        const char* name;
        // Commands at these updates before the crash (a key each, 18 bits: the stream's last
        // byte is partial for most counts).
        std::vector<int32_t> keys;
        int32_t crashUpdate;
        std::vector<DemoMarker> markers;
    };
    const Case cases[] = {
        {"empty stream, crash at 0", {}, 0, {}},
        {"crash at the update of the last command", {3, 5}, 5, {}},
        {"gap of 40 updates: two fillers and a delta of 10", {2}, 42, {}},
        {"long idle gap", {1, 2, 9}, 100009, {}},
        {"whole bytes before the crash", {0, 0, 0, 0}, 7, {{"start", 1}, {"long marker name", 7}}},
    };
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kesto-demo-crash-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoStream stream;
        for (int32_t update : c.keys)
            stream.WriteKey(update, true, 0x41);
        const std::string version = "1.0";

        DemoCrashEnd end;
        end.seed = 0x12345678;
        end.productVersion = version.data();
        end.productVersionLength = version.size();
        end.markers = c.markers.data();
        end.markerCount = c.markers.size();
        end.updateCount = c.crashUpdate;
        end.stream = stream.GetBuffer().GetData();
        end.streamBits = stream.GetBuffer().GetSizeInBits();
        end.lastCommandUpdate = stream.GetLastCommandUpdate();
        const auto path = folder / "crash.dmo";
        ASSERT_TRUE(WriteDemoFileAtCrash(path.c_str(), end));

        // The recorder's own end: a filler at the crash's update, then the file.
        stream.WriteBare(c.crashUpdate, DemoCode::Filler);
        DemoFile expected;
        expected.seed = end.seed;
        expected.productVersion = version;
        expected.markers = c.markers;
        expected.updateCount = c.crashUpdate;
        expected.stream = stream.GetBytes();
        EXPECT_EQ(ReadBytes(path), expected.Serialize());

        // And it reads back as a recording ending at the crash.
        DemoFile read;
        std::string error;
        ASSERT_TRUE(DemoFile::Read(path.string(), version, &read, &error)) << error;
        EXPECT_EQ(read.updateCount, c.crashUpdate);
        EXPECT_EQ(read.markers, c.markers);
    }
    std::filesystem::remove_all(folder);
}

TEST(DemoCrashWriter, MakesAMissingFolderAndReportsOneThatCannotBeMade)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kesto-demo-crash-" + std::to_string(std::random_device()()));
    DemoCrashEnd end;
    // A fresh user's data folder, not made yet.
    EXPECT_TRUE(WriteDemoFileAtCrash((folder / "data/folder/crash.dmo").c_str(), end));
    EXPECT_TRUE(fs::is_regular_file(folder / "data/folder/crash.dmo"));
    // A file where the folder should be: nothing is written, and nothing is left beside it.
    std::ofstream(folder / "plain") << "x";
    EXPECT_FALSE(WriteDemoFileAtCrash((folder / "plain/crash.dmo").c_str(), end));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);
}

} // namespace
} // namespace Kesto
