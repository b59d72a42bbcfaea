// The demo recorder and player on the application base: a session recorded through the input
// dispatch and the outside queries plays back to the same widget events and the same answers,
// whatever the outside world says during playback.
#include "TestApp.h"
#include "engine/diag/DemoFile.h"
#include "engine/diag/HTTPTransfer.h"
#include "engine/widgets/WidgetManager.h"
#include "tests/engine/widgets/WidgetTestSupport.h"
#include "tests/platform/net/LoopbackServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace KestoTest;
using namespace Kesto::Platform;
using Kesto::WidgetTesting::EventLog;
using Kesto::WidgetTesting::LoggingWidget;

using KestoTest::kKey;

// A test application with a fixed registry key and product version. The version matters: the first
// test hands the same "1.0" to DemoFile::Read when it opens the recording, so change both
// together.
class DemoApp : public TestApp
{
public:
    explicit DemoApp(FakeServices& fakes) : TestApp(fakes)
    {
        mRegistryKey = kKey;
        mProductVersion = "1.0";
    }
    // The recorder's options are read in developer mode only.
    bool IsDeveloperMode() const override { return developerMode; }
    // On by default so that Init takes the recorder's options.
    // RecorderOptionsAreReadOnlyInDeveloperMode clears it before Init, the call that reads
    // mCommandLine.
    bool developerMode = true;
};

// One message through the dispatcher, as the main loop hands it on.
void Dispatch(KestoAppBase& app, uint32_t message, uint32_t wParam, int32_t lParam)
{
    // The window handle is null. For mouse messages lParam carries the packed position; the key
    // messages in these tests pass 0.
    app.DispatchDeferredMessage({nullptr, message, wParam, lParam});
}

// Gives each test its own folder under a temporary home, a path for the recording and one known
// file. Recording and playback run as two separate applications that share nothing but what lies
// in that folder.
class DemoRecorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = mHome.Folder() / "demo";
        std::filesystem::create_directories(mFolder);
        mPath = (mFolder / "session.dmo").string();
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement. It holds exactly three bytes without a line end, which the limits in the read
        // tests count on.
        std::ofstream(mFolder / "present.txt") << "abc";
    }

    // A widget covering the screen with the keyboard focus, logging what reaches it.
    void AddWidget(KestoAppBase& app, LoggingWidget& widget)
    {
        // The size must cover every position the tests send; the furthest is (1023, 767), the last
        // pixel inside 1024 by 768.
        widget.mWidth = 1024;
        widget.mHeight = 768;
        widget.mWantsFocus = true;
        auto* manager = dynamic_cast<WidgetManager*>(app.GetWidgetManager());
        // The manager is given the address of a widget on the caller's stack. Callers declare the
        // widget after the application, so it dies first and has to be taken out with
        // RemoveAllChildren before the scope ends.
        manager->AddChild(&widget);
        manager->SetFocus(&widget);
    }

    // The queries a game makes while it updates, with their answers logged.
    void AskAtUpdates(KestoAppBase& app, LoggingWidget& widget, EventLog& log)
    {
        // The callback keeps references to the application and the log, so callers reset mOnUpdate
        // before either goes away. Both runs install the same callback: the questions come in the
        // same order at the same updates, and only the source of the answers differs.
        widget.mOnUpdate = [&app, &log, this](LoggingWidget*) {
            const int update = app.mUpdateCount;
            // The write comes one update ahead of the read, so the recorded read finds 7. A
            // playback starts with a new set of fake services where nothing wrote this value
            // beforehand.
            if (update == 3)
                log.push_back("write " + std::to_string(app.RegistryWriteInteger("Level", 7)));
            if (update == 4) {
                // Starts at zero so that a read that finds nothing logs a fixed value and the two
                // logs stay comparable.
                int32_t value = 0;
                const bool found = app.RegistryReadInteger("Level", &value);
                log.push_back("read " + std::to_string(found) + " " + std::to_string(value));
                log.push_back("exists " + std::to_string(app.FileExists((mFolder / "present.txt").string())));
                // The program's own test beside the archives, in another spelling.
                log.push_back("plain " +
                              std::to_string(app.PlainFileExists((mFolder / "PRESENT.TXT").string())));
                // Shared by both reads below. The second must replace the contents: with a limit
                // of 2, "abc" has to become "ab" and not keep its old third byte.
                std::vector<uint8_t> bytes;
                const bool read = app.ReadFileToBuffer((mFolder / "present.txt").string(), bytes);
                log.push_back("file " + std::to_string(read) + " " + std::string(bytes.begin(), bytes.end()));
                // A plain file's first bytes, in another spelling.
                const bool plainRead =
                    app.ReadPlainFileToBuffer((mFolder / "Present.txt").string(), bytes, 2);
                log.push_back("plain file " + std::to_string(plainRead) + " " +
                              std::string(bytes.begin(), bytes.end()));
                // The recording run has "copied" on its clipboard and the playback run "something
                // else", so an answer taken from the live clipboard would make the logs differ.
                log.push_back("clipboard " + app.GetClipboardText());
            }
        };
    }

    // Declared first because SetUp derives the folder, and from it the path, from this home.
    TempConfigHome mHome;
    std::filesystem::path mFolder;
    std::string mPath;
};

