/*
 * Checks how the XDG folder functions turn environment variables into paths. Each test sets the
 * variables through scoped guards, calls the functions while the guards live and compares the
 * returned strings, after which the guards put the process-wide environment back. An absolute
 * variable wins, and an empty or relative one counts as unset. The data and config folders then
 * fall back to the home folder, while the runtime folder has no fallback and comes back empty.
 */
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace Kesto::Platform {
namespace {

// Sets (or clears) an environment variable for one test and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : mName(name)
    {
        // The old value is copied before setenv or unsetenv runs, since either call may overwrite
        // the text getenv points to.
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    // No value means the variable was unset, which differs from set but empty; the destructor then
    // unsets it again.
    std::optional<std::string> mOld;
};

TEST(XdgFolders, VariablesAndFallbacks)
{
    struct Case
    {
        const char* mHome;
        const char* mData;
        const char* mConfig;
        const char* mRuntime;
        std::string mDataHome;
        std::string mConfigHome;
        std::string mRuntimeDir;
    };
    // Results are Latin-1 without a trailing slash: the UTF-8 bytes C3 A9 in HOME become the
    // single byte E9, while E2 82 AC has no Latin-1 byte and gives an empty string rather than the
    // fallback.
    const Case cases[] = {
        {"/home/u", "/xdg/data", "/xdg/config", "/run/user/1", "/xdg/data", "/xdg/config", "/run/user/1"},
        {"/home/u", nullptr, nullptr, nullptr, "/home/u/.local/share", "/home/u/.config", ""},
        {"/home/u", "", "", "", "/home/u/.local/share", "/home/u/.config", ""}, // empty: unset
        {"/home/u", "rel/data", "rel", "rel", "/home/u/.local/share", "/home/u/.config",
         ""}, // relative: ignored
        {"/home/u/", "/xdg/data/", nullptr, "/run/", "/xdg/data", "/home/u/.config", "/run"},
        {"/home/caf\xC3\xA9", nullptr, nullptr, nullptr, "/home/caf\xE9/.local/share",
         "/home/caf\xE9/.config", ""},
        {"/home/u", "/data/\xE2\x82\xAC", nullptr, nullptr, "", "/home/u/.config", ""}, // no Latin-1 form
    };
    for (const Case& c : cases) {
        ScopedVariable home("HOME", c.mHome);
        ScopedVariable data("XDG_DATA_HOME", c.mData);
        ScopedVariable config("XDG_CONFIG_HOME", c.mConfig);
        ScopedVariable runtime("XDG_RUNTIME_DIR", c.mRuntime);
        EXPECT_EQ(XdgDataHome(), c.mDataHome) << c.mHome;
        EXPECT_EQ(XdgConfigHome(), c.mConfigHome) << c.mHome;
        EXPECT_EQ(XdgRuntimeDir(), c.mRuntimeDir) << c.mHome;
    }
}

TEST(XdgFolders, AppDataFolder)
{
    ScopedVariable data("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(XdgAppDataFolder("Ostrel Games", "Zavette Cafe Gloamtide"),
              "/xdg/data/Ostrel Games/Zavette Cafe Gloamtide/");

    // This guard saves /xdg/data and is destroyed first, so the outer guard still restores the
    // value from before the test.
    ScopedVariable noData("XDG_DATA_HOME", "/\xE2\x82\xAC");
    EXPECT_EQ(XdgAppDataFolder("A", "B"), "");
}

TEST(XdgFolders, HomeFromTheUserDatabase)
{
    // Without $HOME the user database still names a home folder for the fallback.
    ScopedVariable home("HOME", nullptr);
    ScopedVariable data("XDG_DATA_HOME", nullptr);
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    std::string dataHome = XdgDataHome();
    ASSERT_FALSE(dataHome.empty());
    EXPECT_EQ(dataHome.front(), '/');
    EXPECT_EQ(dataHome.substr(dataHome.size() - 13), "/.local/share");
    // Cutting the 13 characters of /.local/share leaves the home folder, so the test needs no
    // fixed user name.
    const std::string userHome = dataHome.substr(0, dataHome.size() - 13);
    EXPECT_EQ(XdgConfigHome(), userHome + "/.config");
    EXPECT_EQ(NativeXdgConfigHome(), userHome + "/.config");
    // A relative $HOME names no folder of its own (it would follow the working folder): the
    // user database's home is used for both folders.
    ScopedVariable relative("HOME", "relative/home");
    EXPECT_EQ(XdgDataHome(), dataHome);
    EXPECT_EQ(XdgConfigHome(), userHome + "/.config");
}

} // namespace
} // namespace Kesto::Platform
