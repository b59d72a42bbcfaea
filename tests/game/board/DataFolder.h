#pragma once
// A copy of a small fixture data folder as the working folder of one test.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace BoardTest {

namespace fs = std::filesystem;

// A fresh copy of the fixture data folder as the working folder for the test's lifetime.
class DataFolder
{
public:
    explicit DataFolder(const std::string& fixture = "startup")
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = fs::temp_directory_path() / ("kt-board-" + std::to_string(::getpid())) /
                  (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        fs::copy(fs::path(KESTO_TEST_FIXTURES) / "board" / fixture, mFolder, fs::copy_options::recursive);
        mOld = fs::current_path();
        fs::current_path(mFolder);
    }
    ~DataFolder()
    {
        fs::current_path(mOld);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    const fs::path& Path() const { return mFolder; }
    void Write(const std::string& name, const std::string& text) const
    {
        fs::create_directories((mFolder / name).parent_path());
        std::ofstream(mFolder / name, std::ios::binary | std::ios::trunc) << text;
    }

private:
    fs::path mFolder;
    fs::path mOld;
};

} // namespace BoardTest
