#include "engine/diag/DebugSettings.h"

DebugSettings& DebugSettings::Instance()
{
    static DebugSettings settings;
    return settings;
}

// Developer mode is off and nothing switches it on, so the settings file is never read and the
// developer commands never run: these return at once.

void DebugSettings::LoadUserSettings()
{}

void DebugSettings::Update()
{}

void DebugSettings::OnKeyUp(int /*virtualKey*/)
{}
