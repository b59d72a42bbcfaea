/*
 * Runs the whole game inside a test, in a temporary folder of its own, and plays it with window
 * messages as a player's mouse and keyboard would send them. A session is constructed, then
 * started once with Start, then moved on by Step and the loops built on it. Input calls only queue
 * messages and write a trace line; the updates that follow bring the result. After each update the
 * engine calls back to note which screens show, answer an open box and run the hooks. The working
 * folder, the XDG variables and the tutorial setting belong to the whole process, so the session
 * changes them for its lifetime and puts them back at its end.
 */
#include "tests/game/play/harness/PlayHarness.h"

#include "engine/pak/PakWriter.h"

#include "engine/core/MersenneTwister.h"
#include "engine/diag/DebugSettings.h"
#include "engine/display/DDImage.h"
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtPickItem.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/GameRandom.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtText.h"
#include "platform/PakRegistration.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/DecodedImageCache.h"
#include "tests/game/play/harness/InputScript.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <unistd.h>

namespace PlayTest {

namespace fs = std::filesystem;
using namespace Kesto::Platform;

namespace {

// The name becomes one folder name. Parameterised tests have slashes in theirs, which would make
// nested folders, so "Suite/Days.Win/3" becomes "Suite_Days.Win_3". Outside a running test there
// is no test info and the name is "session".
std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "session";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// The application's shared-image loader with the decoding done by the process's cache: images
// in memory while the application has no display (always, in a headless session), surface
// images of its display otherwise, as the application's own loader makes them.
class CachedImageLoader final : public Kesto::SharedImageLoader
{
public:
    explicit CachedImageLoader(Kesto::KestoAppBase& app) : mApp(app) {}

    std::unique_ptr<Kesto::MemoryImage> LoadImageFile(const std::string& path) override
    {
        // The display is asked for at every load rather than once, so the source changes as soon
        // as the application has one.
        if (mApp.GetDDInterface() != nullptr)
            return mApp.LoadImageFile(path, false);
        return DecodedImageCache::Instance().LoadImageFile(path);
    }

