#pragma once

// The per-user folders of the XDG base directory rules. Results are engine text (Latin-1,
// '/' separators, no trailing separator unless stated); "" when the folder cannot be found or
// its name cannot be written in Latin-1. A variable that holds a relative path is ignored, as
// the rules say; the home folder is $HOME when that is an absolute path, else the user
// database's, so the settings, the player's files and their locks all find the same folders
// whichever of these variables a copy was started with.

#include <string>

namespace Kesto::Platform {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::string XdgDataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string XdgConfigHome();
// The same folder as native text (UTF-8), whatever characters its name holds; "" when there is
// none.
std::string NativeXdgConfigHome();
// $XDG_RUNTIME_DIR when it is an absolute path, else "" (the caller picks its own fallback).
std::string XdgRuntimeDir();
// XdgDataHome()/<company>/<product>/ (with the trailing '/'); "" when there is no data home.
std::string XdgAppDataFolder(const std::string& company, const std::string& product);

} // namespace Kesto::Platform