// Records a session, changes everything the session had asked about, plays the file back and
// compares the two logs entry by entry. The logs hold widget events and query answers together, so
// a right answer at the wrong place among the events fails as well.
TEST_F(DemoRecorder, RecordedSessionPlaysBackToTheSameEventsAndAnswers)
{
    EventLog recorded;
    int32_t recordedUpdates = 0;
    {
        // The recording application lives in its own block. The demo file is looked for only after
        // the block, once the application has been destroyed.
        FakeServices fakes;
        fakes.clipboard.SetText("copied");
        DemoApp app(fakes);
        // Recording is switched on before Init, and playback likewise below, so that start-up
        // already runs in the chosen mode. The playback run checks the random seed right after
        // Init for this reason.
        app.StartDemoRecording(mPath);
        app.Init();
        LoggingWidget widget("w", &recorded);
        AddWidget(app, widget);
        AskAtUpdates(app, widget, recorded);
        // Input between updates, as the main loop dispatches it.
        const auto input = [&](int update) {
            switch (update) {
            case 1:
                Dispatch(app, WM_MOUSEMOVE, 0, MakeLParam(100, 200));
                Dispatch(app, WM_LBUTTONDOWN, 1, MakeLParam(110, 190));
                Dispatch(app, WM_LBUTTONUP, 0, MakeLParam(500, 600));
                break;
            case 2:
                Dispatch(app, WM_KEYDOWN, 'A', 0);
                Dispatch(app, WM_CHAR, 'a', 0);
                Dispatch(app, WM_KEYUP, 'A', 0);
                break;
            case 25:
                Dispatch(app, WM_RBUTTONDBLCLK, 2, MakeLParam(3, 4));
                // The high word is the signed wheel distance: 0xFF88 is 65416, or -120 as a 16-bit
                // signed number, one notch towards the user. A negative value shows that the sign
                // survives the recording.
                Dispatch(app, WM_MOUSEWHEEL, 0xFF880000u, MakeLParam(3, 4));
                break;
            case 40:
                // The last pixel of the widget, to check the far corner as well as small
                // positions.
                Dispatch(app, WM_MOUSEMOVE, 0, MakeLParam(1023, 767));
                Dispatch(app, WM_CLOSE, 0, 0);
                break;
            default:
                break;
            }
        };
        // Input for a step goes in ahead of its update. At 40 the close request sets the shutdown
        // flag, so that step runs no update: steps 0 to 39 make 40 updates, the count the playback
        // must end on.
        for (int update = 0; update <= 40; ++update) {
            input(update);
            if (!app.IsShutdownSet()) {
                ASSERT_TRUE(app.DoUpdateFrames());
            }
        }
        recordedUpdates = app.mUpdateCount;
        // The callback refers to locals of this block, so it is dropped first. Then the manager
        // lets go of the widget, which is destroyed before the application.
        widget.mOnUpdate = nullptr;
        dynamic_cast<WidgetManager*>(app.GetWidgetManager())->RemoveAllChildren();
    }
    ASSERT_TRUE(std::filesystem::exists(mPath));
    Kesto::DemoFile file;
    std::string error;
    ASSERT_TRUE(Kesto::DemoFile::Read(mPath, "1.0", &file, &error)) << error;
    EXPECT_EQ(file.updateCount, recordedUpdates);

    // The outside world has changed since: none of it may show in the playback.
    std::filesystem::remove(mFolder / "present.txt");
    EventLog played;
    {
        FakeServices fakes;
        fakes.clipboard.SetText("something else");
        DemoApp app(fakes);
        app.StartDemoPlayback(mPath);
        app.Init();
        // The playback has to start from the recorded seed, or random choices in the session would
        // go another way.
        EXPECT_EQ(app.mRandomSeed, file.seed);
        LoggingWidget widget("w", &played);
        AddWidget(app, widget);
        AskAtUpdates(app, widget, played);
        // Real input is ignored while a demo plays.
        Dispatch(app, WM_KEYDOWN, 'Z', 0);
        // Bounds the loop at 1000 turns. A playback that never reaches the recorded close request
        // then fails the shutdown check below instead of hanging the test run.
        int guard = 0;
        while (guard++ < 1000 && !app.IsShutdownSet()) {
            // Delivers the recorded input before the update it belongs to, in the order the
            // recording loop used. This call can itself deliver the close request, hence the
            // second look at the shutdown flag before updating.
            app.DemoPlayCommands();
            if (!app.IsShutdownSet()) {
                ASSERT_TRUE(app.DoUpdateFrames());
            }
        }
        // The recorded close request ended the playback at its update.
        EXPECT_TRUE(app.IsShutdownSet());
        EXPECT_EQ(app.mUpdateCount, 40);
        widget.mOnUpdate = nullptr;
        dynamic_cast<WidgetManager*>(app.GetWidgetManager())->RemoveAllChildren();
    }
    EXPECT_EQ(played, recorded);
    // Equal logs alone would also pass if every query had failed in both runs. These checks pin
    // the recorded answers to real successes.
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "clipboard copied"), recorded.end());
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "file 1 abc"), recorded.end());
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "plain 1"), recorded.end());
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "plain file 1 ab"), recorded.end());
}