    std::unique_ptr<Kesto::MemoryImage> CreateEmptyImage() override
    {
        if (mApp.GetDDInterface() != nullptr)
            return std::make_unique<Kesto::DDImage>(mApp.GetDDInterface());
        return SharedImageLoader::CreateEmptyImage();
    }

private:
    Kesto::KestoAppBase& mApp;
};

// SDL never opens a real device in a headless run.
void UseDummyDrivers()
{
    // The last argument 0 keeps a value already in the environment, so a driver chosen outside
    // still wins. PlayHarness calls this within the initialiser of its folder, before the engine
    // is built, since SDL reads the variables when it starts up its drivers.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

} // namespace

// ---- PlayFolder -------------------------------------------------------------------------

PlayFolder::PlayFolder(const PlayOptions& options)
{
    // The process id keeps test programs running side by side apart, and the random number keeps
    // apart two sessions of the same test.
    mFolder = fs::temp_directory_path() / ("kt-play-" + std::to_string(::getpid())) /
              (CurrentTestName() + "-" + std::to_string(std::random_device()()));
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    if (options.archives) {
        for (const char* archive : {"data.pak", "loc.pak", "mod.pak"}) {
            // With documents of its own the session builds its own mod.pak further down, so the
            // name must stay free: writing to a link would reach the shared archive behind it.
            if (std::string(archive) == "mod.pak" && !options.modDocuments.empty())
                continue;
            // Links spare copying the archives for every session, and removing the folder later
            // deletes the links, not what they point at.
            fs::create_symlink(fs::path(PLAY_ARCHIVES_DIR) / archive, mFolder / archive);
        }
    }
    if (!options.modDocuments.empty()) {
        std::vector<Kesto::PakWriterEntry> entries;
        for (const auto& [name, text] : options.modDocuments)
            entries.push_back({name, 0, std::vector<uint8_t>(text.begin(), text.end())});
        std::string error;
        const std::optional<std::vector<uint8_t>> bytes = Kesto::BuildPakArchive(entries, &error);
        // An expectation, not an assertion: the test is marked failed, but the constructor runs on
        // and still enters the folder, so the destructor has a valid old path to return to.
        EXPECT_TRUE(bytes && Kesto::WritePakBytes((mFolder / "mod.pak").string(), *bytes)) << error;
    }
    // Fixtures are copied in the order given and overwrite, so a later one wins where two hold a
    // file of the same name.
    for (const std::string& fixture : options.fixtures)
        fs::copy(fs::path(KESTO_TEST_FIXTURES) / fixture, mFolder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The game opens its files by relative path, so the working folder decides which files it
    // finds. It is shared by the whole process: folders that overlap in time must be left in the
    // reverse order they were entered.
    mOld = fs::current_path();
    fs::current_path(mFolder);
}

PlayFolder::~PlayFolder()
{
    // The overloads with an error code do not throw, which a destructor must not do. The working
    // folder is left before it is removed, so the process does not stay in a folder that is gone.
    std::error_code ignored;
    fs::current_path(mOld, ignored);
    fs::remove_all(mFolder, ignored);
}

void PlayFolder::Write(const std::string& name, const std::string& text) const
{
    // The name may hold subfolders, which are made first. An existing file is replaced whole, and
    // binary mode keeps the line ends as given.
    fs::create_directories((mFolder / name).parent_path());
    std::ofstream(mFolder / name, std::ios::binary | std::ios::trunc) << text;
}

// ---- TempXdgFolder ----------------------------------------------------------------------

TempXdgFolder::TempXdgFolder(const char* variable, const fs::path& folder) : mVariable(variable)
{
    fs::create_directories(folder);
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. An
    // unset variable leaves mOld empty, which is different from one set to an empty text.
    if (const char* old = std::getenv(variable))
        mOld = old;
    setenv(variable, folder.c_str(), 1);
}

TempXdgFolder::~TempXdgFolder()
{
    // A variable that was unset before is removed again rather than left empty, since programs can
    // tell the two apart.
    if (mOld)
        setenv(mVariable.c_str(), mOld->c_str(), 1);
    else
        unsetenv(mVariable.c_str());
}

// ---- PlayEngine -------------------------------------------------------------------------

PlayEngine::PlayEngine(KestoTest::FakeServices& fakes, ProfileStore& profiles, RecordingSoundLibrary*& sound,
                       bool mountArchives, PlayTraceRecorder& trace)
    : TestEngine(fakes, profiles, sound, mountArchives), mTrace(trace)
{}

// With 41 updates counted so far, what FinishLevelLoad traces still carries the earlier number,
// and everything the update itself traces carries 42.
void PlayEngine::UpdateApp()
{
    // A level built since the last main-loop step starts before the update, as a step would
    // start it: its lines carry the last update whichever of the two gets to it (a demo played
    // at fast-forward runs its updates without the steps in between).
    FinishLevelLoad();
    // Lines of this update carry its number (the base counts it first thing).
    mTrace.SetUpdate(mUpdateCount + 1);
    TestEngine::UpdateApp();
}

bool PlayEngine::DrawDirtyStuff()
{
    if (drawWidgets)
        return TestEngine::DrawDirtyStuff();
    // What the main loop's repaint does besides drawing: the idle watch, and a frame presented.
    const uint32_t now = GetClock().NowMs();
    // The idle watch runs only when more than 1000 ms of the engine's clock have gone by since the
    // last check, not at every repaint.
    if (now - mLastIdleCheck > 1000) {
        mLastIdleCheck = now;
        WatchScreenSaverIdle(now);
    }
    mUpdatePendingDraw = false;
    mLastDrawDrewNothing = mScreenSaverIdle;
    // While the screen saver counts as idle no frame is presented, so the draw count and the
    // present time below stay as they were.
    if (mScreenSaverIdle)
        return false;
    // The counters move as if a frame had been painted, so code that depends on them behaves the
    // same with and without drawing.
    ++mDrawCount;
    mLastPresentTime = now;
    AccumulateUpdateTime();
    return true;
}

// ---- PlayHarness ------------------------------------------------------------------------

PlayHarness::PlayHarness(PlayOptions options)
    : mOptions(std::move(options)), mFolder((UseDummyDrivers(), mOptions)),
      mDataHome("XDG_DATA_HOME", mFolder.Path() / ".xdg" / "data"),
      mCacheHome("XDG_CACHE_HOME", mFolder.Path() / ".xdg" / "cache"),
      mProfiles(std::make_unique<MemoryProfileStorage>())
{
    // A reference into the process-wide debug settings: the old value is kept for the destructor,
    // so one session's choice does not leak into the next test. It is set before the engine is
    // built, so the engine never sees the old one.
    bool& noTutorial = DebugSettings::Instance().GetValues().noTutorial;
    mOldNoTutorial = noTutorial;
    noTutorial = !mOptions.tutorial;
    mEngine = std::make_unique<PlayEngine>(mFakes, mProfiles, mSound, mOptions.archives, mTrace);
    if (mOptions.shareDecodedImages) {
        // The cache answers by file name: only sessions on the built archives alone may share it.
        EXPECT_TRUE(mOptions.archives && mOptions.modDocuments.empty() && mOptions.fixtures.empty())
            << "a session with files of its own cannot share decoded images";
        // The registry gets a plain pointer, so mImageLoader must stay alive as long as the engine
        // may load images. Textures go to the cache directly, with or without a display.
        mImageLoader = std::make_unique<CachedImageLoader>(*mEngine);
        mEngine->GetImageRegistry().SetLoader(mImageLoader.get());
        mEngine->GetTextures()->SetLoader(
            [](const std::string& path) { return DecodedImageCache::Instance().LoadImageFile(path); });
    }
    mTrace.WatchSounds(mSound);
    // The finders below keep this pointer and ask the engine afresh at each call, so a screen
    // made, replaced or deleted later is followed without registering it again. They may not be
    // called once the engine is gone.
    PlayEngine* engine = mEngine.get();
    WatchScreen("splash", [engine] { return engine->GetSplash(); });
    WatchScreen("menu", [engine] { return engine->GetMenu(); });
    WatchScreen("load_screen", [engine] { return engine->GetLoadScreen(); });
    WatchScreen("confirm", [] { return GetConfirmBox(); });
    WatchScreen("message", [] { return GetMessageBox(); });
    WatchScreen("box_background", [] { return GetBoxBackground(); });
    WatchScreen("board", [engine] { return engine->GetBoard(); });
    WatchScreen("main_menu", [engine] { return engine->GetMainMenu(); });
    // A panel inside another screen is reached through its parent, so the finder gives null while
    // the parent does not exist.
    WatchScreen("name_panel", [engine]() -> const Kesto::Widget* {
        return engine->GetMainMenu() ? engine->GetMainMenu()->GetNamePanel() : nullptr;
    });
    WatchScreen("profile_panel", [engine]() -> const Kesto::Widget* {
        return engine->GetMainMenu() ? engine->GetMainMenu()->GetProfilePanel() : nullptr;
    });
    WatchScreen("options", [engine] { return engine->GetOptions(); });
    WatchScreen("help", [engine] { return engine->GetHelp(); });
    WatchScreen("hiscores", [engine] { return engine->GetHiScores(); });
    WatchScreen("survival", [engine] { return engine->GetSurvivalChooser(); });
    WatchScreen("pause_menu", [engine] { return engine->GetPauseMenu(); });
    WatchScreen("shop", [engine]() -> const Kesto::Widget* {
        return engine->GetBoard() ? engine->GetBoard()->GetUpgradeShop() : nullptr;
    });
    WatchScreen("career_map", [engine]() -> const Kesto::Widget* { return engine->GetCareerMap(); });
    WatchScreen("briefing", [engine]() -> const Kesto::Widget* {
        return engine->GetBoard() ? engine->GetBoard()->GetBriefing() : nullptr;
    });
    WatchScreen("debriefing", [engine]() -> const Kesto::Widget* {
        return engine->GetBoard() ? engine->GetBoard()->GetDebriefing() : nullptr;
    });
    WatchScreen("debriefing_fail", [engine]() -> const Kesto::Widget* {
        return engine->GetBoard() ? engine->GetBoard()->GetFailureDebriefing() : nullptr;
    });
    // Questions are asked in the real boxes and answered by the script (AnswerBoxes).
    mEngine->useRealQuestion = true;
    // Inside a box's own loop the screens are noted and the box answered after every update.
    mEngine->onUpdate = [this] {
        NoteScreens();
        AnswerOpenBox();
        // A hook may take itself away while it runs.
        const auto hooks = mUpdateHooks;
        // The loop runs over a copy, so a hook may add or remove hooks, itself included, without
        // breaking it. The count check skips one that an earlier hook removed in this round; one
        // added now first runs after the next update.
        for (const auto& [id, hook] : hooks)
            if (mUpdateHooks.count(id))
                hook();
    };
}

PlayHarness::~PlayHarness()
{
    // The trace ends before the application goes (its sound library goes with it).
    mTrace.Detach();
    if (mEngine) {
        // Nothing may wait for a loading thread that outlives the application.
        mEngine->WaitForLoadingThread();
        // The manager holds only a plain pointer to the screen image, so it is cleared before the
        // image is freed; tearing down the engine could otherwise reach freed memory.
        if (auto* manager = Kesto::WidgetManager::OfApp(mEngine.get()); manager && mScreen)
            manager->mScreenImage = nullptr;
    }
    // The screen is a memory image of the application: it goes first.
    mScreen.reset();
    mEngine.reset();
    DebugSettings::Instance().GetValues().noTutorial = mOldNoTutorial;
}

void PlayHarness::Start()
{
    // Seeding comes after Init, so random numbers drawn during it do not shift the sequence the
    // session plays with. All three generators get the same seed, as each feeds its own part of
    // the game.
    mEngine->Init();
    SeedGameRandom(mOptions.seed);
    SetTimeSeed(mOptions.seed);
    Kesto::SeedRandom(mOptions.seed);
    if (mOptions.drawScreen) {
        mScreen = std::make_unique<Kesto::MemoryImage>();
        mScreen->Create(mEngine->mWidth, mEngine->mHeight);
        if (auto* manager = Kesto::WidgetManager::OfApp(mEngine.get()))
            manager->mScreenImage = mScreen.get();
        mEngine->drawWidgets = true;
    }
    // The start-up loading runs to its end before the main thread goes on, so every line it
    // writes comes before the first update's.
    mEngine->StartLoadingThread();
    mEngine->WaitForLoadingThread();
    // Levels build on the main thread, whoever starts them, so every session runs the same way.
    if (KtBoard_Game3* board = Board())
        board->SetSynchronousLoading(true);
    Step();
}

// The result is that of the engine's step, and the loops built on this method stop at the first
// false.
bool PlayHarness::Step()
{
    // What changed since the last step (a level started by a call) carries the last update.
    NoteScreens();
    const bool stepped = mEngine->StepUntilUpdated();
    NoteScreens();
    return stepped;
}

// Screens that change in the same update are traced in the order they were registered here, so
// moving a registration can change recorded traces.
void PlayHarness::WatchScreen(const std::string& name, std::function<const Kesto::Widget*()> find)
{
    mScreens.push_back({name, std::move(find)});
}

void PlayHarness::NoteScreens()
{
    if (!mOptions.traceScreens)
        return;
    for (WatchedScreen& screen : mScreens) {
        // Widgets are compared by address. When a visible one is replaced by another visible one,
        // "visible 1" is written a second time, which marks the new screen in the trace.
        const Kesto::Widget* widget = screen.find();
        // A widget seen for the first time counts as hidden before.
        if (widget != screen.widget) {
            screen.widget = widget;
            screen.visible = false;
        }
        const bool visible = widget != nullptr && widget->mVisible;
        if (visible != screen.visible)
            mTrace.Add("screen", screen.name + " visible " + (visible ? "1" : "0"));
        screen.visible = visible;
    }
}

// Draws the current state once without advancing the game. The same image is used for every call,
// so a caller that wants to compare two frames must copy the first.
Kesto::MemoryImage& PlayHarness::DrawFrame()
{
    if (!mScreen) {
        mScreen = std::make_unique<Kesto::MemoryImage>();
        mScreen->Create(mEngine->mWidth, mEngine->mHeight);
    }
    if (auto* manager = Kesto::WidgetManager::OfApp(mEngine.get())) {
        Kesto::MemoryImage* before = manager->mScreenImage;
        manager->mScreenImage = mScreen.get();
        // Nothing of an earlier frame shows where no widget draws.
        mScreen->ClearAll();
        // A normal repaint draws only widgets marked dirty; on the freshly cleared image that
        // would leave the rest blank.
        manager->MarkAllDirty();
        manager->DrawScreen(nullptr);
        // The earlier target is put back, so a session that draws nowhere goes on doing so after
        // this one frame.
        manager->mScreenImage = before;
    }
    return *mScreen;
}

// Asks the finders directly instead of using what NoteScreens stored, so it also works when
// screens are not traced.
std::vector<std::string> PlayHarness::VisibleScreens() const
{
    std::vector<std::string> names;
    for (const WatchedScreen& screen : mScreens)
        if (const Kesto::Widget* widget = screen.find(); widget != nullptr && widget->mVisible)
            names.push_back(screen.name);
    return names;
}

bool PlayHarness::Steps(int updates)
{
    for (int i = 0; i < updates; ++i)
        if (!Step())
            return false;
    return true;
}

// The condition is tested before each step and once more after the last. With maxUpdates 2 that is
// test, step, test, step, test; with 0 it is tested once and nothing steps. False means either
// that the updates ran out or that a step failed.
bool PlayHarness::StepUntil(const std::function<bool()>& done, int maxUpdates)
{
    for (int i = 0; i < maxUpdates; ++i) {
        if (done())
            return true;
        if (!Step())
            return false;
    }
    return done();
}

int PlayHarness::Updates() const
{
    return mEngine->mUpdateCount;
}

// The message goes straight to the engine's window procedure, without passing through the system's
// message queue.
void PlayHarness::Queue(uint32_t message, uint32_t wParam, int32_t lParam)
{
    mEngine->WindowProc(mEngine->GetMainWindowHandle(), message, wParam, lParam);
}

// Only marks the test as failed; the call that asked goes on and still changes the game.
void PlayHarness::NotInput(const char* call)
{
    // A logged session is played again from its input alone.
    if (mInputObserver)
        ADD_FAILURE() << call << " changes the game without input, which a script cannot hold: "
                      << "use the player's buttons while a session is logged";
}

size_t PlayHarness::AddUpdateHook(std::function<void()> hook)
{
    // Ids count up and are not handed out again, so removing a hook twice cannot take away a newer
    // one.
    mUpdateHooks[mNextHook] = std::move(hook);
    return mNextHook++;
}

void PlayHarness::RemoveUpdateHook(size_t id)
{
    mUpdateHooks.erase(id);
}

void PlayHarness::SetInputObserver(std::function<void(const ScriptEvent&)> observer)
{
    // Replaces any observer set before; an empty function ends the logging and makes NotInput
    // accept direct calls again.
    mInputObserver = std::move(observer);
}

// The Queue methods tell the observer but write no trace line. Their callers write it, so that the
// trace can say "press" or "click" with a name where only coordinates are sent. The event carries
// the number of updates done so far.
void PlayHarness::QueueMove(int x, int y)
{
    if (mInputObserver)
        mInputObserver({Updates(), ScriptEvent::Kind::Move, x, y});
    Queue(WM_MOUSEMOVE, 0, MakeLParam(x, y));
}

void PlayHarness::QueueClick(int x, int y, bool right)
{
    if (mInputObserver)
        mInputObserver({Updates(), right ? ScriptEvent::Kind::RightClick : ScriptEvent::Kind::Click, x, y});
    // The move comes first, so the game knows what lies under the pointer before the button goes
    // down. The button messages carry the mask of buttons held: the pressed one on the way down,
    // none at release. The observer gets one event for all three messages.
    Queue(WM_MOUSEMOVE, 0, MakeLParam(x, y));
    if (right) {
        Queue(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(x, y));
        Queue(WM_RBUTTONUP, 0, MakeLParam(x, y));
    } else {
        Queue(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
        Queue(WM_LBUTTONUP, 0, MakeLParam(x, y));
    }
}

void PlayHarness::QueueChar(char16_t ch)
{
    if (mInputObserver)
        mInputObserver({Updates(), ScriptEvent::Kind::Type, 0, 0, int(ch)});
    Queue(WM_CHAR, ch, 0);
}

void PlayHarness::MoveMouse(int x, int y)
{
    mTrace.Add("input", "move " + std::to_string(x) + " " + std::to_string(y));
    QueueMove(x, y);
}

void PlayHarness::Click(int x, int y)
{
    mTrace.Add("input", "click " + std::to_string(x) + " " + std::to_string(y));
    QueueClick(x, y);
}

void PlayHarness::RightClick(int x, int y)
{
    mTrace.Add("input", "right click " + std::to_string(x) + " " + std::to_string(y));
    QueueClick(x, y, true);
}

// Sends key down and key up but no character message, so text for an input field has to go through
// TypeChar or TypeText.
void PlayHarness::PressKey(int virtualKey)
{
    mTrace.Add("input", "key " + std::to_string(virtualKey));
    if (mInputObserver)
        mInputObserver({Updates(), ScriptEvent::Kind::Key, 0, 0, virtualKey});
    Queue(WM_KEYDOWN, static_cast<uint32_t>(virtualKey), 0);
    Queue(WM_KEYUP, static_cast<uint32_t>(virtualKey), 0);
}

void PlayHarness::CloseWindow()
{
    // A script holds no close request.
    NotInput("CloseWindow");
    mTrace.Add("input", "close window");
    Queue(WM_CLOSE, 0, 0);
}

void PlayHarness::TypeChar(char16_t ch)
{
    mTrace.Add("input", "char " + std::to_string(static_cast<int>(ch)));
    QueueChar(ch);
}

void PlayHarness::TypeText(const std::u16string& text)
{
    std::string utf8;
    // Keeps the trace plain ASCII: other characters are written as a backslash, u and their
    // decimal number, so the letter with code 0xE9 appears with 233. This affects only the trace;
    // the characters are queued unchanged.
    for (char16_t ch : text)
        utf8 += ch < 0x80 ? std::string(1, char(ch)) : "\\u" + std::to_string(int(ch));
    mTrace.Add("input", "type \"" + utf8 + "\"");
    // The trace has one line for the whole text, while the observer gets one event per character.
    for (char16_t ch : text)
        QueueChar(ch);
}

// ---- Dialogs ----------------------------------------------------------------------------

namespace {

// Updates a box is given to appear before the script answers it.
constexpr int kBoxAppears = 50;

// Direct children are tried first, then each child's subtree in turn. If a name occurs more than
// once, a deep match in an early branch wins over a shallower one in a later branch; a path with
// slashes names the part exactly.
KtCandyWidget* FindBelow(KtCandyWidget* widget, const std::string& name)
{
    if (!widget)
        return nullptr;
    if (KtCandyWidget* child = widget->GetChild(name))
        return child;
    for (const auto& [childName, child] : widget->GetNamedChildren())
        if (KtCandyWidget* found = FindBelow(child, name))
            return found;
    return nullptr;
}

} // namespace

// An empty path means the screen itself, a plain name is searched through the whole tree below it,
// and a path with slashes is followed child by child. The result is null for an unknown screen,
// one that does not exist now, or one that is not a KtCandyWidget.
KtCandyWidget* PlayHarness::FindPart(const std::string& screen, const std::string& path) const
{
    KtCandyWidget* widget = nullptr;
    for (const WatchedScreen& watched : mScreens)
        if (watched.name == screen)
            widget = dynamic_cast<KtCandyWidget*>(const_cast<Kesto::Widget*>(watched.find()));
    if (!widget || path.empty())
        return widget;
    if (path.find('/') == std::string::npos)
        return FindBelow(widget, path);
    size_t start = 0;
    while (widget && start <= path.size()) {
        const size_t slash = path.find('/', start);
        // For "a/bc" the first pass finds the slash at 1, takes "a" and moves start to 2; the
        // second finds no slash, takes the rest, "bc", and leaves the loop. A missing part makes
        // widget null, which ends the loop too.
        widget = widget->GetChild(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return widget;
}

bool PlayHarness::PressButton(const std::string& screen, const std::string& path)
{
    return PressWidget(screen + "/" + path, FindPart(screen, path));
}

// True means that a click on the widget's middle was queued, not that the widget took it: another
// one may lie on top, and nothing happens before the next step. A rectangle at x 100 with width 50
// is clicked at x 125.
bool PlayHarness::PressWidget(const std::string& label, KtCandyWidget* widget)
{
    if (!widget || !widget->IsVisibleInTree())
        return false;
    const Kesto::IntRect rect = widget->ComputeBoundingRect();
    const int x = rect.mX + rect.mWidth / 2;
    const int y = rect.mY + rect.mHeight / 2;
    mTrace.Add("input", "press " + label);
    QueueClick(x, y);
    return true;
}

// Answers are used up in the order the boxes open: 1 presses yes, any other value no. They must be
// given before the step that opens the box, because the box runs its own loop and that step does
// not return until it closes.
void PlayHarness::AnswerBoxes(std::initializer_list<int> answers)
{
    mAnswers.insert(mAnswers.end(), answers.begin(), answers.end());
}

void PlayHarness::AnswerOpenBox()
{
    KtQuestionBox* box = nullptr;
    // Only a visible box without a result, whose own loop is running, counts as open. If both
    // qualify, the message box is chosen, as it comes last.
    for (KtQuestionBox* candidate : {static_cast<KtQuestionBox*>(GetConfirmBox()),
                                     static_cast<KtQuestionBox*>(GetMessageBox())})
        if (candidate && candidate->mVisible && candidate->result == kNoAnswer && mEngine->boxRunning)
            box = candidate;
    if (!box) {
        // With no box open, both the wait and the memory of the answered box are reset, so the
        // same box object can be answered again when it next opens.
        mAnsweredBox = nullptr;
        mBoxWait = 0;
        return;
    }
    // After the click the box stays open for a while; without this check the following updates
    // would spend the answers meant for later boxes on it.
    if (box == mAnsweredBox)
        return;
    // Counts updates while the box is open. With an answer ready the click comes at the 50th; with
    // none the test fails at the 1000th and no is answered in that same update. An answer added in
    // between, say at the 300th, is used at once.
    ++mBoxWait;
    if (mAnswers.empty()) {
        if (mBoxWait < 1000)
            return;
        // A box the script did not expect: it is answered no so that the session goes on.
        ADD_FAILURE() << "a box waits for an answer the script does not give";
        mAnswers.push_back(0);
    }
    // The box answers once it has finished appearing (its effect runs well under half a second).
    if (mBoxWait < kBoxAppears)
        return;
    const int answer = mAnswers.front();
    KtButton* button = answer == 1 ? box->yesButton : box->noButton;
    // A one-button notice has only its yes button: any answer closes it, so a session never
    // waits on it forever.
    if (!button)
        button = box->yesButton;
    if (!button)
        return;
    // The answer is taken off the list only once a button to press is known.
    mAnswers.erase(mAnswers.begin());
    mAnsweredBox = box;
    const std::u16string question = box->text1 ? box->text1->GetShownText() : u"";
    mTrace.Add("input", "answer \"" + std::string(question.begin(), question.end()) + "\" " +
                            std::to_string(answer));
    const Kesto::IntRect rect = button->ComputeBoundingRect();
    const int x = rect.mX + rect.mWidth / 2;
    const int y = rect.mY + rect.mHeight / 2;
    // The box is answered by a real click, so an observer logs it like any other input.
    QueueClick(x, y);
}

// Adds documents to a running session as a further archive. The assertions leave the method at the
// first failure, so after one nothing more is mounted.
void PlayHarness::MountDocuments(const std::vector<std::pair<std::string, std::string>>& documents)
{
    KtBoard_Game3* board = Board();
    ASSERT_TRUE(board == nullptr || !board->IsLoading()) << "documents mounted while a level loads";
    auto* archives = dynamic_cast<PakInterface*>(static_cast<PakInterfaceBase*>(LoadPakRegistration()));
    ASSERT_NE(archives, nullptr) << "the session has no archives";
    std::vector<Kesto::PakWriterEntry> entries;
    for (const auto& [name, text] : documents)
        entries.push_back({name, 0, std::vector<uint8_t>(text.begin(), text.end())});
    std::string error;
    const std::optional<std::vector<uint8_t>> bytes = Kesto::BuildPakArchive(entries, &error);
    ASSERT_TRUE(bytes) << error;
    // Each call gets a new file name, mounted1.pak, then mounted2.pak, so an archive already in
    // use is not overwritten. It is mounted by its bare name, which works because the session's
    // folder is the working folder.
    const std::string name = "mounted" + std::to_string(++mMountedDocuments) + ".pak";
    ASSERT_TRUE(Kesto::WritePakBytes((mFolder.Path() / name).string(), *bytes));
    ASSERT_TRUE(archives->AddPakFile(name));
}

std::vector<uint8_t> PlayHarness::ReadPrefDat() const
{
    std::optional<std::vector<uint8_t>> bytes = const_cast<ProfileStore&>(mProfiles).GetStorage().Read();
    // Nothing stored and an empty store both come back as an empty vector.
    return bytes ? *bytes : std::vector<uint8_t>();
}

bool PlayHarness::SkipSplash()
{
    // One key press per step, 16 at most, so a splash that does not go away cannot hang the test.
    // A splash that does not exist gives false, not true.
    for (int i = 0; i < 16 && mEngine->GetSplash() != nullptr && mEngine->GetSplash()->mVisible; ++i) {
        PressKey(VK_SPACE);
        if (!Step())
            return false;
    }
    return mEngine->GetSplash() != nullptr && !mEngine->GetSplash()->mVisible;
}

// ---- Levels -----------------------------------------------------------------------------

KtBoard_Game3* PlayHarness::Board() const
{
    return mEngine->GetBoard();
}

bool PlayHarness::StartLevel(int level, bool survival, int maxUpdates, bool skipStartCutscene)
{
    KtBoard_Game3* board = Board();
    if (board == nullptr)
        return false;
    mTrace.Add("input", "start level " + std::to_string(level) + (survival ? " survival" : ""));
    NotInput("StartLevel");
    board->SetSynchronousLoading(true);
    // Starts the level directly rather than through the menus. With skipStartCutscene off, success
    // only means that the level is loaded and playing; a cutscene or briefing may still cover it.
    board->StartLevel(level, survival);
    if (!StepUntil([board] { return !board->IsLoading() && board->IsPlaying(); }, maxUpdates))
        return false;
    if (!skipStartCutscene)
        return true;
    return EnterLevel();
}

// Parts that are not shown are passed over, so for a level with neither cutscene nor briefing this
// only waits until the board takes input.
bool PlayHarness::EnterLevel()
{
    // The level's start cutscene is skipped the way its button does it, then the briefing that
    // follows it is started; the level plays once both have gone.
    KtBoard_Game3* board = Board();
    if (board == nullptr)
        return false;
    KtComix* player = board->GetCutscenePlayer();
    if (player != nullptr && board->IsComixShown()) {
        mTrace.Add("input", "skip cutscene");
        NotInput("EnterLevel");
        player->Close();
        if (!StepUntil([board] { return !board->IsComixShown(); }, 1000))
            return false;
    }
    return StartBriefing();
}

bool PlayHarness::StartBriefing()
{
    KtBoard_Game3* board = Board();
    KtDialog* briefing = board ? mEngine->GetBriefing() : nullptr;
    if (briefing != nullptr && briefing->mVisible) {
        mTrace.Add("input", "start briefing");
        NotInput("StartBriefing");
        briefing->Hide();
    }
    // The panel plays its closing effect first; the level takes input once it has gone.
    return StepUntil([board, briefing] { return board->CanPlay() && (!briefing || !briefing->mVisible); },
                     1000);
}

// Tries the middle of the item's outline first, then the nearest usable pixel to it. The outputs
// are written only on success; false means an unknown item, an empty outline or no pixel that
// passes.
bool PlayHarness::PointOnItem(const std::string& name, int* x, int* y,
                              const std::function<bool(int x, int y)>& usable) const
{
    const KtPickItem* item = FindPickItem(name);
    if (item == nullptr)
        return false;
    const std::vector<::ItemPoint>& points = item->GetRegion().Points();
    if (points.empty())
        return false;

    // The area centroid; the mean of the corners for an outline without area.
    double area = 0;
    double cx = 0;
    double cy = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const ::ItemPoint& a = points[i];
        const ::ItemPoint& b = points[(i + 1) % points.size()];
        // The cross products add up to twice the signed area, hence the division by 3 * area below
        // instead of 6. For the square (0,0), (2,0), (2,2), (0,2), area is 8 and cx adds up to 24,
        // so the middle is 24 / 24 = 1. A reversed outline flips both signs, which cancel.
        const double cross = double(a.x) * b.y - double(b.x) * a.y;
        area += cross;
        cx += (double(a.x) + b.x) * cross;
        cy += (double(a.y) + b.y) * cross;
    }
    // A single point or a straight line has no area, and dividing by it would give no usable
    // number.
    if (std::abs(area) > 1e-9) {
        cx /= 3 * area;
        cy /= 3 * area;
    } else {
        cx = cy = 0;
        for (const ::ItemPoint& p : points) {
            cx += p.x;
            cy += p.y;
        }
        cx /= double(points.size());
        cy /= double(points.size());
    }
    // Rounds down also below zero, where a cast alone would round towards it: -0.5 becomes -1, not
    // 0.
    const int centreX = static_cast<int>(std::floor(cx));
    const int centreY = static_cast<int>(std::floor(cy));
    const auto takes = [item, &usable](int px, int py) {
        // The caller's test is optional and is asked only about pixels the item itself accepts.
        return item->HitTest(px, py) && (!usable || usable(px, py));
    };
    // The middle can miss the item: in a crescent or an L it may lie outside the outline, and
    // usable may refuse it when something covers it.
    if (takes(centreX, centreY)) {
        *x = centreX;
        *y = centreY;
        return true;
    }

    int minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const ::ItemPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The screen is all the mouse can reach.
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, mEngine->mWidth - 1);
    maxY = std::min(maxY, mEngine->mHeight - 1);
    // The largest value stands for "nothing found yet"; it is still there at the end if no pixel
    // passed, for example when the item lies wholly off screen and the loops do not run.
    long long best = std::numeric_limits<long long>::max();
    for (int py = minY; py <= maxY; ++py) {
        for (int px = minX; px <= maxX; ++px) {
            const long long dx = px - centreX;
            const long long dy = py - centreY;
            // Squared distances are enough to compare: 3 across and 4 down give 25. The cheap
            // distance test comes first and spares most hit tests once a near pixel is known. Of
            // equally near pixels the first found stays, the topmost and then the leftmost.
            if (dx * dx + dy * dy < best && takes(px, py)) {
                best = dx * dx + dy * dy;
                *x = px;
                *y = py;
            }
        }
    }
    return best != std::numeric_limits<long long>::max();
}

// Only queues the move; the item notices the pointer in a later step.
bool PlayHarness::HoverItem(const std::string& name)
{
    int x = 0;
    int y = 0;
    if (!PointOnItem(name, &x, &y))
        return false;
    mTrace.Add("input", "move onto " + name);
    QueueMove(x, y);
    return true;
}

// The caller can pass usable to rule out points where a widget lies over the item. When no point
// is left, nothing is traced or queued.
bool PlayHarness::ClickItem(const std::string& name, const std::function<bool(int x, int y)>& usable)
{
    int x = 0;
    int y = 0;
    if (!PointOnItem(name, &x, &y, usable))
        return false;
    mTrace.Add("input", "click " + name);
    QueueClick(x, y);
    return true;
}

} // namespace PlayTest

// Leak checking in sanitizer builds: fontconfig keeps a few blocks of its own past FcFini in some
// runs (its cache set-up for a fresh home folder, which every session has); they are not the
// game's.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its exact name, hence the C linkage. Each line of
    // the text holds one pattern, and leaks whose call stack matches it are not reported.
    return "leak:libfontconfig.so\n";
}
