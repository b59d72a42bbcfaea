// The real program on a real X server (Xvfb, 1280 x 1024: larger than the game), looked at from
// outside through Xlib as a desktop sees it: the window mode the profile file holds opens after a
// restart, a window the player makes smaller shows the whole book scaled into it and takes clicks
// where its buttons are drawn, full screen shows it scaled into the larger screen and takes
// clicks where they are drawn there too, a screen saver ends when the real pointer moves, a
// message box shown while the game loads paints, takes its click and does not keep a signal from
// ending the program, and the game's window destroyed by another program ends the game with its
// exit save.
// These run only in the CTest entry that starts them under xvfb-run (KESTO_XVFB_TEST=1);
// elsewhere they skip. (They drive a child
// process, so they use POSIX directly.)
#include "engine/pak/PakFormat.h"
#include "engine/pak/PakWriter.h"
#include "game/shell/ProfileStore.h"
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramOutput.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/game/app/ButtonOrangeOnX.h"
#include "tests/game/app/PreparedProfile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kGameTitle = "Zavette Cafe: Gloamtide";

// Where a mapped top-level window of the X server lies.
struct XWindowPlace
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A window may go between the listing of the screen's windows and a question about it (the
// program remakes its window when it tries and refuses OpenGL): that question fails, instead of
// ending the test program.
XErrorHandler gXlibErrorHandler = nullptr;

int IgnoreGoneWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return gXlibErrorHandler ? gXlibErrorHandler(display, error) : 0;
}

class ProgramOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* wanted = std::getenv("KESTO_XVFB_TEST");
        if (!wanted || std::strcmp(wanted, "1") != 0)
            GTEST_SKIP() << "runs in the CTest entry under xvfb-run";
        if (!fs::exists(ZAVETTE_PROGRAM))
            GTEST_FAIL() << "build zavette-cafe first: " << ZAVETTE_PROGRAM;
        mDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(mDisplay, nullptr) << "no X server";
        if (XErrorHandler previous = XSetErrorHandler(IgnoreGoneWindows); previous != IgnoreGoneWindows)
            gXlibErrorHandler = previous;
        mScreenWidth = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        mScreenHeight = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
        ASSERT_GT(mScreenWidth, 1024) << "the screen must be larger than the game";
        ASSERT_GT(mScreenHeight, 768) << "the screen must be larger than the game";
        mProfileFolder = mHome.Folder() / "data" / "Ostrel Games" / "Zavette Cafe Gloamtide";
        mErrPath = mHome.Folder() / "stderr.txt";
    }

    void TearDown() override
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }

    // A profile file with one player and the window mode given (windowed 0: full screen).
    void PrepareProfileFile(uint8_t windowed)
    {
        ProgramTest::WriteOnePlayerProfile(mProfileFolder, windowed);
    }

    uint8_t StoredWindowed() const
    {
        ProfileStore store(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
        store.Load();
        return store.GetHeader().windowed;
    }

    // How the program draws: as the player's program does (it tries OpenGL, and on Xvfb, whose
    // OpenGL is Mesa's software one, refuses it for its own software presenter, making its window
    // anew on the way), or with the software presenter asked for at once.
    enum class Presenter
    {
        Chosen,
        Software,
    };

    pid_t Start(const std::vector<std::string>& args = {}, const std::string& program = ZAVETTE_PROGRAM,
                Presenter presenter = Presenter::Software)
    {
        std::vector<std::string> own = KestoTest::OwnFolders(mHome.Folder());
        own.insert(own.end(), {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "KESTO_DEBUG_OUTPUT=1"});
        std::vector<std::string> replaced = {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_"};
        KestoTest::ChoosePresenter(presenter == Presenter::Software, own, replaced);
        return KestoTest::SpawnProgram(program, args, KestoTest::ProgramEnvironment(own, replaced),
                                       mErrPath.string());
    }

    std::string ErrText() const { return KestoTest::ProgramOutput(mErrPath).Text(); }

    // Kills a program that failed the test, and its message box's process first, which would
    // stay on the screen for the tests after it.
    static void KillWithItsBox(pid_t pid) { KestoTest::KillWithItsChildren(pid); }

    static bool Ended(pid_t pid) { return KestoTest::ProgramOutput::Ended(pid); }

    bool WaitForOutput(pid_t pid, const std::string& text) const
    {
        return KestoTest::ProgramOutput(mErrPath).WaitFor(pid, text);
    }

    // The game's mapped window, as the X server has it.
    std::optional<XWindowPlace> GameWindow() { return ViewableWindow(kGameTitle); }

    // A mapped top-level window with the title, as the X server has it.
    std::optional<XWindowPlace> ViewableWindow(const char* title)
    {
        XSync(mDisplay, False);
        Window root = DefaultRootWindow(mDisplay);
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<XWindowPlace> found;
        if (!XQueryTree(mDisplay, root, &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            // The name as stored, whatever its encoding (SDL's message boxes store UTF-8).
            XTextProperty name{};
            if (!XGetWMName(mDisplay, children[i], &name) || !name.value)
                continue;
            const bool game = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title;
            XFree(name.value);
            XWindowAttributes attributes;
            if (game && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = XWindowPlace{attributes.x, attributes.y, attributes.width, attributes.height};
        }
        if (children)
            XFree(children);
        return found;
    }

    // The game's mapped top-level window itself.
    Window GameWindowId()
    {
        XSync(mDisplay, False);
        Window root = DefaultRootWindow(mDisplay);
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(mDisplay, root, &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(mDisplay, children[i], &name) && name) {
                if (std::strcmp(name, kGameTitle) == 0)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    KestoTest::ChildExit EndBySignal(pid_t pid)
    {
        kill(pid, SIGTERM);
        return KestoTest::WaitForChild(pid, 5ms);
    }

    // Where the screen shows the game's picture: inside the black bars around it (rows and
    // columns wholly black).
    std::optional<XWindowPlace> ShownPicture()
    {
        const Window root = DefaultRootWindow(mDisplay);
        XImage* image = XGetImage(mDisplay, root, 0, 0, unsigned(mScreenWidth), unsigned(mScreenHeight),
                                  AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        std::vector<bool> rowShown(size_t(mScreenHeight), false);
        std::vector<bool> columnShown(size_t(mScreenWidth), false);
        for (int y = 0; y < mScreenHeight; ++y) {
            for (int x = 0; x < mScreenWidth; ++x) {
                if ((XGetPixel(image, x, y) & 0xFFFFFFu) != 0) {
                    rowShown[size_t(y)] = true;
                    columnShown[size_t(x)] = true;
                }
            }
        }
        XDestroyImage(image);
        int top = 0;
        while (top < mScreenHeight && !rowShown[size_t(top)])
            ++top;
        int bottom = mScreenHeight;
        while (bottom > top && !rowShown[size_t(bottom - 1)])
            --bottom;
        int left = 0;
        while (left < mScreenWidth && !columnShown[size_t(left)])
            ++left;
        int right = mScreenWidth;
        while (right > left && !columnShown[size_t(right - 1)])
            --right;
        if (right <= left || bottom <= top)
            return std::nullopt;
        return XWindowPlace{left, top, right - left, bottom - top};
    }

    // Whether the screen has a button's orange at (x, y).
    bool OrangeOnScreen(int x, int y)
    {
        return ProgramTest::ButtonOrangeAt(mDisplay, DefaultRootWindow(mDisplay), x, y);
    }

    // A click of the real pointer at (x, y) of the screen, at a person's pace.
    void ClickAt(int x, int y)
    {
        XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(50ms);
        XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(100ms);
    }

    // The splash clicked through as a person does (a click skips a picture, in the middle of the
    // game's window), until the program says it ended; false when the program ended or stalled.
    bool PastTheSplash(pid_t pid)
    {
        if (!WaitForOutput(pid, "the first splash frame is drawn"))
            return false;
        const KestoTest::ProgramOutput output(mErrPath);
        KestoTest::ChildProgress progress(pid);
        while (!output.Has("the splash ends")) {
            if (Ended(pid) || !progress.Plausible())
                return false;
            if (const std::optional<XWindowPlace> window = GameWindow())
                ClickAt(window->x + window->width / 2, window->y + window->height / 2);
            std::this_thread::sleep_for(200ms);
        }
        return true;
    }

    void TypeText(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            const char name[2] = {*c, 0};
            const KeyCode code = XKeysymToKeycode(mDisplay, XStringToKeysym(name));
            XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
            XSync(mDisplay, False);
            std::this_thread::sleep_for(30ms);
            XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
            XSync(mDisplay, False);
            std::this_thread::sleep_for(70ms);
        }
    }

    // How many different colours the screen shows in the rectangle: a window that was never
    // painted shows one.
    size_t ColoursOnScreen(const XWindowPlace& place)
    {
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), place.x, place.y, unsigned(place.width),
                                  unsigned(place.height), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < place.height; ++y)
            for (int x = 0; x < place.width; ++x)
                colours.insert(XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return colours.size();
    }

    // The middle of a message box's one button, as the screen shows it: in the box's middle
    // column, the first shape above the box's plain bottom edge.
    std::optional<std::pair<int, int>> BoxButton(const XWindowPlace& box)
    {
        const int x = box.x + box.width / 2;
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, box.y, 1, unsigned(box.height), AllPlanes,
                                  ZPixmap);
        if (!image)
            return std::nullopt;
        const unsigned long background = XGetPixel(image, 0, box.height - 1);
        int y = box.height - 1;
        while (y > 0 && XGetPixel(image, 0, y) == background)
            --y;
        const int bottom = y;
        while (y > 0 && XGetPixel(image, 0, y) != background)
            --y;
        XDestroyImage(image);
        if (y <= 0 || bottom - y < 8)
            return std::nullopt;
        return std::pair<int, int>{x, box.y + (y + bottom) / 2};
    }

    // A copy of the program whose data.pak lacks one file; returns the copy.
    fs::path ProgramWithout(const std::string& left)
    {
        return ProgramWithData([&left](std::vector<Kesto::PakWriterEntry>& entries) {
            const size_t before = entries.size();
            std::erase_if(entries,
                          [&left](const Kesto::PakWriterEntry& entry) { return entry.name == left; });
            EXPECT_EQ(entries.size() + 1, before) << left << " is not in data.pak";
        });
    }

    // A copy of the program whose data.pak has one of its text files (UTF-16, as the game's
    // descriptors are) with a line replaced; returns the copy.
    fs::path ProgramWithLineReplaced(const std::string& file, const std::u16string& line,
                                     const std::u16string& replacement)
    {
        return ProgramWithData([&](std::vector<Kesto::PakWriterEntry>& entries) {
            auto entry = std::find_if(entries.begin(), entries.end(),
                                      [&file](const Kesto::PakWriterEntry& e) { return e.name == file; });
            ASSERT_NE(entry, entries.end()) << file << " is not in data.pak";
            std::u16string text(entry->data.size() / 2, u'\0');
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = char16_t(entry->data[2 * i] | entry->data[2 * i + 1] << 8);
            const size_t at = text.find(line);
            ASSERT_NE(at, std::u16string::npos) << file << " has no such line";
            text.replace(at, line.size(), replacement);
            entry->data.clear();
            for (const char16_t c : text) {
                entry->data.push_back(uint8_t(c & 0xFF));
                entry->data.push_back(uint8_t(c >> 8));
            }
        });
    }

    // A copy of the program whose data.pak is the built one changed by `change`; returns the copy.
    fs::path ProgramWithData(const std::function<void(std::vector<Kesto::PakWriterEntry>&)>& change)
    {
        const fs::path built = fs::path(ZAVETTE_PROGRAM).parent_path();
        const fs::path folder = mHome.Folder() / "program";
        fs::create_directories(folder);
        fs::copy_file(ZAVETTE_PROGRAM, folder / "zavette-cafe");
        for (const char* archive : {"loc.pak", "mod.pak"})
            fs::copy_file(built / archive, folder / archive);
        std::ifstream in(built / "data.pak", std::ios::binary);
        const std::vector<uint8_t> coded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> bytes(coded.size());
        Kesto::PakDecodeCopy(bytes.data(), coded.data(), coded.size());
        auto number = [&bytes](size_t at, int length) {
            uint64_t value = 0;
            for (int i = length - 1; i >= 0; --i)
                value = value << 8 | bytes.at(at + size_t(i));
            return value;
        };
        // The directory (flags, name length, name, size, time), then the files in its order.
        std::vector<Kesto::PakWriterEntry> entries;
        std::vector<size_t> sizes;
        size_t at = 8;
        while (!(bytes.at(at) & Kesto::kPakEndFlag)) {
            Kesto::PakWriterEntry entry;
            const size_t length = bytes.at(at + 1);
            entry.name.assign(reinterpret_cast<const char*>(&bytes.at(at + 2)), length);
            at += 2 + length;
            sizes.push_back(size_t(number(at, 4)));
            entry.fileTime = number(at + 4, 8);
            at += 12;
            entries.push_back(std::move(entry));
        }
        ++at;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto start = bytes.begin() + std::ptrdiff_t(at);
            entries[i].data.assign(start, start + std::ptrdiff_t(sizes[i]));
            at += sizes[i];
        }
        change(entries);
        const std::optional<std::vector<uint8_t>> archive = Kesto::BuildPakArchive(entries);
        EXPECT_TRUE(archive && Kesto::WritePakBytes((folder / "data.pak").string(), *archive));
        return folder / "zavette-cafe";
    }

    // Waits (bounded) until the box with the title is on the screen with its text painted. A
    // program whose box never paints may still run its main loop, slowly using CPU time, so the
    // wait has a generous bound on the wall clock too.
    std::optional<XWindowPlace> WaitForPaintedBox(pid_t pid, const char* title)
    {
        KestoTest::ChildProgress progress(pid, 60s, 20s);
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!Ended(pid) && progress.Plausible() && std::chrono::steady_clock::now() < end) {
            const std::optional<XWindowPlace> box = ViewableWindow(title);
            if (box && ColoursOnScreen(*box) >= 3)
                return box;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // Waits for the program to end by itself (it is reaped, its wait status in *status). A
    // program that does not end may still spend CPU time in a loop or wait for X without any:
    // besides the bounds on its CPU time and its being stuck, the wait has one on the wall clock,
    // generous for an exit. One that has not ended by then is killed (with a box it shows), and
    // false returned with a failure.
    bool WaitForEnd(pid_t pid, int* status)
    {
        KestoTest::ChildProgress progress(pid, 60s, 20s);
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (waitpid(pid, status, WNOHANG) != pid) {
            if (!progress.Plausible() || std::chrono::steady_clock::now() >= end) {
                KillWithItsBox(pid);
                waitpid(pid, status, 0);
                ADD_FAILURE() << "the program did not end: "
                              << (progress.Why().empty() ? "a minute went by" : progress.Why());
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Alt+Enter on the real keyboard.
    void PressAltEnter()
    {
        const KeyCode alt = XKeysymToKeycode(mDisplay, XK_Alt_L);
        const KeyCode enter = XKeysymToKeycode(mDisplay, XK_Return);
        XTestFakeKeyEvent(mDisplay, alt, True, CurrentTime);
        XTestFakeKeyEvent(mDisplay, enter, True, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(50ms);
        XTestFakeKeyEvent(mDisplay, enter, False, CurrentTime);
        XTestFakeKeyEvent(mDisplay, alt, False, CurrentTime);
        XSync(mDisplay, False);
    }

    Display* mDisplay = nullptr;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    KestoTest::TempConfigHome mHome;
    fs::path mProfileFolder;
    fs::path mErrPath;
};

// The window mode chosen (the profile file's windowed byte) is the one the program opens in, and
// it still is after a restart: full screen covers the whole screen, a window keeps the game's
// size.
TEST_F(ProgramOnX, TheChosenWindowModeOpensAndStaysAfterARestart)
{
    struct Case
    {
        const char* name;
        uint8_t windowed;
    };
    const Case cases[] = {{"full screen chosen", 0}, {"a window chosen", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareProfileFile(c.windowed);
        for (const char* run : {"first start", "restart"}) {
            SCOPED_TRACE(run);
            const pid_t pid = Start();
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(WaitForOutput(pid, "the first splash frame is drawn")) << ErrText();
            const std::optional<XWindowPlace> place = GameWindow();
            const KestoTest::ChildExit exit = EndBySignal(pid);
            EXPECT_EQ(exit.code, 0) << ErrText();
            ASSERT_TRUE(place.has_value()) << "no game window on the screen";
            if (c.windowed == 0) {
                EXPECT_EQ(place->x, 0);
                EXPECT_EQ(place->y, 0);
                EXPECT_EQ(place->width, mScreenWidth);
                EXPECT_EQ(place->height, mScreenHeight);
            } else {
                EXPECT_EQ(place->width, 1024);
                EXPECT_EQ(place->height, 768);
            }
            EXPECT_EQ(StoredWindowed(), c.windowed);
        }
    }
}

// A screen saver swallows the small shakes of a resting mouse: it ends once the real pointer has
// stood at four distinct places over its window, with no question asked.
TEST_F(ProgramOnX, AScreenSaverEndsWhenTheRealPointerMoves)
{
    PrepareProfileFile(0);
    const pid_t pid = Start({"-screensaver"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForOutput(pid, "the first splash frame is drawn")) << ErrText();
    ASSERT_TRUE(GameWindow().has_value());
    const Window root = DefaultRootWindow(mDisplay);
    // Each position is held until the program could have seen it: the X server reports only the
    // pointer's latest place to a program that has not read the earlier ones. The program reads
    // its events at least once a frame: a second, and some CPU time of its own since the move
    // (on a loaded machine a second may pass without its running), let it.
    const int places[][2] = {{300, 300}, {340, 320}, {380, 340}, {420, 360}, {460, 380}, {500, 400}};
    int moves = 0;
    KestoTest::ChildProgress progress(pid, 20s);
    for (const auto& place : places) {
        if (Ended(pid))
            break;
        XWarpPointer(mDisplay, None, root, 0, 0, 0, 0, place[0], place[1]);
        XSync(mDisplay, False);
        ++moves;
        const long long ticksAtMove = KestoTest::ChildCpuTicks(pid);
        const auto heldFrom = std::chrono::steady_clock::now();
        while (!Ended(pid) && progress.Plausible() &&
               (std::chrono::steady_clock::now() - heldFrom < 1s ||
                KestoTest::ChildCpuTicks(pid) < ticksAtMove + 2) &&
               std::chrono::steady_clock::now() - heldFrom < 30s)
            std::this_thread::sleep_for(25ms);
    }
    // Having seen the last move, it ends at once; a bound after the last move, not only the
    // program's CPU budget (which a program waiting for events spends slowly), fails a program
    // that keeps running promptly.
    const auto lastMove = std::chrono::steady_clock::now();
    while (!Ended(pid) && progress.Plausible() && std::chrono::steady_clock::now() - lastMove < 45s)
        std::this_thread::sleep_for(25ms);
    const bool ended = Ended(pid);
    if (!ended)
        kill(pid, SIGTERM);
    const KestoTest::ChildExit exit = KestoTest::WaitForChild(pid, 5ms);
    EXPECT_TRUE(ended) << "the screen saver kept running after " << moves << " pointer moves";
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0) << ErrText();
    EXPECT_GE(moves, 4) << "it ended before the fourth place";
    EXPECT_EQ(ErrText().find("waits for its answer"), std::string::npos);
}

// A window the player resizes (here the X server resizes it, as a window manager would) shows the
// whole picture scaled into it, not its top-left corner, and a click where a scaled button is
// drawn reaches that button: a point of the main menu's Quit beside its label, (689, 623) in the
// game's 1024 x 768, lies at (538, 486) in an 800 x 600 window, and a click there asks the quit
// question.
TEST_F(ProgramOnX, AResizedWindowShowsTheWholeBookScaledAndTakesClicksWhereItIsDrawn)
{
    PrepareProfileFile(1);
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(PastTheSplash(pid)) << ErrText();
    const Window window = GameWindowId();
    ASSERT_NE(window, Window(0)) << "no game window";
    XResizeWindow(mDisplay, window, 800, 600);
    XSync(mDisplay, False);
    // A still menu is presented again at least once a second; wait until the window's picture is
    // the book scaled (its Quit button's orange at the scaled place), or the program stops.
    const int quitX = 689 * 800 / 1024;
    const int quitY = 623 * 600 / 768;
    // Read from the screen itself (a window being resized may not hand out its own pixels).
    auto orangeAt = [&](int x, int y) {
        Window under = 0;
        int screenX = 0;
        int screenY = 0;
        if (!XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &screenX, &screenY,
                                   &under))
            return false;
        return ProgramTest::ButtonOrangeAt(mDisplay, DefaultRootWindow(mDisplay), screenX, screenY);
    };
    // A still menu is presented at least once a second of its own time: three more CPU seconds
    // of the program are plenty, however loaded the machine.
    bool scaled = false;
    const auto spent = std::chrono::seconds(KestoTest::ChildCpuTicks(pid) / sysconf(_SC_CLK_TCK));
    KestoTest::ChildProgress progress(pid, spent + 3s, 20s);
    while (!scaled && !Ended(pid) && progress.Plausible()) {
        std::this_thread::sleep_for(50ms);
        XWindowAttributes attributes;
        scaled = XGetWindowAttributes(mDisplay, window, &attributes) && attributes.width == 800 &&
                 attributes.height == 600 && orangeAt(quitX, quitY);
    }
    EXPECT_TRUE(scaled) << "the window does not show the book scaled into 800 x 600";
    // The unscaled picture would have the page's cream there: the book is not cropped.
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), quitX, quitY, &rootX, &rootY, &child);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
    XSync(mDisplay, False);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
    XSync(mDisplay, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
    XSync(mDisplay, False);
    EXPECT_TRUE(WaitForOutput(pid, "Question \"quit\" waits for its answer")) << ErrText();
    const KestoTest::ChildExit exit = EndBySignal(pid);
    EXPECT_EQ(exit.code, 0) << ErrText();
}

// A fresh profile starts full screen. On a screen larger than the game the picture is shown
// scaled into it, between black bars, and the mouse goes where the picture is shown: the player
// names herself in the first question (its OK button clicked where the screen shows it) and
// then clicks the main menu's Quit where it is drawn, which asks the quit question. Mapped as
// if unscaled, the first click would miss the OK button and the question would stay.
TEST_F(ProgramOnX, AFreshProfileStartsFullScreenAndTakesClicksWhereTheScaledPictureShowsThem)
{
    fs::remove_all(mProfileFolder);
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(PastTheSplash(pid)) << ErrText();
    // Points of the game's 1024 x 768 picture: the name field, the left of the name question's
    // OK button and the left of the main menu's Quit button.
    const int field[2] = {512, 366};
    const int ok[2] = {345, 490};
    const int quit[2] = {689, 623};
    std::optional<XWindowPlace> picture;
    auto onScreen = [&](const int point[2]) {
        return std::pair<int, int>{picture->x + point[0] * picture->width / 1024,
                                   picture->y + point[1] * picture->height / 768};
    };
    // Wait until the screen shows the name question (its OK button's orange where it is drawn).
    const auto spent = std::chrono::seconds(KestoTest::ChildCpuTicks(pid) / sysconf(_SC_CLK_TCK));
    KestoTest::ChildProgress progress(pid, spent + 5s, 20s);
    bool asked = false;
    while (!asked && !Ended(pid) && progress.Plausible()) {
        std::this_thread::sleep_for(50ms);
        picture = ShownPicture();
        asked = picture && OrangeOnScreen(onScreen(ok).first, onScreen(ok).second);
    }
    ASSERT_TRUE(asked) << "the screen does not show the name question";
    // The 4:3 picture fills the screen's width, centred between bars above and below.
    EXPECT_EQ(picture->x, 0);
    EXPECT_NEAR(picture->width, mScreenWidth, 1);
    EXPECT_NEAR(picture->height, mScreenWidth * 3 / 4, 1);
    EXPECT_NEAR(picture->y, (mScreenHeight - picture->height) / 2, 1);

    ClickAt(onScreen(field).first, onScreen(field).second);
    TypeText("anna");
    ClickAt(onScreen(ok).first, onScreen(ok).second);
    // The question goes; the main menu's Quit shows where it is drawn.
    bool menu = false;
    while (!menu && !Ended(pid) && progress.Plausible()) {
        std::this_thread::sleep_for(50ms);
        menu = !OrangeOnScreen(onScreen(ok).first, onScreen(ok).second) &&
               OrangeOnScreen(onScreen(quit).first, onScreen(quit).second);
    }
    EXPECT_TRUE(menu) << "the name question stayed after its OK button was clicked where it is drawn";
    ClickAt(onScreen(quit).first, onScreen(quit).second);
    EXPECT_TRUE(WaitForOutput(pid, "Question \"quit\" waits for its answer")) << ErrText();
    const KestoTest::ChildExit exit = EndBySignal(pid);
    EXPECT_EQ(exit.code, 0) << ErrText();
}

// A font descriptor with a misspelt command shows its error while the game loads, here over the
// full-screen window: the box paints its text and takes its answer (a click on OK), and the start
// goes on to the main menu, whose Quit is clicked where the scaled picture shows it. The program
// draws as the player's does: the loading thread's box is shown by the main loop, which does
// nothing else meanwhile. The line is the body font's, the first font read, and comes before the
// font asks for any picture (a picture waits while the main loop's first frame is presented): the
// box is asked for at once, while the window is made anew for OpenGL (tried and refused). Shown
// from the loading thread, the box came up before the new window and stayed under it, unseen, and
// the start waited for its answer.
TEST_F(ProgramOnX, AFontErrorBoxPaintsTakesItsAnswerAndTheStartGoesOn)
{
    PrepareProfileFile(0);
    const fs::path program =
        ProgramWithLineReplaced("fonts\\body.txt", u"SetDefaultPointSize 14;", u"SetDefaultPointSise 14;");
    const pid_t pid = Start({}, program.string(), Presenter::Chosen);
    ASSERT_GT(pid, 0);
    const std::optional<XWindowPlace> box = WaitForPaintedBox(pid, "FATAL ERROR");
    if (!box) {
        KillWithItsBox(pid);
        KestoTest::WaitForChild(pid, 5ms);
        FAIL() << "no font error box painted its text: " << ErrText();
    }
    const std::optional<std::pair<int, int>> ok = BoxButton(*box);
    ASSERT_TRUE(ok.has_value()) << "the box shows no button";
    ClickAt(ok->first, ok->second);
    // A box the click did not reach (one covered by the game's window) stays.
    bool boxGone = false;
    {
        KestoTest::ChildProgress progress(pid, 60s, 20s);
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!(boxGone = !ViewableWindow("FATAL ERROR").has_value()) && !Ended(pid) && progress.Plausible() &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
    }
    if (!boxGone) {
        KillWithItsBox(pid);
        KestoTest::WaitForChild(pid, 5ms);
        FAIL() << "the box did not take the click on its OK";
    }
    ASSERT_TRUE(PastTheSplash(pid)) << ErrText();
    // A point of the main menu's Quit button in the game's 1024 x 768, where the screen shows it.
    std::optional<XWindowPlace> picture;
    int quitX = 0;
    int quitY = 0;
    bool menu = false;
    KestoTest::ChildProgress progress(pid, 60s, 20s);
    while (!menu && !Ended(pid) && progress.Plausible()) {
        std::this_thread::sleep_for(50ms);
        picture = ShownPicture();
        if (!picture)
            continue;
        quitX = picture->x + 689 * picture->width / 1024;
        quitY = picture->y + 623 * picture->height / 768;
        menu = OrangeOnScreen(quitX, quitY);
    }
    ASSERT_TRUE(menu) << "the main menu does not show";
    ClickAt(quitX, quitY);
    EXPECT_TRUE(WaitForOutput(pid, "Question \"quit\" waits for its answer")) << ErrText();
    const KestoTest::ChildExit exit = EndBySignal(pid);
    EXPECT_EQ(exit.code, 0) << ErrText();
}

// SIGTERM or SIGHUP while a message box waits for its answer (the font error box, shown while the
// game loads) ends the program as anywhere else: at once, with exit code 0 and the exit save of
// the profile file.
TEST_F(ProgramOnX, ASignalWhileABoxIsOpenEndsTheProgramWithItsExitSave)
{
    const fs::path program = ProgramWithout("fonts\\body.png");
    const fs::path profile = mProfileFolder / "pref.dat";
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        PrepareProfileFile(0);
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(profile, old);
        const pid_t pid = Start({}, program.string());
        ASSERT_GT(pid, 0);
        const std::optional<XWindowPlace> box = WaitForPaintedBox(pid, "FATAL ERROR");
        EXPECT_TRUE(box.has_value()) << "no font error box: " << ErrText();
        kill(pid, signal);
        int status = 0;
        if (!WaitForEnd(pid, &status))
            continue;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ErrText();
        EXPECT_GT(fs::last_write_time(profile), old) << "no exit save";
        ProfileStore store(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
        store.Load();
        EXPECT_EQ(store.GetHeader().windowed, 0);
    }
}

// Another program may destroy any window: the game's window destroyed under it (here from the
// test's own connection) ends the game as a lost X connection does, in a window and in full
// screen: with exit code 0 and its exit save (the window mode switched with Alt+Enter just before
// is in the profile file, which nothing but that save writes after the start), and with no
// process left holding the one-copy lock (the next row's start is a first start, not "already
// running").
TEST_F(ProgramOnX, AWindowDestroyedUnderTheGameEndsItWithItsExitSave)
{
    struct Case
    {
        const char* name;
        uint8_t windowed;
    };
    const Case cases[] = {{"a window", 1}, {"full screen", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareProfileFile(c.windowed);
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForOutput(pid, "the first splash frame is drawn")) << ErrText();
        EXPECT_EQ(ErrText().find("already running"), std::string::npos) << ErrText();
        PressAltEnter();
        const bool switched = c.windowed != 0;
        bool shown = false;
        KestoTest::ChildProgress progress(pid, 60s, 20s);
        while (!shown && !Ended(pid) && progress.Plausible()) {
            std::this_thread::sleep_for(50ms);
            const std::optional<XWindowPlace> place = GameWindow();
            shown = place && (place->width == mScreenWidth) == switched;
        }
        const Window window = GameWindowId();
        if (!shown || window == 0) {
            KillWithItsBox(pid);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "Alt+Enter did not switch the window mode: " << ErrText();
            continue;
        }
        XDestroyWindow(mDisplay, window);
        XSync(mDisplay, False);
        int status = 0;
        if (!WaitForEnd(pid, &status))
            continue;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ErrText();
        EXPECT_EQ(StoredWindowed(), switched ? 0 : 1) << "no exit save";
    }
}

// A signal ends the game, and another program destroys the game's window while it ends: once its
// main loop is over (it no longer reads what the X server tells it), before it lets go of its
// window. The game's last requests about that window fail, which is no reason to end otherwise
// than with exit code 0; and the exit save is made. (Whether the failure of the last request
// reaches the game before its connection closes varies from run to run: five runs show it.)
TEST_F(ProgramOnX, AWindowDestroyedWhileTheGameEndsLeavesExitCode0AndTheSave)
{
    const fs::path profile = mProfileFolder / "pref.dat";
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PrepareProfileFile(1);
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(profile, old);
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForOutput(pid, "the first splash frame is drawn")) << ErrText();
        const Window window = GameWindowId();
        EXPECT_NE(window, Window(0)) << "no game window";
        kill(pid, SIGTERM);
        // The main loop's end is told by the run's figures it writes then.
        const KestoTest::ProgramOutput output(mErrPath);
        while (!Ended(pid) && !output.Has("Seconds       ="))
            std::this_thread::sleep_for(200us);
        if (window != 0) {
            XDestroyWindow(mDisplay, window);
            XSync(mDisplay, False);
        }
        int status = 0;
        if (!WaitForEnd(pid, &status))
            continue;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ErrText();
        EXPECT_GT(fs::last_write_time(profile), old) << "no exit save";
    }
}

} // namespace