// Runs the same transfer twice: once against a local server while recording, then in playback with
// a host that must not even be looked up. The state, the result code and the body must all come
// out the same.
TEST_F(DemoRecorder, TransferAnswersComeFromTheRecordingWithoutTheNetwork)
{
    const std::string request = "GET /score HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // The transfer runs during update 3 and is asked for its result then and at update 5.
    const auto ask = [&](KestoAppBase& app, Kesto::HTTPTransfer& transfer, const std::string& url,
                         EventLog& log) {
        // One body serves both runs, so the polls fall on the same updates. The first poll is made
        // straight after the start; WaitFor then lets the worker finish, which makes the result at
        // update 3 final and the one at update 5 a repeat of it.
        for (int update = 1; update <= 6; ++update) {
            ASSERT_TRUE(app.DoUpdateFrames());
            if (update == 3) {
                transfer.SendRequest(url, request);
                log.push_back("started " + std::to_string(transfer.GetResult()));
                transfer.WaitFor();
            }
            if (update == 3 || update == 5) {
                const int32_t result = transfer.GetResult();
                log.push_back("result " + std::to_string(result) + " " + transfer.GetBody());
            }
            // True in the playback run only; the recording run has no commands to feed.
            if (app.IsDemoPlaying())
                app.DemoPlayCommands();
        }
    };
    EventLog recorded;
    {
        Kesto::Testing::LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}}});
        ASSERT_TRUE(server.IsListening());
        FakeServices fakes;
        DemoApp app(fakes);
        app.StartDemoRecording(mPath);
        app.Init();
        // Called in both runs before the transfer is created, so that the recorded and the
        // replayed transfer are numbered alike.
        Kesto::HTTPTransfer::RestartTransferIds();
        Kesto::HTTPTransfer transfer;
        ask(app, transfer, server.Url("/score"), recorded);
    }
    // The first entry depends on how fast the worker is, so the comparison with this list starts
    // at the second one.
    const EventLog expected = {"started 2", "result 0 hello", "result 0 hello"};
    // The first poll may already see the worker's end; the answers after it must not differ.
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()),
              std::vector<std::string>(expected.begin() + 1, expected.end()));

    EventLog played;
    {
        FakeServices fakes;
        DemoApp app(fakes);
        app.StartDemoPlayback(mPath);
        app.Init();
        Kesto::HTTPTransfer::RestartTransferIds();
        Kesto::HTTPTransfer transfer;
        bool looked = false;
        // Notes any lookup and fails it. Both the flag and the unreachable host would give away a
        // transfer that went out to the network.
        transfer.SetResolver([&looked](const std::string&, uint32_t*) {
            looked = true;
            return false;
        });
        // No server listens any more, and the host would need a lookup.
        ask(app, transfer, "http://scores.invalid/score", played);
        EXPECT_FALSE(looked);
    }
    // Compares the first poll too: whatever state the recording happened to see, the playback has
    // to repeat it.
    EXPECT_EQ(played, recorded);
}

