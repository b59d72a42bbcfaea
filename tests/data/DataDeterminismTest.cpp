#include "tests/data/DataTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace DataTest {
namespace {

// Two runs of the generator over the same sources write the same files with the same bytes:
// the build's own run (a family at a time, minutes earlier) and a fresh run of every family
// here. Each family's list of the files it wrote (.family-<name>) is compared too, so a run
// that leaves a file out differs as well.
TEST(DataDeterminism, TwoRunsGiveTheSameBytes)
{
    const fs::path scratch = fs::temp_directory_path() / ("data_determinism_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const std::string command = std::string(KESTO_MKDATA) + " " + KESTO_DATA_SOURCES + " " + scratch.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::string> files = FilesBelow(scratch);
    ASSERT_FALSE(files.empty());
    std::vector<std::string> differ;
    for (const std::string& file : files) {
        if (!fs::is_regular_file(Out() / file))
            differ.push_back("not in the build tree: " + file);
        else if (ReadFile(scratch / file) != ReadFile(Out() / file))
            differ.push_back(file);
    }
    EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
    EXPECT_TRUE(std::count_if(files.begin(), files.end(), [](const std::string& file) {
        return file.starts_with(".family-");
    }) > 0) << "the run wrote no lists of its families' files";
    fs::remove_all(scratch);
}

} // namespace
} // namespace DataTest
