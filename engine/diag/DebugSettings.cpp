#include "engine/diag/DebugSettings.h"

#include <cstdlib>
#include <cstring>

DebugSettings::DebugSettings() : mEnabled(IsDeveloperSwitch(std::getenv("ZAVETTE_DEV")))
{}

bool DebugSettings::IsDeveloperSwitch(const char* value)
{
    return value != nullptr && std::strcmp(value, "1") == 0;
}

DebugSettings& DebugSettings::Instance()
{
    static DebugSettings settings;
    return settings;
}

// The settings file and the developer commands are not built yet: these return at once.

void DebugSettings::LoadUserSettings()
{}

void DebugSettings::Update()
{}

void DebugSettings::OnKeyUp(int /*virtualKey*/)
{}