// With neither recording nor playback on, the queries give live answers, the sync calls leave
// their values alone, and nothing is added to the demo stream, even after an update.
TEST_F(DemoRecorder, WithNeitherOnTheServicesPassThrough)
{
    FakeServices fakes;
    DemoApp app(fakes);
    // The 9 is a marker. A failed ReadFileToBuffer must leave the buffer as it was, while reading
    // an empty file succeeds and empties it.
    std::vector<uint8_t> bytes = {9};
    EXPECT_FALSE(app.ReadFileToBuffer((mFolder / "missing.txt").string(), bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{9});
    std::ofstream(mFolder / "empty.txt").close();
    EXPECT_TRUE(app.ReadFileToBuffer((mFolder / "empty.txt").string(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(app.FileExists((mFolder / "empty.txt").string()));
    EXPECT_FALSE(app.FileExists((mFolder / "missing.txt").string()));
    // The plain queries find a file whatever the case of its name: "Empty.TXT" matches the file
    // written as "empty.txt".
    EXPECT_TRUE(app.PlainFileExists((mFolder / "Empty.TXT").string()));
    EXPECT_FALSE(app.PlainFileExists((mFolder / "missing.txt").string()));
    // The limits lie around the three bytes of "abc": 10 and 3 give all of it, 1 gives "a", and 0
    // still counts as a successful read with no bytes.
    const struct
    {
        const char* name;
        size_t maxBytes;
        bool read;
        std::string text;
    } plainReads[] = {
        {"missing.txt", 10, false, ""}, {"PRESENT.txt", 10, true, "abc"}, {"present.txt", 3, true, "abc"},
        {"present.txt", 1, true, "a"},  {"present.txt", 0, true, ""},     {"empty.txt", 10, true, ""},
    };
    for (const auto& c : plainReads) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.maxBytes);
        // Put back for each case, so an empty result shows the buffer was cleared. Unlike
        // ReadFileToBuffer, the plain read empties it for a missing file too.
        bytes = {9};
        EXPECT_EQ(app.ReadPlainFileToBuffer((mFolder / c.name).string(), bytes, c.maxBytes), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text);
    }
    bool flag = true;
    app.DemoSyncBool(flag);
    EXPECT_TRUE(flag);
    std::string text = "kept";
    app.DemoSyncString(text);
    EXPECT_EQ(text, "kept");
    // A later load is handed over as soon as it is built.
    EXPECT_FALSE(app.DemoAllowsLoadHandOver(false));
    EXPECT_TRUE(app.DemoAllowsLoadHandOver(true));
    EXPECT_TRUE(app.GetDemo().stream.GetBytes().empty());
    app.Init();
    EXPECT_TRUE(app.DoUpdateFrames());
    EXPECT_TRUE(app.GetDemo().stream.GetBytes().empty());
}

// An application with a later load, as a game's level built on a worker thread: started by game
// logic at an update, built whenever the test says, and handed over where the game does it (at
// the start of a main-loop step and before each update). The hand-over asks the registry, so a
// misplaced hand-over shows in the answers as well as in the order of the log.
class LaterLoadApp : public DemoApp
{
public:
    LaterLoadApp(FakeServices& fakes, EventLog& log) : DemoApp(fakes), mLog(log) {}

    // Hands the load over at most once per start. DemoAllowsLoadHandOver has the last word:
    // without a demo it simply follows `built`, while in playback a finished build still has to
    // wait for the recorded update. It is asked only while a load is under way.
    void TryHandOver()
    {
        if (!loading || !DemoAllowsLoadHandOver(built))
            return;
        // Cleared before the registry is asked, so the load already counts as handed over when the
        // answer is logged.
        loading = false;
        int32_t value = 0;
        const bool found = RegistryReadInteger("Level", &value);
        mLog.push_back("hand-over at " + std::to_string(mUpdateCount) + " read " + std::to_string(found) +
                       " " + std::to_string(value));
    }
    // Tells the player whether the next update may run. With no load under way there is nothing to
    // wait for. Otherwise it tries the hand-over, and if that is still due because the build is
    // not done, the false answer holds the update back.
    bool TakeUpRecordedLoad() override
    {
        if (!loading)
            return true;
        TryHandOver();
        return !IsDemoLoadHandOverDue();
    }
    void UpdateApp() override
    {
        // The second place for a hand-over, ahead of the update proper. It catches a build that
        // finished after the attempt at the start of the step.
        TryHandOver();
        DemoApp::UpdateApp();
    }

    bool loading = false;
    bool built = false;

private:
    EventLog& mLog;
};

// The load starts at update 5 and is recorded as handed over at update 9. Playback varies how long
// the build takes, and the hand-over must still come at update 9, with updates held when the build
// is late.
TEST_F(DemoRecorder, LaterLoadIsHandedOverAtTheRecordedUpdateHoweverLongItsBuildTakes)
{
    constexpr int kLoadStart = 5;
    constexpr int kBuiltAt = 9;
    constexpr int kLastUpdate = 30;
    const struct
    {
        const char* name;
        // Recording: the build is seen done within the update (after the step's input) instead
        // of at the start of the step.
        bool builtInUpdate;
        // Playback: the main-loop step from which the build is done, and the steps the player
        // must hold the updates at the recorded hand-over.
        int playBuiltStep;
        // Step and update numbers run together until the hold begins at 9. A build done at step 40
        // holds steps 9 to 39, which is 40 - 9 = 31; one done at step 25 holds 16. Builds done
        // before step 9 hold none.
        int heldSteps;
    } cases[] = {
        {"done before the recorded update", false, 2, 0},
        {"done at once, seen in the update", true, 2, 0},
        {"done much later", false, 40, 40 - kBuiltAt},
        {"done later, seen in the update", true, 25, 25 - kBuiltAt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The game's own logic: the level starts, the registry changes, the game asks it again.
        const auto gameLogic = [](LaterLoadApp& app, EventLog& log) {
            // Returns a callback with references to this run's application and log, so it is
            // cleared at the end of each run.
            return [&app, &log](LoggingWidget*) {
                const int update = app.mUpdateCount;
                // Written before the load starts, so the hand-over at update 9 reads 7.
                if (update == 2)
                    log.push_back("write " + std::to_string(app.RegistryWriteInteger("Level", 7)));
                if (update == kLoadStart)
                    app.loading = true;
                // A second read of the same value at update 12, after the hand-over. If the
                // hand-over took place elsewhere, the recorded answers would be used up in another
                // order.
                if (update == kBuiltAt + 3) {
                    int32_t value = 0;
                    const bool found = app.RegistryReadInteger("Level", &value);
                    log.push_back("read at " + std::to_string(update) + " " + std::to_string(found) + " " +
                                  std::to_string(value));
                }
            };
        };

        EventLog recorded;
        {
            FakeServices fakes;
            LaterLoadApp app(fakes, recorded);
            app.StartDemoRecording(mPath);
            app.Init();
            app.mLoadingDone = true;
            LoggingWidget widget("w", &recorded);
            AddWidget(app, widget);
            widget.mOnUpdate = gameLogic(app, recorded);
            for (int update = 0; update <= kLastUpdate; ++update) {
                const bool built = app.loading && update >= kBuiltAt;
                // Setting the flag here lets TryHandOver below succeed at the start of the step,
                // ahead of the key. The other cases set it only after the input, so the hand-over
                // happens inside UpdateApp and the key comes first.
                if (!c.builtInUpdate)
                    app.built = built;
                app.TryHandOver();
                // Input arrives at the update of the hand-over: before or after its mark.
                if (update == kBuiltAt)
                    Dispatch(app, WM_KEYDOWN, 'K', 0);
                if (update == kLastUpdate)
                    Dispatch(app, WM_CLOSE, 0, 0);
                if (c.builtInUpdate)
                    app.built = built;
                if (!app.IsShutdownSet()) {
                    ASSERT_TRUE(app.DoUpdateFrames());
                }
            }
            EXPECT_FALSE(app.loading);
            widget.mOnUpdate = nullptr;
            dynamic_cast<WidgetManager*>(app.GetWidgetManager())->RemoveAllChildren();
        }
        const std::string handOver = "hand-over at " + std::to_string(kBuiltAt) + " read 1 7";
        const auto at = std::find(recorded.begin(), recorded.end(), handOver);
        ASSERT_NE(at, recorded.end());
        // 75 is the code of 'K', the key sent in the step of the hand-over.
        const auto key = std::find(recorded.begin(), recorded.end(), "w KeyDown 75");
        ASSERT_NE(key, recorded.end());
        // Confirms that the recording really produced the order the case is about. Both iterators
        // point into the same vector, so the smaller one is the earlier entry.
        EXPECT_EQ(at < key, !c.builtInUpdate);

        EventLog played;
        int held = 0;
        {
            // A fresh registry: every answer has to come from the recording.
            FakeServices fakes;
            LaterLoadApp app(fakes, played);
            app.StartDemoPlayback(mPath);
            app.Init();
            app.mLoadingDone = true;
            LoggingWidget widget("w", &played);
            AddWidget(app, widget);
            widget.mOnUpdate = gameLogic(app, played);
            for (int step = 0; step < 200 && !app.IsShutdownSet(); ++step) {
                // Build time is counted in steps, not updates: the update count stands still while
                // the player holds, so a build tied to it would never finish.
                app.built = app.loading && step >= c.playBuiltStep;
                app.TryHandOver();
                app.DemoPlayCommands();
                if (app.IsShutdownSet())
                    break;
                // A refused update means the player is holding. The count must then stand at the
                // recorded hand-over and the load must still be pending.
                if (!app.DoUpdateFrames()) {
                    EXPECT_EQ(app.mUpdateCount, kBuiltAt);
                    EXPECT_TRUE(app.loading);
                    ++held;
                }
            }
            EXPECT_TRUE(app.IsShutdownSet());
            EXPECT_EQ(app.mUpdateCount, kLastUpdate);
            widget.mOnUpdate = nullptr;
            dynamic_cast<WidgetManager*>(app.GetWidgetManager())->RemoveAllChildren();
        }
        EXPECT_EQ(played, recorded);
        EXPECT_EQ(held, c.heldSteps);
    }
}

// Records a 20-character value read into a roomy buffer, then replays the read into 8 bytes. The
// player has to respect the length the caller passes in, not the length it recorded.
TEST_F(DemoRecorder, RegistryValueLongerThanTheBufferIsCut)
{
    {
        FakeServices fakes;
        DemoApp app(fakes);
        app.StartDemoRecording(mPath);
        app.Init();
        app.RegistryWriteString("Name", "a long recorded name");
        uint8_t buffer[64] = {};
        uint32_t type = 0;
        uint32_t length = sizeof buffer;
        ASSERT_TRUE(app.RegistryRead("Name", &type, buffer, &length));
    }
    FakeServices fakes;
    DemoApp app(fakes);
    app.StartDemoPlayback(mPath);
    app.Init();
    // The replayed write reports the recorded success, and its new text must not show in the read
    // that follows.
    EXPECT_TRUE(app.RegistryWriteString("Name", "ignored"));
    uint8_t buffer[8] = {};
    // Zeroed alongside the buffer and compared afterwards: the cut read must leave it untouched.
    uint8_t guard[8] = {};
    uint32_t type = 0;
    uint32_t length = sizeof buffer;
    ASSERT_TRUE(app.RegistryRead("Name", &type, buffer, &length));
    // The length goes in as the room available and comes back as the bytes delivered. The text
    // fills all 8 with no terminator, so the string below is built with an explicit size.
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "a long r");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(guard), 8), std::string(8, '\0'));
}

