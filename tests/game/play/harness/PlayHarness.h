#pragma once
// The headless, deterministic play harness: the game's real application (KtEngine3) with every
// service faked (a manual clock, scripted message boxes, the recording sound library, the
// profile file in memory, no window), SDL's dummy drivers, temporary XDG folders, and a working
// folder holding the built archives plus fixture documents. The random generators are seeded;
// time moves only by the main loop's own steps of 10 ms on the manual clock; input goes through
// the window procedure and the deferred message queue, so it takes the road real input takes.
// Every game event lands in an event trace (PlayTraceRecorder) for comparison with golden files.

#include "engine/graphics/MemoryImage.h"
#include "tests/game/app/EngineTestSupport.h"
#include "tests/game/play/harness/PlayTraceRecorder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KtBoard_Game3;
class KtCandyWidget;

namespace PlayTest {

struct ScriptEvent;

struct PlayOptions
{
    // Mount the built data.pak, loc.pak and mod.pak in the working folder.
    bool archives = true;
    // Documents (archive path, contents) that make up the session's "mod.pak" instead of the
    // built one: mounted last, they stand in for the sample data's own (damaged data, say).
    std::vector<std::pair<std::string, std::string>> modDocuments;
    // Folders below tests/fixtures copied into the working folder, in this order (plain files
    // are found where the archives lack a document).
    std::vector<std::string> fixtures;
    // The seed of the game's and the presentation's random generators and of the engine's Mersenne
    // twister.
    uint32_t seed = 1;
    // Draw into a 1024x768 memory screen whenever the main loop draws (the game's own drawing
    // runs; nothing is shown).
    bool drawScreen = false;
    // Trace the screens that show or hide: "<update> screen <name> visible 0|1", checked after
    // every step (see WatchScreen).
    bool traceScreens = true;
    // The first career level runs its tutorial. Off, the session sets the developer setting
    // NoTutorial, so a trace of that level shows the floor without the tutorial's holds.
    bool tutorial = false;
    // Images come from the process's DecodedImageCache: a test that plays many sessions on the
    // built archives (and nothing else: no fixtures, no documents of its own) decodes each
    // picture once.
    bool shareDecodedImages = false;
};

// The working folder of a session: a fresh temporary folder made current for its lifetime.
class PlayFolder
{
public:
    explicit PlayFolder(const PlayOptions& options);
    ~PlayFolder();
    PlayFolder(const PlayFolder&) = delete;
    PlayFolder& operator=(const PlayFolder&) = delete;
    const std::filesystem::path& Path() const { return mFolder; }
    // Writes a file into the working folder (folders made as needed).
    void Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path mFolder;
    std::filesystem::path mOld;
};

// Points an XDG variable at a fresh folder for its lifetime.
class TempXdgFolder
{
public:
    TempXdgFolder(const char* variable, const std::filesystem::path& folder);
    ~TempXdgFolder();
    TempXdgFolder(const TempXdgFolder&) = delete;
    TempXdgFolder& operator=(const TempXdgFolder&) = delete;

private:
    std::string mVariable;
    std::optional<std::string> mOld;
};

// The application of the harness: the test engine that also tells the trace which update runs.
class PlayEngine : public BoardTest::TestEngine
{
public:
    PlayEngine(KestoTest::FakeServices& fakes, ProfileStore& profiles, RecordingSoundLibrary*& sound,
               bool mountArchives, PlayTraceRecorder& trace);
    void UpdateApp() override;
    // Without a memory screen nothing reads the pixels: the main loop's repaint keeps its
    // pacing and bookkeeping (the frame counts as drawn and presented) but no widget draws.
    bool DrawDirtyStuff() override;

    // Set while the main loop draws into the harness's memory screen (PlayOptions::drawScreen).
    bool drawWidgets = false;

private:
    PlayTraceRecorder& mTrace;
};

class PlayHarness
{
public:
    explicit PlayHarness(PlayOptions options = {});
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Init, the seeds, the start-up loading to its end, then the first update, which hands the
    // loaded resources over (the splash shows).
    void Start();

