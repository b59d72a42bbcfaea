#include "tests/data/DataTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace DataTest {
namespace {

// Two runs of the generator over the same sources write the same files with the same bytes,
// and the build's own tree holds exactly those.
TEST(DataDeterminism, TwoRunsGiveTheSameBytes)
{
    const fs::path scratch = fs::temp_directory_path() / ("data_determinism_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    for (const char* run : {"one", "two"}) {
        const std::string command =
            std::string(KESTO_MKDATA) + " " + KESTO_DATA_SOURCES + " " + (scratch / run).string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::vector<std::string> one = FilesBelow(scratch / "one");
    const std::vector<std::string> two = FilesBelow(scratch / "two");
    ASSERT_EQ(one, two);
    ASSERT_FALSE(one.empty());
    std::vector<std::string> differ;
    for (const std::string& file : one) {
        if (ReadFile(scratch / "one" / file) != ReadFile(scratch / "two" / file))
            differ.push_back(file);
        else if (file[0] != '.' && ReadFile(scratch / "one" / file) != ReadFile(Out() / file))
            differ.push_back("build tree: " + file);
    }
    EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
    fs::remove_all(scratch);
}

} // namespace
} // namespace DataTest