TEST_F(DemoRecorder, ABadDemoFileEndsTheProgramWithAFailure)
{
    // In this style the child process runs the test afresh instead of continuing from a fork,
    // which suits a program that may have threads running.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::ofstream(mFolder / "bad.dmo") << "not a demo";
    struct Case
    {
        std::string path;
        // A regular expression matched against the error output, hence the escaped full stop.
        std::string message;
    };
    const Case cases[] = {
        {(mFolder / "bad.dmo").string(), "ERROR: Invalid demo file\\."},
        {(mFolder / "none.dmo").string(), "ERROR: Demo file not found: "},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                FakeServices fakes;
                DemoApp app(fakes);
                app.StartDemoPlayback(c.path);
                app.Init();
            },
            testing::ExitedWithCode(1), c.message);
    }
}

// Drives the player's keys with the demo state set by hand, so no recording is needed.
// HandleDemoKey returns true for a key it used and false for one that is left to the game.
TEST_F(DemoRecorder, PlayerKeys)
{
    FakeServices fakes;
    DemoApp app(fakes);
    // Not playing: the characters are the game's.
    EXPECT_FALSE(app.HandleDemoKey('4'));
    app.GetDemo().playing = true;
    app.GetDemo().recordedUpdates = 20000;
    app.mUpdateCount = 100;
    struct Case
    {
        char key;
        double speed;
        int32_t jumpTarget;
    };
    // The rows share one application, so their order matters: the speed goes 1, 1.5, 2.25, back to
    // 1.5, and '=' resets it to 1. Of 20000 updates '4' aims at 40 percent, 8000; '9' aims 500
    // short of the end, and '0' at the end itself. 'n' aims one past the current update 100. A
    // target of 0 means the row does not check it.
    const Case cases[] = {
        {'+', 1.5, 0},    {'+', 2.25, 0},    {'-', 1.5, 0},     {'=', 1.0, 0},
        {'4', 1.0, 8000}, {'9', 1.0, 19500}, {'0', 1.0, 20000}, {'n', 1.0, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        EXPECT_TRUE(app.HandleDemoKey(uint32_t(c.key)));
        EXPECT_DOUBLE_EQ(app.mSpeedMultiplier, c.speed);
        if (c.jumpTarget != 0) {
            EXPECT_EQ(app.GetDemo().jumpTarget, c.jumpTarget);
        }
    }
    // Left set by 'n', the last key of the table.
    EXPECT_TRUE(app.GetDemo().singleStepDraw);
    EXPECT_TRUE(app.HandleDemoKey('p'));
    EXPECT_TRUE(app.GetDemo().paused);
    EXPECT_TRUE(app.HandleDemoKey('M'));
    EXPECT_TRUE(app.GetDemo().fastForward);
    EXPECT_FALSE(app.HandleDemoKey('x'));

    // Two different volumes, so that lifting the mute shows each one restored to its own value.
    app.SetMusicVolume(0.5);
    app.SetSfxVolume(0.25);
    EXPECT_TRUE(app.HandleDemoKey('s'));
    EXPECT_EQ(app.GetMusicVolume(), 0.0);
    EXPECT_EQ(app.GetSfxVolume(), 0.0);
    app.ToggleDemoMute();
    EXPECT_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_EQ(app.GetSfxVolume(), 0.25);
}

} // namespace

