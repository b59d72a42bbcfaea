/*
 * Lets board tests check which hooks the base class called and in what order, as a list of short
 * strings. A test starts a level with Start, acts on the board and then compares Take with the
 * expected calls; Captured does the same for log lines and trace events. Loading runs on its own
 * thread, so both recorders guard their lists with a mutex.
 */
#pragma once
// A board whose hooks record what the base asked of them, and a capture of the log lines and
// the board's trace events, for the board tests that run without an application.
#include "game/board/KtBoard_Game.h"
#include "game/floor/KtPickItem.h"
#include "game/shell/GameLog.h"
#include "game/shell/PlayTrace.h"
#include "tests/game/board/DataFolder.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace BoardTest {

class RecordingBoard : public KtBoard_Game
{
public:
    // The join has to happen here and not in the base: after this destructor the overrides and the
    // mutex are gone, and a thread still loading could call into them. ClearLevel comes second so
    // that it does not clear a level that is still being loaded.
    ~RecordingBoard() override
    {
        JoinLoadingThread();
        ClearLevel();
    }

    void OnLevelStart() override { Record("start"); }
    void OnLevelOver() override { Record("over"); }
    void OnLevelLoadFailed(const std::string& error) override { Record("failed " + error); }
    void OnLevelFinished() override { Record("finished"); }
    void OnStopPlaying() override { Record("stop"); }
    void LoadLevelData(XmlNode sceneRoot, XmlNode level) override
    {
        // Gives "data scene level" when both nodes exist and "data - -" when neither does. The
        // call is recorded before the throw, so a failed load still shows it.
        Record(std::string("data ") + (sceneRoot ? "scene" : "-") + (level ? " level" : " -"));
        if (throwInLoad)
            throw std::runtime_error("broken level data");
    }
    void UnloadLevelData() override { Record("unload"); }
    void OnItemClicked(KtPickItem* item) override { Record("clicked " + item->GetName()); }
    void OnCancelClicks() override { Record("cancel"); }
    // Counted apart from the other calls, so it never appears in Take's lists.
    void UpdateLevelRules() override { ++rules; }
    void LoadConfig(XmlNode) override { Record("config"); }
    void UnloadConfig() override { Record("unconfig"); }
    void OnMoneyChanged() override { Record("money " + std::to_string(GetMoneyValue())); }
    void OnStageAdvanced() override { Record("stage " + std::to_string(GetStageCounter())); }
    // Refuses every client and leaves no record.
    bool SpawnClient(ClientEvent&) override { return false; }
    void OnPause() override { Record("pause"); }
    void OnResume() override { Record("resume"); }

    // Loads the level and starts it as the application's next step would.
    void Start(int level, bool survival)
    {
        // Joining before PollLoading makes the loading finished by the time it is polled, so the
        // outcome does not depend on timing.
        StartLevel(level, survival);
        JoinLoadingThread();
        PollLoading();
    }

    // The calls recorded since the last Take, and forgets them.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> taken;
        taken.swap(mCalls);
        return taken;
    }
    int Count(const std::string& call)
    {
        std::lock_guard lock(mMutex);
        // The whole string must match: "money" does not count "money 50". Calls already removed by
        // Take are not seen.
        return int(std::count(mCalls.begin(), mCalls.end(), call));
    }

    using KtBoard_Game::ClearLevel;

    bool throwInLoad = false;
    int rules = 0;

private:
    void Record(const std::string& call)
    {
        std::lock_guard lock(mMutex);
        mCalls.push_back(call);
    }

    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

// Log lines and board trace events while it exists.
class Captured
{
public:
    // Both callbacks capture this, so the object must stay in place. Use one at a time, because
    // the destructor sets them to null and does not restore earlier ones.
    Captured()
    {
        SetLogCapture([this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        });
        SetPlayTraceSink([this](std::string_view subject, std::string_view event) {
            std::lock_guard lock(mutex);
            // Events of other subjects are dropped. The view is copied into a string because it
            // may not outlive the call.
            if (subject == "board")
                trace.emplace_back(event);
        });
    }
    ~Captured()
    {
        SetLogCapture(nullptr);
        SetPlayTraceSink(nullptr);
    }
    std::vector<std::string> Errors()
    {
        // Reads without clearing, unlike TakeTrace, so a second call returns the same errors
        // again.
        std::lock_guard lock(mutex);
        std::vector<std::string> errors;
        for (const std::string& line : log)
            if (line.rfind("ERROR: ", 0) == 0)
                errors.push_back(line);
        return errors;
    }
    std::vector<std::string> TakeTrace()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> taken;
        taken.swap(trace);
        return taken;
    }

    std::mutex mutex;
    std::vector<std::string> log;
    std::vector<std::string> trace;
};

} // namespace BoardTest
