#include "tests/game/play/harness/PlayTraceRecorder.h"

#include "game/shell/GameLog.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "platform/DebugOutput.h"

#include <cstdlib>

namespace PlayTest {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "load <path>[ group=<g>] -> <id>": the path and the sample number.
bool ParseLoad(const std::string& call, std::string* path, int* id)
{
    if (!StartsWith(call, "load "))
        return false;
    const size_t arrow = call.rfind(" -> ");
    if (arrow == std::string::npos)
        return false;
    std::string name = call.substr(5, arrow - 5);
    const size_t group = name.rfind(" group=");
    if (group != std::string::npos)
        name.resize(group);
    *path = name;
    *id = std::atoi(call.c_str() + arrow + 4);
    return true;
}

// The value of "key=" in a call line, or -1.
int Field(const std::string& call, const char* key)
{
    const size_t at = call.find(std::string(" ") + key + "=");
    if (at == std::string::npos)
        return -1;
    return std::atoi(call.c_str() + at + 2 + std::char_traits<char>::length(key));
}

} // namespace

PlayTraceRecorder::PlayTraceRecorder()
{
    mPreviousTrace = SetPlayTraceSink([this](std::string_view subject, std::string_view event) {
        std::lock_guard lock(mMutex);
        AddLocked(subject, event);
    });
    SetLogCapture([this](const std::string& line) {
        std::lock_guard lock(mMutex);
        for (const std::string& warning : WarningLines(line))
            AddLocked("log", warning);
    });
    mPreviousDebugOutput = Kesto::Platform::SetDebugOutputSink([this](const std::string& text) {
        std::lock_guard lock(mMutex);
        for (const std::string& warning : WarningLines(text))
            AddLocked("debug", warning);
    });
    mAttached = true;
}

PlayTraceRecorder::~PlayTraceRecorder()
{
    Detach();
}

void PlayTraceRecorder::Detach()
{
    if (!mAttached)
        return;
    mAttached = false;
    SetPlayTraceSink(std::move(mPreviousTrace));
    SetLogCapture({});
    Kesto::Platform::SetDebugOutputSink(std::move(mPreviousDebugOutput));
    std::lock_guard lock(mMutex);
    ReadSoundsLocked();
    mSound = nullptr;
}

void PlayTraceRecorder::WatchSounds(const RecordingSoundLibrary* library)
{
    std::lock_guard lock(mMutex);
    mSound = library;
    mSoundCallsRead = 0;
    if (library == nullptr)
        return;
    // Plays before now are not part of the trace, but the samples loaded before now are known.
    const std::vector<std::string> calls = library->Calls();
    for (const std::string& call : calls) {
        std::string path;
        int id = 0;
        if (ParseLoad(call, &path, &id) && id != 0)
            mSamples[id] = path;
    }
    mSoundCallsRead = calls.size();
}

void PlayTraceRecorder::Add(std::string_view subject, std::string_view event)
{
    std::lock_guard lock(mMutex);
    AddLocked(subject, event);
}

void PlayTraceRecorder::AddLocked(std::string_view subject, std::string_view event)
{
    ReadSoundsLocked();
    std::string line = std::to_string(mUpdate.load());
    line += ' ';
    line += subject;
    line += ' ';
    line += event;
    mLines.push_back(std::move(line));
}

void PlayTraceRecorder::ReadSoundsLocked()
{
    if (mSound == nullptr)
        return;
    const std::vector<std::string> calls = mSound->Calls();
    // The library's record was cleared by someone else: start over from its beginning.
    if (calls.size() < mSoundCallsRead)
        mSoundCallsRead = 0;
    for (size_t i = mSoundCallsRead; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        std::string path;
        int id = 0;
        if (ParseLoad(call, &path, &id)) {
            if (id != 0)
                mSamples[id] = path;
            continue;
        }
        if (!StartsWith(call, "play "))
            continue;
        const int sample = Field(call, "sample");
        const auto found = mSamples.find(sample);
        std::string event =
            "play " + (found != mSamples.end() ? found->second : "sample " + std::to_string(sample));
        if (Field(call, "loop") == 1)
            event += " loop";
        std::string line = std::to_string(mUpdate.load()) + " sound " + event;
        mLines.push_back(std::move(line));
    }
    mSoundCallsRead = calls.size();
}

std::vector<std::string> PlayTraceRecorder::Lines()
{
    std::lock_guard lock(mMutex);
    ReadSoundsLocked();
    return mLines;
}

std::vector<std::string> PlayTraceRecorder::LinesFrom(size_t first)
{
    std::lock_guard lock(mMutex);
    ReadSoundsLocked();
    if (first >= mLines.size())
        return {};
    return std::vector<std::string>(mLines.begin() + std::ptrdiff_t(first), mLines.end());
}

std::vector<std::string> PlayTraceRecorder::LinesOf(const std::vector<std::string>& subjects)
{
    std::vector<std::string> kept;
    for (const std::string& line : Lines()) {
        const size_t first = line.find(' ');
        const size_t second = line.find(' ', first + 1);
        const std::string subject = line.substr(first + 1, second - first - 1);
        for (const std::string& wanted : subjects) {
            if (subject == wanted) {
                kept.push_back(line);
                break;
            }
        }
    }
    return kept;
}

void PlayTraceRecorder::Clear()
{
    std::lock_guard lock(mMutex);
    ReadSoundsLocked();
    mLines.clear();
}

std::vector<std::string> PlayTraceRecorder::WarningLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (StartsWith(line, "WARNING: ") || StartsWith(line, "ERROR: "))
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace PlayTest
