// The application's registry settings over the settings file.
#include "TestApp.h"
#include "platform/SettingsFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace KestoTest;
namespace fs = std::filesystem;

using KestoTest::kKey;

// Runs the application's registry calls and its loading and saving of settings against a real
// settings file in a temporary folder, and checks both sides. Tests either write the file through
// the fixture's helpers and look at the fields LoadSettings fills, or set fields, save, and read
// the file back with a fresh SettingsFile. An app has to be given mRegistryKey before it touches
// settings, since an empty key turns reads and writes off. Loading also writes, marking the run in
// progress, and saving clears that mark. Loops over several cases therefore mostly delete the
// key's folder before each one.
class RegistrySettings : public ::testing::Test
{
protected:
    // Tests also use the parent of this path: removing that folder resets the key to a state with
    // nothing stored.
    fs::path SettingsPath(const std::string& key = kKey) const
    {
        return Platform::SettingsFile::PathForKey(key);
    }

    // The values as the next program start would see them.
    Platform::SettingsFile Reload(const std::string& key = kKey) const
    {
        // A new object is filled from disk at each call, so a value the app holds only in memory
        // does not show up here.
        Platform::SettingsFile file(SettingsPath(key).string());
        file.Load();
        return file;
    }

    // Loads the file, changes one value and saves it again, so successive calls add up: the window
    // frame test builds its place and its sides this way. ASSERT_TRUE leaves only this helper when
    // saving fails; the calling test is marked failed but runs on.
    void Store(const std::string& name, Platform::SettingValue value, const std::string& section = "")
    {
        Platform::SettingsFile file = Reload();
        file.Set(section, name, std::move(value));
        ASSERT_TRUE(file.Save());
    }

    // Stores the lowest byte first. For example 300 (0x12C) becomes 2C 01 00 00, and -40 becomes
    // D8 FF FF FF.
    static Platform::SettingValue Dword(int32_t n)
    {
        uint32_t u = static_cast<uint32_t>(n);
        return {Platform::kSettingInteger, {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}};
    }

    // Reverses Dword but looks only at the size, not at the stored type.
    static int32_t DwordOf(const Platform::SettingsFile& file, const std::string& section,
                           const std::string& name)
    {
        const Platform::SettingValue* value = file.Find(section, name);
        EXPECT_NE(value, nullptr) << name;
        // EXPECT_NE does not stop the function, so null has to be caught here before the data is
        // read. The value returned is one that no test expects, which makes the caller's
        // comparison fail too.
        if (!value || value->data.size() != 4)
            return -12345;
        // A byte is promoted to int before it is shifted, so the top byte is made unsigned first:
        // a value such as 0xFF shifted by 24 would otherwise run into the sign bit. FB FF FF FF
        // comes back as -5.
        return int32_t(value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                       uint32_t(value->data[3]) << 24);
    }

    // Built before mFakes and destroyed after it. Each test gets a fixture of its own, and the
    // apps are locals of the test body, so they are gone before either member is.
    TempConfigHome mHome;
    FakeServices mFakes;
};

// The app's key is left unset here. The 7 in n shows that a failed read leaves the caller's
// variable alone.
TEST_F(RegistrySettings, EmptyKeyReadsAndWritesNothing)
{
    TestApp app(mFakes);
    int32_t n = 7;
    EXPECT_FALSE(app.RegistryWriteInteger("MusicVolume", 85));
    EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", &n));
    EXPECT_EQ(n, 7);
    app.RegistryEraseValue(u"MusicVolume");
    app.LoadSettings();
    app.SaveSettings();
    // Even an empty folder made for the key would fail this, so LoadSettings may not leave its
    // in-progress mark either.
    EXPECT_TRUE(fs::is_empty(mHome.Folder()));
}