    // One main-loop run up to and including the next 10 ms update (pending input is dispatched
    // first). False when the program is shutting down.
    bool Step();
    // `updates` such steps; false when one failed.
    bool Steps(int updates);
    // Steps until `done` holds (checked before each step); false when it still does not after
    // maxUpdates steps.
    bool StepUntil(const std::function<bool()>& done, int maxUpdates);

    // Input through the window procedure; the next step dispatches it.
    void MoveMouse(int x, int y);
    void Click(int x, int y);
    void RightClick(int x, int y);
    void PressKey(int virtualKey);
    void TypeChar(char16_t ch);
    // Each character as typed text (WM_CHAR), in one trace line.
    void TypeText(const std::u16string& text);
    // The window's close button (WM_CLOSE): the game asks "quit" as it does for a person.
    void CloseWindow();

    // ---- Dialogs ----------------------------------------------------------------------------
    // A watched screen's named part: a path of child names ("main_menu_dlg/right_page/quit"), or
    // one name found anywhere below the screen. Null when there is none.
    KtCandyWidget* FindPart(const std::string& screen, const std::string& path) const;
    // Clicks the middle of the part's screen rectangle through the window procedure. False (and
    // nothing queued) when there is no such part or it is not visible on the screen.
    bool PressButton(const std::string& screen, const std::string& path);
    // Clicks the middle of any widget's screen rectangle, traced as "press <label>". False (and
    // nothing queued) when it is null or not visible on the screen.
    bool PressWidget(const std::string& label, KtCandyWidget* widget);
    // Answers for the question and notice boxes, used in order as the boxes open: each one is
    // clicked (1 the yes button, 0 the no button) from inside the box's own loop once the box
    // has finished appearing. A box that opens with no answer left fails the test after 1000
    // updates and is answered no.
    void AnswerBoxes(std::initializer_list<int> answers);
    size_t PendingAnswers() const { return mAnswers.size(); }
    // Mounts these documents (archive path, contents) as one more archive of the running game,
    // above every archive mounted before: the game reads them in place of its own from now on.
    // Only while no level loads (the archive layer is read by the loading thread). One session
    // can so try many damaged documents in turn, each named afresh where an earlier one stood.
    void MountDocuments(const std::vector<std::pair<std::string, std::string>>& documents);
    // The bytes of "pref.dat" as the game last wrote them (empty when never written).
    std::vector<uint8_t> ReadPrefDat() const;
    // The profile file the session runs on (prepare it before Start).
    ProfileStore& Profiles() { return mProfiles; }

    // Skips the splash with key presses through the window procedure (it takes one per picture).
    bool SkipSplash();

    // ---- Levels ---------------------------------------------------------------------------
    // The application's board (null before the start-up loading has run).
    KtBoard_Game3* Board() const;
    // Starts the level on the board with the synchronous load (the build runs on this thread)
    // and steps until it plays. False when it does not play after maxUpdates steps. Unless told
    // otherwise, a start cutscene is closed at once, then the briefing is started, and the steps
    // go on until the level can be played.
    bool StartLevel(int level, bool survival = false, int maxUpdates = 10, bool skipStartCutscene = true);
    // A level just loaded: its start cutscene is closed and its briefing started, as the
    // player's buttons do; steps until the level can be played.
    bool EnterLevel();
    // Starts the open briefing as its start button does and steps until the level can be played.
    bool StartBriefing();
    // Where the mouse goes for a clickable item: the centroid of its hit polygon, or, when the
    // item does not take a click there (a concave outline, a child pick item on top), its
    // point that does nearest the centroid. False when the item is not registered or takes a
    // click nowhere.
    // With `usable`, only points it accepts count (a player clicks where the item shows).
    bool PointOnItem(const std::string& name, int* x, int* y,
                     const std::function<bool(int x, int y)>& usable = nullptr) const;
    // Moves the mouse onto the item / clicks it (left), through the window procedure. False
    // (and nothing queued) when PointOnItem finds no point.
    bool HoverItem(const std::string& name);
    bool ClickItem(const std::string& name, const std::function<bool(int x, int y)>& usable = nullptr);