namespace {

// Checks the state that parsing alone leaves behind; Init is not called.
TEST_F(DemoRecorder, CommandLineOptions)
{
    struct Case
    {
        const char* line;
        bool recording;
        bool playing;
        std::string path;
        int recordCount;
        int playCount;
        bool fast;
        bool exitAtEnd;
    };
    // -1 stands for a count that was not given. -recnum and -playnum switch their mode on by
    // themselves, and -play after -record leaves only playback on. -recnum 0 falls back to 5,
    // whereas -playnum 2 is stored as 1 and -playnum 0 as 0.
    const Case cases[] = {
        {"zavette-cafe", false, false, "kestoapp.dmo", -1, -1, false, false},
        {"zavette-cafe -record", true, false, "kestoapp.dmo", -1, -1, false, false},
        {"zavette-cafe -record -play", false, true, "kestoapp.dmo", -1, -1, false, false},
        {"\"/opt/zavette cafe/zavette-cafe\" -play -demofile \"/tmp/a b.dmo\" -demofast -demoexit", false, true,
         "/tmp/a b.dmo", -1, -1, true, true},
        {"zavette-cafe -recnum 3", true, false, "kestoapp.dmo", 3, -1, false, false},
        {"zavette-cafe -recnum 0", true, false, "kestoapp.dmo", 5, -1, false, false},
        {"zavette-cafe -playnum 2", false, true, "kestoapp.dmo", -1, 1, false, false},
        {"zavette-cafe -playnum 0", false, true, "kestoapp.dmo", -1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new application for each line, so options from one case cannot carry over to the next.
        FakeServices fakes;
        DemoApp app(fakes);
        app.ReadCommandLine(c.line);
        const Kesto::DemoState& demo = app.GetDemo();
        EXPECT_EQ(demo.recording, c.recording);
        EXPECT_EQ(demo.playing, c.playing);
        EXPECT_EQ(demo.path, c.path);
        EXPECT_EQ(demo.numberedRecordCount, c.recordCount);
        EXPECT_EQ(demo.numberedPlayCount, c.playCount);
        EXPECT_EQ(demo.fastForward, c.fast);
        EXPECT_EQ(demo.exitAtEnd, c.exitAtEnd);
    }
}

TEST_F(DemoRecorder, RecorderOptionsAreReadOnlyInDeveloperMode)
{
    FakeServices fakes;
    DemoApp app(fakes);
    app.developerMode = false;
    // The other options are read in every run.
    app.mCommandLine = "zavette-cafe -record -demofile " + mPath + " -changedir " + mFolder.string();
    app.Init();
    // Neither the mode nor the file name was taken from the line, while the folder given with
    // -changedir was.
    EXPECT_FALSE(app.IsDemoRecording());
    EXPECT_EQ(app.GetDemo().path, "kestoapp.dmo");
    EXPECT_EQ(app.mWorkingFolder, mFolder.string());
}

TEST_F(DemoRecorder, EngineOptionsOfTheCommandLine)
{
    FakeServices fakes;
    DemoApp app(fakes);
    app.ReadCommandLine("zavette-cafe -screensaver -changedir \"/opt/zavette cafe\"");
    EXPECT_TRUE(app.IsScreenSaverMode());
    EXPECT_EQ(app.mWorkingFolder, "/opt/zavette cafe");
    // No message box means every option on the line was accepted.
    EXPECT_TRUE(fakes.boxes.shown.empty());
}

using DemoRecorderDeathTest = DemoRecorder;

TEST_F(DemoRecorderDeathTest, AnUnknownOptionOrAMissingValueEndsTheProgramAfterTheBox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last three lines end right after an option that needs a value.
    for (const char* line : {"zavette-cafe -unknown", "zavette-cafe -record -Record", "zavette-cafe -demofile",
                             "zavette-cafe -changedir", "zavette-cafe -recnum"}) {
        SCOPED_TRACE(line);
        EXPECT_EXIT(
            {
                FakeServices fakes;
                DemoApp app(fakes);
                app.ReadCommandLine(line);
            },
            ::testing::ExitedWithCode(1), "");
    }
    // What the box says.
    EXPECT_EXIT(
        {
            struct PrintingBox : Kesto::Platform::MessageBoxService
            {
                // The box is shown in the child process, where the parent cannot inspect a fake.
                // Printing the text to the error output lets the death test match it.
                int Show(Kesto::Platform::WindowHandle, const std::u16string& text, const std::u16string&,
                         uint32_t) override
                {
                    std::fprintf(stderr, "box: %s\n", std::string(text.begin(), text.end()).c_str());
                    return 0;
                }
            } box;
            FakeServices printing;
            Kesto::AppServices services = printing.Services();
            services.messageBox = &box;
            Kesto::KestoAppBase plain(services);
            plain.ReadCommandLine("zavette-cafe -wrong");
        },
        ::testing::ExitedWithCode(1), "box: Invalid command line parameter: -wrong");
}

// Numbers are compared as numbers: the new file is take13, one past 12, although "take7" would
// sort last as text. With a count of 3, the oldest file, take3, makes room for the new one.
TEST_F(DemoRecorder, NumberedRecordingFollowsTheLastOne)
{
    for (const char* name : {"take3.dmo", "take7.dmo", "take12.dmo"})
        std::ofstream(mFolder / name) << "x";
    FakeServices fakes;
    DemoApp app(fakes);
    // The prefix has to be set before Init, after which the chosen path is read.
    app.GetDemo().prefix = (mFolder / "take").string();
    app.ReadCommandLine("zavette-cafe -recnum 3");
    app.Init();
    EXPECT_EQ(app.GetDemo().path, (mFolder / "take13.dmo").string());
    EXPECT_FALSE(std::filesystem::exists(mFolder / "take3.dmo"));
    EXPECT_TRUE(std::filesystem::exists(mFolder / "take12.dmo"));
}

} // namespace

namespace {

// A recording of `updates` updates with one key press after update 5.
void RecordKeySession(const std::string& path, int updates)
{
    // Sends no close request, so the recording simply ends when the application is destroyed. With
    // 5 updates or fewer it holds no key press either.
    FakeServices fakes;
    DemoApp app(fakes);
    app.StartDemoRecording(path);
    app.Init();
    for (int update = 0; update < updates; ++update) {
        if (update == 5)
            Dispatch(app, WM_KEYDOWN, 'K', 0);
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(app.DoUpdateFrames());
    }
}

// Reaches the end in two ways, by the jump of '0' and by the fast-forward of 'm'. Either way the
// player must stop at update 300 and undo what it had switched on.
TEST_F(DemoRecorder, JumpsAndFastForwardStopAtTheEndOfTheStream)
{
    RecordKeySession(mPath, 300);
    for (char key : {'0', 'm'}) {
        SCOPED_TRACE(std::string(1, key));
        FakeServices fakes;
        DemoApp app(fakes);
        app.StartDemoPlayback(mPath);
        app.Init();
        FakeDisplay* display = app.InstallDisplay();
        (void)display;
        ASSERT_TRUE(app.HandleDemoKey(uint32_t(key)));
        // 50 calls for 300 updates: the player has to run several updates per call to get through.
        for (int call = 0; call < 50; ++call)
            app.PaceFrame(true);
        // The whole recording ran, the jump is over and the sound is back.
        EXPECT_EQ(app.mUpdateCount, 300);
        EXPECT_TRUE(app.GetDemo().ended);
        EXPECT_FALSE(app.GetDemo().fastForward);
        // A target no later than the current update means that no jump is pending.
        EXPECT_LE(app.GetDemo().jumpTarget, app.mUpdateCount);
        EXPECT_FALSE(app.GetDemo().fastForwardMuted);
        EXPECT_FALSE(app.IsMuted());
    }
}

// A playback standing at the end of its stream waits a frame per step, as the game does,
// instead of asking again at once (which took a whole core).
// A recording of 30 updates, and one of none, which stands at update 0 from the start.
TEST_F(DemoRecorder, PlaybackHeldAtItsEndWaitsAFramePerStep)
{
    for (const int updates : {30, 0}) {
        SCOPED_TRACE(updates);
        RecordKeySession(mPath, updates);
        FakeServices fakes;
        DemoApp app(fakes);
        app.StartDemoPlayback(mPath);
        app.Init();
        app.InstallDisplay();
        // Only a quick way to the end of the stream; the part under test starts once `ended` is
        // set.
        app.GetDemo().fastForward = true;
        for (int call = 0; call < 50 && !app.GetDemo().ended; ++call)
            app.PaceFrame(true);
        ASSERT_TRUE(app.GetDemo().ended);
        // Throws away the waits made on the way to the end, so the list taken later covers only
        // the 20 steps below.
        fakes.clock.TakeSleeps();
        for (int step = 0; step < 20; ++step)
            app.ProcessStep(nullptr);
        EXPECT_EQ(app.mUpdateCount, updates);
        const std::vector<uint32_t> sleeps = fakes.clock.TakeSleeps();
        // The check asks for a number of real waits, not one in each of the 20 steps, and none of
        // them may be zero.
        EXPECT_GE(sleeps.size(), 5u);
        for (uint32_t ms : sleeps)
            EXPECT_GT(ms, 0u);
    }
}

// A modal loop that steps the program from inside an update (a question box) gets the control
// back after each update under fast-forward, so it ends at the update it ends at in live play,
// not at the next recorded command.
TEST_F(DemoRecorder, FastForwardHandsAModalLoopEveryUpdate)
{
    RecordKeySession(mPath, 300);
    FakeServices fakes;
    DemoApp app(fakes);
    app.StartDemoPlayback(mPath);
    app.Init();
    app.InstallDisplay();
    EventLog log;
    LoggingWidget widget("w", &log);
    AddWidget(app, widget);
    int endedAt = 0;
    // Plays the part of the question box: at update 10 it steps the program itself until update
    // 15. The updates run from inside come back through this callback and return at once, since
    // the count is no longer 10.
    widget.mOnUpdate = [&](LoggingWidget*) {
        if (app.mUpdateCount != 10)
            return;
        while (app.mUpdateCount < 15 && app.ProcessStep(nullptr)) {
        }
        endedAt = app.mUpdateCount;
    };
    app.GetDemo().fastForward = true;
    for (int call = 0; call < 50 && !app.GetDemo().ended; ++call)
        app.PaceFrame(true);
    // The only recorded key comes after update 5. A fast-forward that ran on to the next command
    // inside the loop would have gone far past 15.
    EXPECT_EQ(endedAt, 15);
    EXPECT_EQ(app.mUpdateCount, 300);
    widget.mOnUpdate = nullptr;
    dynamic_cast<WidgetManager*>(app.GetWidgetManager())->RemoveAllChildren();
}

TEST_F(DemoRecorder, JumpToTimeDialogTakesTheRealKeysAndKeepsItsText)
{
    RecordKeySession(mPath, 300);
    FakeServices fakes;
    DemoApp app(fakes);
    app.StartDemoPlayback(mPath);
    app.Init();
    ASSERT_TRUE(app.HandleDemoKey('j'));
    ASSERT_NE(app.GetDemo().dialog, nullptr);
    // While it is open the player's keys are the dialog's text.
    for (char ch : std::string("0:01"))
        EXPECT_TRUE(app.HandleDemoKey(uint32_t(ch)));
    // Without the dialog '0' and '1' would be jump keys, so an unchanged target shows that the
    // characters went into the text.
    EXPECT_EQ(app.GetDemo().jumpTarget, 0);
    EXPECT_EQ(app.GetDemo().dialog->GetText(), "0:01");
    Dispatch(app, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(app.GetDemo().dialog, nullptr);
    // At 10 ms an update, "0:01" counts as two seconds, 200 updates, before the end: one second is
    // added to the typed time, just as 0:30 gives 3100 in the dialog's own tests. The target is
    // 300 - 200 = 100.
    EXPECT_EQ(app.GetDemo().jumpTarget, 300 - 200);

    // The text comes back the next time, and Escape closes without a jump.
    ASSERT_TRUE(app.HandleDemoKey('J'));
    EXPECT_EQ(app.GetDemo().dialog->GetText(), "0:01");
    Dispatch(app, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(app.GetDemo().dialog, nullptr);
    // Still the target of the first jump, as Escape must not set a new one.
    EXPECT_EQ(app.GetDemo().jumpTarget, 100);

    ASSERT_TRUE(app.HandleDemoKey('l'));
    EXPECT_EQ(app.GetDemo().dialog->GetKind(), Kesto::DemoPlayerDialog::Kind::MarkerList);
}

} // namespace
