/*
 * Swaps the floor log's sink for one that appends to a vector and restores the previous sink on
 * destruction; the sink captures this object's address, so copying is deleted.
 */
#pragma once

#include "game/floor/FloorLog.h"

#include <string>
#include <vector>

// Collects the floor's log lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        mPrevious = SetFloorLogSink([this](const std::string& line) { mLines.push_back(line); });
    }
    ~LogCapture() { SetFloorLogSink(mPrevious); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return mLines; }
    void Reset() { mLines.clear(); }

private:
    FloorLogSink mPrevious;
    std::vector<std::string> mLines;
};
