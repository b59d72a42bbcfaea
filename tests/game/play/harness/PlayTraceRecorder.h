#pragma once
// The event trace of a headless play session: one line per game event, "<update> <subject>
// <event>". It collects the game's play trace, the sounds the recording sound library was asked
// to play, and every "WARNING: " or "ERROR: " line of the developer log and the debugger output,
// in the order they happened. Lines may arrive from the loading threads; they are serialised.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class RecordingSoundLibrary;

namespace PlayTest {

class PlayTraceRecorder
{
public:
    // Installs the sinks (the previous ones come back on Detach or destruction).
    PlayTraceRecorder();
    ~PlayTraceRecorder();
    PlayTraceRecorder(const PlayTraceRecorder&) = delete;
    PlayTraceRecorder& operator=(const PlayTraceRecorder&) = delete;

    // Sounds are read from this library's call record (null stops reading). Calls already
    // recorded are skipped.
    void WatchSounds(const RecordingSoundLibrary* library);
    // The number the following lines carry.
    void SetUpdate(int update) { mUpdate.store(update); }
    int GetUpdate() const { return mUpdate.load(); }

    // Appends a line (the sounds played before it come first).
    void Add(std::string_view subject, std::string_view event);
    // Every line so far.
    std::vector<std::string> Lines();
    // The lines from number `first` (0-based) on.
    std::vector<std::string> LinesFrom(size_t first);
    // Only the lines whose subject is one of these.
    std::vector<std::string> LinesOf(const std::vector<std::string>& subjects);
    void Clear();
    // Removes the sinks and stops reading sounds; later events are not recorded.
    void Detach();

    // A log or debugger-output text as trace lines: each of its lines that begins with
    // "WARNING: " or "ERROR: ", without the line end.
    static std::vector<std::string> WarningLines(std::string_view text);

private:
    void AddLocked(std::string_view subject, std::string_view event);
    void ReadSoundsLocked();

    std::mutex mMutex;
    std::atomic<int> mUpdate{0};
    std::vector<std::string> mLines;
    const RecordingSoundLibrary* mSound = nullptr;
    size_t mSoundCallsRead = 0;
    // Sample number -> the path it was loaded from.
    std::map<int, std::string> mSamples;
    bool mAttached = false;
    std::function<void(std::string_view, std::string_view)> mPreviousTrace;
    std::function<void(const std::string&)> mPreviousDebugOutput;
};

} // namespace PlayTest
