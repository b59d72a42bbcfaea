#pragma once

// The developer settings file "usersettings.xml", read from the plain file system (the program's
// folder is the working folder) before the archives are mounted, so that its IgnorePaks can still
// keep them unmounted. Hand OpenUserSettingsFile to DebugSettings::LoadUserSettings, which calls it
// only in developer mode.

#include "engine/diag/DebugSettings.h"

#include <string>

// The attributes of the file's "usersettings" root element; an empty reader when the file is
// missing (nothing reported), malformed (one "WARNING: " line) or has another root.
DebugSettings::SettingsAttribute OpenUserSettingsFile(const std::string& path = "usersettings.xml");
