#pragma once
// Where the program file lies, and the working directory.
#include <string>

namespace Kesto::Platform {

// The full path of the running program (/proc/self/exe), of any length; "" when unknown.
std::string ProgramPath();
// The folder part of ProgramPath, with its trailing '/'; "" when unknown.
std::string ProgramFolder();
// chdir; false when the folder cannot be entered.
bool SetWorkingDirectory(const std::string& folder);
std::string GetWorkingDirectory();

} // namespace Kesto::Platform
