/*
 * Checks that opening a user settings file gives a callable that looks up root attributes by name,
 * or an empty one when the file is unusable. The fixture writes each text into a scratch folder
 * and captures log lines, so the tests can tell silent failures from reported ones.
 */
#include "game/shell/UserSettingsFile.h"

#include "game/shell/GameLog.h"
#include "tests/game/shell/core/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class UserSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        // The callback refers to this fixture, so TearDown clears it before the fixture is
        // destroyed.
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override
    {
        SetLogCapture(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string Write(const std::string& text)
    {
        const std::filesystem::path path = folder / "usersettings.xml";
        // The temporary stream closes when this statement ends, so the text is on disk before the
        // path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder = UniqueScratchFolder("usersettings");
    std::vector<std::string> lines;
};

} // namespace

TEST_F(UserSettings, ReadsTheAttributesOfItsRoot)
{
    auto attribute = OpenUserSettingsFile(Write("<usersettings NoMainMenu=\"1\" DbgScene=\" 17\"/>"));
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute("NoMainMenu"), "1");
    // Values come back as raw text: the leading space survives.
    EXPECT_EQ(attribute("DbgScene"), " 17");
    EXPECT_EQ(attribute("NoComix"), std::nullopt);
    EXPECT_TRUE(lines.empty());
}

TEST_F(UserSettings, MissingOtherRootOrMalformedGiveNoReader)
{
    EXPECT_FALSE(OpenUserSettingsFile((folder / "absent.xml").string()));
    EXPECT_FALSE(OpenUserSettingsFile(Write("<settings NoMainMenu=\"1\"/>")));
    EXPECT_TRUE(lines.empty()) << "a missing file or another root reports nothing";

    EXPECT_FALSE(OpenUserSettingsFile(Write("<usersettings NoMainMenu=\"1\"")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("WARNING: ", 0), 0u) << lines[0];
}
