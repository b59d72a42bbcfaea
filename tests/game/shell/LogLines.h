#pragma once
// Collects the developer-log lines while it lives; tests of every layer above the shell read
// what a loader or a screen logged through it.
#include "game/shell/GameLog.h"

#include <string>
#include <vector>

namespace ShellTest {

class LogLines
{
public:
    LogLines()
    {
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogLines() { SetLogCapture({}); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // The number of lines that start with the prefix.
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.compare(0, prefix.size(), prefix) == 0;
        return count;
    }
    // Whether a line reads exactly so.
    bool Has(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

} // namespace ShellTest