    PlayEngine& Engine() { return *mEngine; }
    KestoTest::FakeServices& Fakes() { return mFakes; }
    RecordingSoundLibrary& Sound() { return *mSound; }
    PlayTraceRecorder& Trace() { return mTrace; }
    PlayFolder& Folder() { return mFolder; }
    // The memory screen (null unless drawScreen or DrawFrame made it).
    Kesto::MemoryImage* Screen() { return mScreen.get(); }
    // Draws the whole screen once into the memory screen (made on the first call when the
    // session does not draw), without the application's overlays, and returns it. The main
    // loop's own drawing goes on into the memory screen only with drawScreen.
    Kesto::MemoryImage& DrawFrame();
    // The watched screens shown now, in the order they are watched.
    std::vector<std::string> VisibleScreens() const;
    // Updates run so far (the engine's update count).
    int Updates() const;

    const PlayOptions& Options() const { return mOptions; }

    // Runs `hook` after every update, after the box answers, also inside a box's own loop; the
    // number it returns takes it away again.
    size_t AddUpdateHook(std::function<void()> hook);
    void RemoveUpdateHook(size_t id);
    // Told of every input the harness queues, as a script event at the current update (a typed
    // character comes as a Type event with the UTF-16 unit in `key`). Null stops it.
    void SetInputObserver(std::function<void(const ScriptEvent&)> observer);

    // Adds a widget to the screens whose visibility the trace follows; `find` may return null
    // while it does not exist. The splash, the menu, the load screen and the boxes are watched
    // from the start.
    void WatchScreen(const std::string& name, std::function<const Kesto::Widget*()> find);

private:
    void Queue(uint32_t message, uint32_t wParam, int32_t lParam);
    // A mouse move, a left or a right click (move, down, up) at x y, told to the observer.
    void QueueMove(int x, int y);
    void QueueClick(int x, int y, bool right = false);
    void QueueChar(char16_t ch);
    // Fails the test when the session's input is logged: `call` changes the game directly.
    void NotInput(const char* call);
    void NoteScreens();
    // Called after every update, also inside a box's own loop.
    void AnswerOpenBox();

    PlayOptions mOptions;
    PlayFolder mFolder;
    KestoTest::TempConfigHome mConfigHome;
    TempXdgFolder mDataHome;
    TempXdgFolder mCacheHome;
    PlayTraceRecorder mTrace;
    KestoTest::FakeServices mFakes;
    ProfileStore mProfiles;
    RecordingSoundLibrary* mSound = nullptr;
    std::unique_ptr<Kesto::MemoryImage> mScreen;
    // The shared-image loader taking decoded images from the process's cache (shareDecodedImages).
    std::unique_ptr<Kesto::SharedImageLoader> mImageLoader;
    std::unique_ptr<PlayEngine> mEngine;
    struct WatchedScreen
    {
        std::string name;
        std::function<const Kesto::Widget*()> find;
        const Kesto::Widget* widget = nullptr;
        bool visible = false;
    };
    std::vector<WatchedScreen> mScreens;
    std::vector<int> mAnswers;
    // The box being answered and how long it has waited.
    const Kesto::Widget* mAnsweredBox = nullptr;
    int mBoxWait = 0;
    std::map<size_t, std::function<void()>> mUpdateHooks;
    size_t mNextHook = 1;
    std::function<void(const ScriptEvent&)> mInputObserver;
    // Archives MountDocuments has made.
    int mMountedDocuments = 0;
    // The developer setting NoTutorial as it was before the session.
    bool mOldNoTutorial = false;
};

} // namespace PlayTest
