#pragma once
// Small helpers the play tests share.
#include "engine/diag/DebugSettings.h"
#include "engine/pak/PakInterface.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>

namespace PlayTest {

// Sets developer values for one case and puts the old ones back.
class DeveloperValues
{
public:
    DeveloperValues() : mSaved(DebugSettings::Instance().GetValues()) {}
    ~DeveloperValues() { DebugSettings::Instance().GetValues() = mSaved; }
    DeveloperValues(const DeveloperValues&) = delete;
    DeveloperValues& operator=(const DeveloperValues&) = delete;
    DebugSettings::Values* operator->() { return &DebugSettings::Instance().GetValues(); }

private:
    DebugSettings::Values mSaved;
};

// A harness whose working folder holds the fixture levels of the play tests.
inline PlayOptions WithFixtureLevels()
{
    PlayOptions options;
    options.fixtures = {"play/levels"};
    return options;
}

// The built archive's text of a document (the play tests that change a document start from it).
inline std::string BuiltDocument(const std::string& name)
{
    PakInterface pak;
    EXPECT_TRUE(pak.AddPakFile(std::string(PLAY_ARCHIVES_DIR) + "/data.pak"));
    PakFile* file = pak.OpenFile(name, "rb");
    EXPECT_NE(file, nullptr) << name;
    std::string text;
    char buffer[4096];
    for (size_t got; file && (got = pak.Read(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    if (file)
        pak.CloseFile(file);
    return text;
}

// The path of the upgrade shop's button on the offer tray of that index (from 0).
inline std::string ShopTrayButton(int index)
{
    return "upgrade_dialog/upgrade_tray" + std::to_string(index + 1) + "/button";
}

} // namespace PlayTest