// The last backslash separates the value's name from its section: "One\\Two\\Three" is value Three
// in section One\Two, and a name with no backslash goes to the unnamed section.
TEST_F(RegistrySettings, BackslashesInTheNameSelectSubKeys)
{
    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    ASSERT_TRUE(app.RegistryWriteInteger("Plain", 1));
    ASSERT_TRUE(app.RegistryWriteString("Test3D\\RuntimeError", "CreateDevice: E_FAIL"));
    ASSERT_TRUE(app.RegistryWriteInteger("One\\Two\\Three", 3));

    Platform::SettingsFile file = Reload();
    EXPECT_EQ(DwordOf(file, "", "Plain"), 1);
    EXPECT_EQ(DwordOf(file, "One\\Two", "Three"), 3);
    EXPECT_EQ(file.Find("", "Three"), nullptr);
    const Platform::SettingValue* text = file.Find("Test3D", "RuntimeError");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, Platform::kSettingString);
    // The stored data is just the 20 characters, with no terminating zero counted.
    EXPECT_EQ(std::string(text->data.begin(), text->data.end()), "CreateDevice: E_FAIL");

    app.RegistryEraseValue(u"Test3D\\RuntimeError");
    // Reading the file again shows that erasing reaches the disk at once, without a SaveSettings
    // call.
    EXPECT_EQ(Reload().Find("Test3D", "RuntimeError"), nullptr);
}

