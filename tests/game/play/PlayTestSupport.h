#pragma once
// Small helpers the play tests share.
#include "engine/diag/DebugSettings.h"
#include "tests/game/play/harness/PlayHarness.h"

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

} // namespace PlayTest
