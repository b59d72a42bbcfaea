#pragma once

#include <string>

// Makes the running program's folder the working folder, so data files are found beside it.
// False when the folder is unknown or cannot be entered.
bool SetWorkingFolderToProgram();

// Orders the two halves of a four-digit code AABB whose second half is not "00": ascending puts
// the smaller number first, descending the larger. Any other text is returned unchanged.
std::string SortCodePair(const std::string& code, bool ascending);
