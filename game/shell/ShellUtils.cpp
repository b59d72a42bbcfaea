/*
 * Two helpers: one enters the program's folder, the other reorders a four-digit code.
 */
#include "game/shell/ShellUtils.h"

#include "platform/ProgramPath.h"

bool SetWorkingFolderToProgram()
{
    const std::string folder = Kesto::Platform::ProgramFolder();
    return !folder.empty() && Kesto::Platform::SetWorkingDirectory(folder);
}

std::string SortCodePair(const std::string& code, bool ascending)
{
    if (code.size() != 4) {
        return code;
    }
    for (char c : code) {
        if (c < '0' || c > '9') {
            return code;
        }
    }
    if (code[2] == '0' && code[3] == '0') {
        return code;
    }
    const int first = (code[0] - '0') * 10 + (code[1] - '0');
    const int second = (code[2] - '0') * 10 + (code[3] - '0');
    // Ascending turns "1205" into "0512" because 12 >= 5. Equal halves may be swapped too, which
    // gives the same text.
    const bool swap = ascending ? first >= second : first < second;
    return swap ? code.substr(2, 2) + code.substr(0, 2) : code;
}