// Text is not converted: "12" stored as a string is no integer 12 and no boolean. Wrong type and
// missing value both return false and leave n at 99 and flag at true.
TEST_F(RegistrySettings, ReadsCheckTypeAndSize)
{
    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    ASSERT_TRUE(app.RegistryWriteString("Text", "12"));
    ASSERT_TRUE(app.RegistryWriteInteger("Number", -5));
    int32_t n = 99;
    bool flag = true;
    EXPECT_FALSE(app.RegistryReadInteger("Text", &n));
    EXPECT_FALSE(app.RegistryReadBoolean("Text", &flag));
    EXPECT_FALSE(app.RegistryReadInteger("Missing", &n));
    EXPECT_EQ(n, 99);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(app.RegistryReadInteger("Number", &n));
    EXPECT_EQ(n, -5);

    // A buffer too small gets the size needed and no data.
    uint8_t buffer[1] = {0xAA};
    uint32_t type = 0;
    // Goes in as the buffer's capacity and comes out as the size needed, here 1 and then 2 for
    // "12".
    uint32_t length = 1;
    EXPECT_FALSE(app.RegistryRead("Text", &type, buffer, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[0], 0xAA);
}

TEST_F(RegistrySettings, AFailedWriteReportsFailureAndIsNotKept)
{
    TestApp app(mFakes);
    app.mRegistryKey = "Blocked\\Product";
    // A plain file where the key's folder should be.
    std::ofstream(mHome.Folder() / "Blocked") << "x";
    // The key's file would lie below "Blocked", and no folder can be made where a plain file
    // stands, so the write has to report the failure. The read after it shows that the value does
    // not linger in memory.
    EXPECT_FALSE(app.RegistryWriteInteger("MusicVolume", 85));
    int32_t n = 0;
    EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", &n));
}

TEST_F(RegistrySettings, LoadAppliesStoredValues)
{
    // CustomCursors is stored as 2 to show that a number other than 1 also counts as true. The
    // binary volume would give 0.10 if its type were ignored; 0.85 is the default. ScreenMode 0 is
    // what a windowed run saves, yet loading it must leave mWindowed false.
    const struct
    {
        const char* what;
        std::string name;
        Platform::SettingValue value;
        std::function<void(TestApp&)> check;
    } cases[] = {
        {"volume 85", "MusicVolume", Dword(85), [](TestApp& a) { EXPECT_DOUBLE_EQ(a.mMusicVolume, 0.85); }},
        {"sfx 0", "SfxVolume", Dword(0), [](TestApp& a) { EXPECT_DOUBLE_EQ(a.mSfxVolume, 0.0); }},
        {"muted", "Muted", Dword(1), [](TestApp& a) { EXPECT_EQ(a.mMuteCount, 1); }},
        {"x", "PreferredX", Dword(-40), [](TestApp& a) { EXPECT_EQ(a.mPreferredX, -40); }},
        {"y", "PreferredY", Dword(300), [](TestApp& a) { EXPECT_EQ(a.mPreferredY, 300); }},
        {"cursors", "CustomCursors", Dword(2), [](TestApp& a) { EXPECT_TRUE(a.mCustomCursorsEnabled); }},
        {"vsync", "WaitForVSync", Dword(1), [](TestApp& a) { EXPECT_TRUE(a.mWaitForVSync); }},
        {"unclean", "InProgress", Dword(1), [](TestApp& a) { EXPECT_FALSE(a.mPreviousRunEndedCleanly); }},
        {"vsync as text is ignored",
         "WaitForVSync",
         {Platform::kSettingString, {'1'}},
         [](TestApp& a) { EXPECT_FALSE(a.mWaitForVSync); }},
        {"volume as binary is ignored",
         "MusicVolume",
         {Platform::kSettingBinary, {10, 0, 0, 0}},
         [](TestApp& a) { EXPECT_DOUBLE_EQ(a.mMusicVolume, 0.85); }},
        {"screen mode is not loaded", "ScreenMode", Dword(0), [](TestApp& a) { EXPECT_FALSE(a.mWindowed); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's value as well as the InProgress mark its LoadSettings wrote.
        fs::remove_all(SettingsPath().parent_path());
        Store(c.name, c.value);
        TestApp app(mFakes);
        app.mRegistryKey = kKey;
        app.LoadSettings();
        c.check(app);
    }
}

TEST_F(RegistrySettings, SaveWritesTheTable)
{
    // Volumes are saved as whole percents, cut off rather than rounded: 0.856 gives 85. But 29 /
    // 100.0 * 100 comes out just below 29 in floating point, and plain truncation would save 28,
    // so such values must survive; 57 is the same. Muted is 1 only if some mute is not automatic:
    // 2 mutes with 1 automatic give 1, 2 with 2 give 0.
    const struct
    {
        const char* what;
        double music;
        int32_t muteCount;
        int32_t automaticMutes;
        bool windowed;
        int32_t savedMusic;
        int32_t savedMuted;
        int32_t savedScreenMode;
    } cases[] = {
        {"truncated volume", 0.856, 0, 0, false, 85, 0, 1},
        {"loaded 29 stays 29", 29 / 100.0, 0, 0, true, 29, 0, 0},
        {"loaded 57 stays 57", 57 / 100.0, 0, 0, true, 57, 0, 0},
        {"one user and one automatic mute", 0.5, 2, 1, false, 50, 1, 1},
        {"automatic mutes only", 0.5, 2, 2, false, 50, 0, 1},
    };
    // The file is kept between cases; each save has to overwrite the values of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app(mFakes);
        app.mRegistryKey = kKey;
        app.mMusicVolume = c.music;
        app.mMuteCount = c.muteCount;
        app.mAutomaticMuteCount = c.automaticMutes;
        app.mWindowed = c.windowed;
        app.SaveSettings();
        Platform::SettingsFile file = Reload();
        EXPECT_EQ(DwordOf(file, "", "MusicVolume"), c.savedMusic);
        EXPECT_EQ(DwordOf(file, "", "Muted"), c.savedMuted);
        EXPECT_EQ(DwordOf(file, "", "ScreenMode"), c.savedScreenMode);
        EXPECT_EQ(DwordOf(file, "", "InProgress"), 0);
    }
}

TEST_F(RegistrySettings, RoundTripKeepsEveryValue)
{
    {
        // The inner block destroys the first app before the second is made, so values can pass
        // between them only through the file. 0.29 and 0.58 are volumes that plain truncation
        // would lower by one percent.
        TestApp app(mFakes);
        app.mRegistryKey = kKey;
        app.mMusicVolume = 0.29;
        app.mSfxVolume = 0.58;
        app.mMuteCount = 1;
        app.mPreferredX = 12;
        app.mPreferredY = -1;
        app.mCustomCursorsEnabled = true;
        app.mWaitForVSync = true;
        app.SaveSettings();
    }
    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    app.LoadSettings();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.29);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.58);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.mPreferredX, 12);
    EXPECT_EQ(app.mPreferredY, -1);
    EXPECT_TRUE(app.mCustomCursorsEnabled);
    EXPECT_TRUE(app.mWaitForVSync);
    // True because SaveSettings stored InProgress as 0; a 1 left there would make it false.
    EXPECT_TRUE(app.mPreviousRunEndedCleanly);
}

// The frame a run saw around its window is kept beside the window's place, for the next start to
// place its first window with. A file without it (an earlier version's) is read as before; a
// damaged one is told in one WARNING line, and the window is placed without a frame.
TEST_F(RegistrySettings, TheWindowFrameIsKeptBesideThePlace)
{
    const std::vector<std::pair<std::string, Platform::SettingValue>> sound = {
        {"Left", Dword(2)}, {"Top", Dword(21)}, {"Right", Dword(2)}, {"Bottom", Dword(2)}};
    // Nine bytes do not fit a four-byte number. RegistryRead returns false for a buffer that is
    // too small, so a plain failure does not tell an overlong value from an absent one.
    const Platform::SettingValue longText{Platform::kSettingString,
                                          {'1', '2', '3', '4', '5', '6', '7', '8', '9'}};
    // Copies the sound frame and replaces one side, or drops it when value is nullopt. The name
    // must be one of the four sides: otherwise find_if returns end(), which erase must not be
    // given.
    auto with = [&](const std::string& name, std::optional<Platform::SettingValue> value) {
        auto frame = sound;
        frame.erase(
            std::find_if(frame.begin(), frame.end(), [&](const auto& side) { return side.first == name; }));
        if (value)
            frame.emplace_back(name, *value);
        return frame;
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, Platform::SettingValue>> frame;
        bool kept;
    } cases[] = {
        {"none kept", {}, false},
        {"all four sides", sound, true},
        {"a side missing", with("Right", std::nullopt), false},
        {"a side negative", with("Left", Dword(-2)), false},
        {"a side beyond any frame", with("Top", Dword(100000)), false},
        {"a side as text", with("Bottom", {{Platform::kSettingString, {'2'}}}), false},
        // Values of any length stand in the file: a longer one is damaged, not missing.
        {"a side as text longer than four bytes", with("Left", longText), false},
        {"the one side kept, text longer than four bytes", {{"Left", longText}}, false},
        {"every side longer than four bytes",
         {{"Left", longText}, {"Top", longText}, {"Right", longText}, {"Bottom", longText}},
         false},
        {"the one side kept, a number of five bytes",
         {{"Top", {Platform::kSettingInteger, {21, 0, 0, 0, 0}}}},
         false},
        {"a side as a number of three bytes", with("Right", {{Platform::kSettingInteger, {2, 0, 0}}}), false},
        {"a side as four bytes of no number", with("Bottom", {{Platform::kSettingBinary, {2, 0, 0, 0}}}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(SettingsPath().parent_path());
        Store("PreferredX", Dword(200));
        Store("PreferredY", Dword(724));
        for (const auto& [name, value] : c.frame)
            Store(name, value, "WindowFrame");
        TestApp app(mFakes);
        app.mRegistryKey = kKey;
        // Capturing covers the load alone, so output from storing the case or building the app is
        // not compared.
        testing::internal::CaptureStderr();
        app.LoadSettings();
        const std::string err = testing::internal::GetCapturedStderr();
        // The place is checked in every case, since a damaged frame must not cost the window its
        // stored position.
        EXPECT_EQ(app.mPreferredX, 200);
        EXPECT_EQ(app.mPreferredY, 724);
        EXPECT_EQ(app.mFrameMarginsKnown, c.kept);
        if (c.kept) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(app.mFrameMargins.left, 2);
            EXPECT_EQ(app.mFrameMargins.top, 21);
            EXPECT_EQ(app.mFrameMargins.right, 2);
            EXPECT_EQ(app.mFrameMargins.bottom, 2);
        } else {
            // No side at all is a normal file and stays silent; some sides without the others is
            // damage.
            EXPECT_EQ(err, c.frame.empty() ? ""
                                           : "WARNING: the window frame kept in the settings is damaged; the "
                                             "window is placed without it\n");
            // Catches a frame taken over in part: with Right missing, the other sides would add up
            // to 25.
            EXPECT_EQ(app.mFrameMargins.left + app.mFrameMargins.top + app.mFrameMargins.right +
                          app.mFrameMargins.bottom,
                      0);
        }
        // Saved as it was loaded; a damaged frame is dropped, every side of it (saved as a
        // full-screen run saves, which saw no frame of its own).
        app.SaveSettings();
        const Platform::SettingsFile saved = Reload();
        if (c.kept) {
            EXPECT_EQ(DwordOf(saved, "WindowFrame", "Left"), 2);
            EXPECT_EQ(DwordOf(saved, "WindowFrame", "Top"), 21);
            EXPECT_EQ(DwordOf(saved, "WindowFrame", "Right"), 2);
            EXPECT_EQ(DwordOf(saved, "WindowFrame", "Bottom"), 2);
        } else {
            // The sound sides of a damaged frame must go too, or the next start would find an
            // incomplete frame and warn again.
            for (const char* side : {"Left", "Top", "Right", "Bottom"})
                EXPECT_EQ(saved.Find("WindowFrame", side), nullptr) << side;
        }
    }
}

// Loading writes InProgress as 1 straight away, so a run that never reaches SaveSettings leaves it
// for the next start to see. A screen saver run leaves no mark.
TEST_F(RegistrySettings, LoadMarksTheRunInProgressExceptAsScreenSaver)
{
    for (bool screenSaver : {false, true}) {
        SCOPED_TRACE(screenSaver);
        // Needed because the first pass writes the mark, which the screen saver pass would then
        // find.
        fs::remove_all(SettingsPath().parent_path());
        TestApp app(mFakes);
        app.mRegistryKey = kKey;
        app.mScreenSaverMode = screenSaver;
        app.LoadSettings();
        const Platform::SettingValue* value = Reload().Find("", "InProgress");
        if (screenSaver) {
            EXPECT_EQ(value, nullptr);
        } else {
            EXPECT_EQ(DwordOf(Reload(), "", "InProgress"), 1);
        }
    }
}

TEST_F(RegistrySettings, StringTableEntryOverridesTheKey)
{
    // Written by hand because Store works only on kKey.
    Platform::SettingsFile other(SettingsPath("Other\\Key").string());
    other.Set("", "MusicVolume", Dword(40));
    ASSERT_TRUE(other.Save());

    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    // Has to be set before LoadSettings, which looks up the entry, replaces mRegistryKey and then
    // reads under the new key.
    app.SetString("RegistryKey", u"Other\\Key");
    app.LoadSettings();
    EXPECT_EQ(app.mRegistryKey, "Other\\Key");
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.40);
    // The in-progress mark must go to the new key as well, so no file appears under the old one.
    EXPECT_FALSE(fs::exists(SettingsPath()));
}

TEST_F(RegistrySettings, DamagedFileGivesDefaults)
{
    // An ofstream does not create missing folders.
    fs::create_directories(SettingsPath().parent_path());
    std::ofstream(SettingsPath()) << "# Kesto settings 1\nMusicVolume=dword:10\n";
    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    testing::internal::CaptureStderr();
    app.LoadSettings();
    std::string err = testing::internal::GetCapturedStderr();
    // rfind from position 0 gives 0 only if the text starts with the prefix; the wording after it
    // is left open.
    EXPECT_EQ(err.rfind("WARNING: ", 0), 0u) << err;
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
    // The fresh file holds only what this run wrote.
    EXPECT_EQ(DwordOf(Reload(), "", "InProgress"), 1);
    EXPECT_EQ(Reload().Find("", "MusicVolume"), nullptr);
}

} // namespace
