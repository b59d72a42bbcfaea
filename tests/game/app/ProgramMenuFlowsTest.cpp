// The real program on an X server of the test's own (Xvfb, 1280 x 1024), walked through the
// level's menus and the book with the real pointer and keyboard, at a person's pace, on the
// shipped sample data. Each row walks one path and then makes the next click a person would make:
// a cook on the floor (the heroine must walk there: the aisle in front of that cook changes on
// the screen) or a button of the book (the screen it leads to must show: the picture matches the
// one that screen showed earlier in the run). Rows share a run of the program where their paths
// follow each other. The same hand also clicks with the keyboard's focus moved away from the game,
// where other desktops keep it. (POSIX and Xlib: it drives a child process from outside, as a
// desktop does.)
#include "engine/fonts/ImageFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/pak/PakInterface.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/XmlHelpers.h"
#include "platform/MessageBox.h"
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramOutput.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/app/base/XServer.h"
#include "tests/engine/app/base/XWindows.h"
#include "tests/engine/fonts/FontTestHost.h"
#include "tests/game/app/BuiltDocuments.h"
#include "tests/game/app/ButtonOrange.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kGameTitle = "Zavette Cafe: Gloamtide";
constexpr unsigned long kEscape = 0xff1b;
constexpr unsigned long kReturn = 0xff0d;
// Two looks at least this far apart that see the same picture, with the program given at least
// this much of a core between them (in clock ticks of 10 ms): the picture stands still. A
// picture caught while the program got no time for a frame looks still however far apart the
// looks are: on a busy machine a starved program shows a dialog half faded in for seconds.
constexpr auto kStillGap = 400ms;
constexpr long long kStillTicks = 3;

// A point of the game's 1024 x 768 picture.
struct Point
{
    int x;
    int y;
};

// Where things are on the game's screens.
namespace At {
constexpr Point kRest{430, 160}; // the pointer's resting place: nothing there answers it
constexpr Point kCareer{749, 216};
constexpr Point kSurvival{749, 292};
constexpr Point kScores{749, 368};
constexpr Point kSettings{749, 444};
constexpr Point kHelp{749, 520};
constexpr Point kMapBack{152, 683};
constexpr Point kMapPlay{749, 656};
constexpr Point kMapDay2{177, 348};
constexpr Point kMapDay3{245, 348};
constexpr Point kMapDay5{381, 348};
constexpr Point kMapDay6{449, 348};
constexpr Point kChooserCafe1{368, 262};
constexpr Point kChooserPlay{652, 656};
constexpr Point kChooserCancel{847, 656};
constexpr Point kScoresClose{512, 716};
constexpr Point kOptionsFullScreen{490, 442};
constexpr Point kOptionsApply{412, 546};
constexpr Point kOptionsCancel{612, 546};
constexpr Point kHelpClose{512, 690};
constexpr Point kPauseResume{747, 266};
constexpr Point kPauseRestart{747, 338};
constexpr Point kPauseSettings{747, 410};
constexpr Point kPauseHelp{747, 482};
constexpr Point kPauseMainMenu{747, 586};
constexpr Point kQuestionYes{412, 490};
constexpr Point kQuestionNo{612, 490};
constexpr Point kBriefingStart{512, 614};
constexpr Point kBriefingStartBody{445, 614}; // the Start button beside its label
// Buttons beside their labels: the career map's Play and the main menu's Options.
constexpr Point kMapPlayBody{680, 656};
constexpr Point kSettingsBody{680, 444};
constexpr Point kQuitBody{689, 623}; // the main menu's Quit beside its label
// The players page and the name panel.
constexpr Point kProfileTab{994, 155}; // opens the players page, and closes it
constexpr Point kNewPlayer{274, 556};
constexpr Point kDeletePlayer{274, 688};
constexpr Point kNameCancel{612, 490};
// The body of a day's start cutscene's Continue button, beside its label.
constexpr Point kCutsceneContinueBody{838, 742};
// The result's buttons beside their labels.
constexpr Point kResultReplayBody{247, 632};
constexpr Point kResultMenuBody{627, 632};
constexpr Point kResultMenu{702, 614};
// The failure panel's buttons beside their labels.
constexpr Point kFailReplayBody{337, 632};
constexpr Point kFailMenuBody{537, 632};
// The HUD's Menu.
constexpr Point kHudMenu{698, 29};
// The first cafe's left and right cooks, and the aisle where the heroine stands at each.
constexpr Point kCooks[2] = {{330, 270}, {694, 270}};
constexpr Point kCookAisles[2] = {{330, 400}, {694, 400}};
} // namespace At

// A screen as sampled: the picture's colours on a grid of game points.
using Samples = std::vector<uint32_t>;

// The share of samples that two pictures have (nearly) alike.
double Alike(const Samples& a, const Samples& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool near = true;
        for (int shift : {0, 8, 16}) {
            const int d = int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff);
            near = near && d > -24 && d < 24;
        }
        same += near ? 1 : 0;
    }
    return double(same) / double(a.size());
}

// Which pixels of a picture show a text: width x height, row by row.
struct Ink
{
    int width = 0;
    int height = 0;
    std::vector<bool> pixels;
    size_t Count() const { return size_t(std::count(pixels.begin(), pixels.end(), true)); }
};

// The main menu's greeting of a player as the game means to show it: where it lies on the game's
// screen (the built ui.xml's "player" text, placed by the dialogs around it), its colour, and its
// words (the built loc.xml's text with the name in it) drawn on one line with its font out of the
// built data.pak, the face alone without its shadow.
struct Greeting
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uint32_t colour = 0; // 0xRRGGBB
    std::u16string words;
    // The characters of the words that the font does not draw (U+XXXX each).
    std::string undrawn;
    // The face's cover of each pixel (0..255), width x height, row by row.
    int faceWidth = 0;
    int faceHeight = 0;
    std::vector<uint8_t> face;
};

Greeting GreetingFor(const fs::path& built, const std::u16string& name)
{
    Greeting greeting;
    pugi::xml_document ui;
    pugi::xml_document loc;
    EXPECT_TRUE(ui.load_string(ProgramTest::BuiltDocument(built / "data.pak", "cfg\\ui.xml").c_str()));
    EXPECT_TRUE(loc.load_string(ProgramTest::BuiltDocument(built / "loc.pak", "cfg\\loc.xml").c_str()));
    const pugi::xml_node root = ui.child("root");
    const pugi::xml_node menu = root.find_child_by_attribute("element", "name", "main_menu");
    const pugi::xml_node text = menu.find_node([](pugi::xml_node node) {
        return std::string(node.name()) == "element" &&
               std::string(node.attribute("name").value()) == "player";
    });
    if (!text) {
        ADD_FAILURE() << "the main menu has no greeting";
        return greeting;
    }
    for (pugi::xml_node node = text; node && node != root; node = node.parent()) {
        greeting.x += node.attribute("x").as_int();
        greeting.y += node.attribute("y").as_int();
    }
    greeting.width = text.attribute("width").as_int();
    greeting.height = text.attribute("height").as_int();
    const pugi::xml_node normal = text.find_child_by_attribute("textattr", "id", "normal");
    greeting.colour = uint32_t(std::stoul(normal.attribute("color").value(), nullptr, 16) & 0xFFFFFF);
    const std::string label = text.attribute("label").value();
    greeting.words = XmlUtf8ToWide(
        loc.child("root").find_child_by_attribute("loc", "id", label.c_str()).attribute("text").value());
    const std::u16string variable = u"%profile_name%";
    if (const size_t at = greeting.words.find(variable); at != std::u16string::npos)
        greeting.words.replace(at, variable.size(), name);

    PakInterface pak;
    EXPECT_TRUE(pak.AddPakFile((built / "data.pak").string()));
    Kesto::FontTestHost host;
    const pugi::xml_node entry =
        root.find_child_by_attribute("font", "name", normal.attribute("font").value());
    Kesto::ImageFont font(&host, entry.attribute("face").value());
    font.AddTag("noshadow");
    for (char16_t c : greeting.words)
        if (c != u' ' && font.CharWidth(c) <= 0) {
            char code[12];
            std::snprintf(code, sizeof code, " U+%04X", unsigned(c));
            greeting.undrawn += code;
        }
    Kesto::MemoryImage image;
    const int lineHeight = std::max(1, font.GetHeight());
    image.Create(font.StringWidth(greeting.words) + 2 * lineHeight, 3 * lineHeight);
    Kesto::Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Kesto::ColorRgba(255, 255, 255, 255));
    g.DrawString(greeting.words, lineHeight, lineHeight + font.GetAscent());
    // The face's cover, cut to where it is.
    const uint32_t* pixels = image.GetPixels();
    const auto cover = [&](int x, int y) {
        return uint8_t(pixels[size_t(y) * size_t(image.GetWidth()) + size_t(x)] >> 24);
    };
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (cover(x, y) != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return greeting;
    greeting.faceWidth = right - left + 1;
    greeting.faceHeight = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            greeting.face.push_back(cover(x, y));
    return greeting;
}

// How far the screen's ink is from the drawn face where they agree best: the pixels the face
// covers (nearly) wholly that show no ink, and the pixels of ink that the face leaves (nearly)
// bare, anywhere in the screen's rectangle. 0 where the screen shows exactly these words; a
// letter more or less, or an accent, leaves its pixels over. The pixels a face covers only in
// part count either way: over the page they show the page's colour, over the shadow the ink's.
size_t Mismatch(const Greeting& greeting, const Ink& screen)
{
    constexpr uint8_t kWhole = 230;
    constexpr uint8_t kBare = 50;
    const size_t screenInk = screen.Count();
    size_t best = screenInk + greeting.face.size();
    for (int dy = 0; dy + greeting.faceHeight <= screen.height; ++dy)
        for (int dx = 0; dx + greeting.faceWidth <= screen.width; ++dx) {
            size_t unshown = 0;
            size_t explained = 0; // ink under the face's cover
            for (int y = 0; y < greeting.faceHeight; ++y)
                for (int x = 0; x < greeting.faceWidth; ++x) {
                    const uint8_t cover = greeting.face[size_t(y) * size_t(greeting.faceWidth) + size_t(x)];
                    const bool ink = screen.pixels[size_t(y + dy) * size_t(screen.width) + size_t(x + dx)];
                    unshown += cover >= kWhole && !ink;
                    explained += ink && cover > kBare;
                }
            best = std::min(best, unshown + (screenInk - explained));
        }
    return best;
}

class ProgramMenuFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(ZAVETTE_PROGRAM))
            GTEST_FAIL() << "build zavette-cafe first: " << ZAVETTE_PROGRAM;
        mServer = std::make_unique<KestoTest::XServer>();
        if (mServer->Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        mDesktop = std::make_unique<KestoTest::XDesktop>(mServer->Display());
        ASSERT_TRUE(mDesktop->IsOpen());
        mProfileFolder = mHome.Folder() / "data" / "Ostrel Games" / "Zavette Cafe Gloamtide";
        mErrPath = mHome.Folder() / "stderr.txt";
        mProgram = mHome.Folder() / "program" / "zavette-cafe";
        // The program with the built archives, a day 2 of its own that is over, won, as soon as it
        // starts (the result screen of a recorded day), and a day 6 that is over, lost, as soon as
        // it starts.
        const fs::path built = fs::path(ZAVETTE_PROGRAM).parent_path();
        fs::create_directories(mProgram.parent_path());
        fs::copy_file(ZAVETTE_PROGRAM, mProgram);
        for (const char* archive : {"data.pak", "loc.pak"})
            fs::copy_file(built / archive, mProgram.parent_path() / archive);
        ProgramTest::WriteShortDays(built / "data.pak", {{"cfg\\l002.xml"}, {"cfg\\l006.xml", false}},
                                    mProgram.parent_path() / "mod.pak");
    }

    void TearDown() override
    {
        if (mPid > 0)
            End();
        mDesktop.reset();
    }

    // How the program is started.
    struct StartWith
    {
        // A windowed player file without a player; else a player with the days up to `progress`
        // open.
        bool firstStart = false;
        int progress = 3;
        // The player file's window mode is full screen.
        bool fullScreen = false;
        // The program draws as the player's does: it tries OpenGL (on Xvfb, Mesa's software one,
        // which it refuses for its own software presenter). Else the software presenter at once.
        bool triesOpenGl = false;
        // A button (2 middle, 3 right) the hand presses on the game's window as soon as it shows
        // and lets go when that window goes or the splash's first frame is drawn; 0 for none.
        unsigned buttonHeldAsItShows = 0;
    };

    // The player file and the program, up to its still main menu (on a first start, the name
    // prompt over it).
    void Start(bool firstStart)
    {
        StartWith with;
        with.firstStart = firstStart;
        Start(with);
    }
    void Start(const StartWith& with)
    {
        if (with.firstStart) {
            fs::remove_all(mProfileFolder);
            ProfileStore store(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
            store.Load();
            store.GetHeader().windowed = 1;
            store.Save();
        } else {
            ProgramTest::WriteWindowedPlayer(mProfileFolder, with.progress);
        }
        if (with.fullScreen) {
            ProfileStore store(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
            store.Load();
            store.GetHeader().windowed = 0;
            store.Save();
        }
        std::vector<std::string> own = KestoTest::OwnFolders(mHome.Folder());
        own.insert(own.end(), {"SDL_VIDEODRIVER=x11", "DISPLAY=" + mServer->Display(),
                               "SDL_AUDIODRIVER=dummy", "KESTO_DEBUG_OUTPUT=1"});
        std::vector<std::string> replaced = {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_", "DISPLAY="};
        KestoTest::ChoosePresenter(!with.triesOpenGl, own, replaced);
        mPid = KestoTest::SpawnProgram(mProgram.string(), {}, KestoTest::ProgramEnvironment(own, replaced),
                                       mErrPath.string());
        ASSERT_GT(mPid, 0);
        if (with.buttonHeldAsItShows != 0) {
            // The hand waits on the mouse: it presses at the first sight of the window.
            std::optional<KestoTest::XDesktop::Window> shown;
            const auto windowNow = [&]() -> std::optional<KestoTest::XDesktop::Window> {
                const std::vector<KestoTest::XDesktop::Window> windows = mDesktop->Windows(kGameTitle);
                return windows.empty() ? std::nullopt : std::optional(windows.front());
            };
            KestoTest::ChildProgress progress(mPid);
            while (!(shown = windowNow()) && Running() && progress.Plausible())
                std::this_thread::sleep_for(2ms);
            ASSERT_TRUE(shown.has_value()) << "the game's window never showed: " << Err();
            mDesktop->Press(shown->x + shown->width / 3, shown->y + shown->height / 3,
                            with.buttonHeldAsItShows);
            // The eyes stay on the screen: the button comes up as soon as the window goes, or as
            // the splash shows on it.
            for (std::optional<KestoTest::XDesktop::Window> now = shown;
                 now && now->id == shown->id && Running() && progress.Plausible() &&
                 !KestoTest::ProgramOutput(mErrPath).Has("the first splash frame is drawn");
                 now = windowNow())
                std::this_thread::sleep_for(2ms);
            mDesktop->Release(with.buttonHeldAsItShows);
        }
        ASSERT_TRUE(KestoTest::ProgramOutput(mErrPath).WaitFor(mPid, "the first splash frame is drawn")) << Err();
        // A click skips a picture of the splash; the book comes after it.
        KestoTest::ChildProgress progress(mPid);
        while (!KestoTest::ProgramOutput(mErrPath).Has("the splash ends") && Running() && progress.Plausible()) {
            Click(At::kRest);
            std::this_thread::sleep_for(300ms);
        }
        ASSERT_TRUE(Still(&mMainMenu)) << "the main menu does not settle";
    }

    void End()
    {
        kill(mPid, SIGTERM);
        const KestoTest::ChildExit exit = KestoTest::WaitForChild(mPid, 5ms);
        EXPECT_EQ(exit.code, 0) << Err();
        mPid = -1;
    }

    std::string Err() const { return KestoTest::ProgramOutput(mErrPath).Text(); }
    bool Running() const { return !KestoTest::ProgramOutput::Ended(mPid); }

    // Where the game's picture lies on the screen: its window, or the 4:3 part of it the picture
    // is scaled into.
    std::optional<KestoTest::XDesktop::Window> Picture()
    {
        std::vector<KestoTest::XDesktop::Window> windows = mDesktop->Windows(kGameTitle);
        if (windows.size() != 1)
            return std::nullopt;
        KestoTest::XDesktop::Window place = windows.front();
        const int width = std::min(place.width, place.height * 4 / 3);
        const int height = width * 3 / 4;
        place.x += (place.width - width) / 2;
        place.y += (place.height - height) / 2;
        place.width = width;
        place.height = height;
        return place;
    }

    std::optional<Point> OnScreen(Point p)
    {
        const std::optional<KestoTest::XDesktop::Window> picture = Picture();
        if (!picture)
            return std::nullopt;
        return Point{picture->x + p.x * picture->width / 1024, picture->y + p.y * picture->height / 768};
    }

    // The picture's colours on a grid of game points inside the rectangle (left, top, width,
    // height of the game's screen).
    Samples Sample(int left = 0, int top = 0, int width = 1024, int height = 768, int step = 8)
    {
        Samples samples;
        const std::optional<KestoTest::XDesktop::Window> picture = Picture();
        if (!picture)
            return samples;
        // Only the part of the screen that holds the rectangle is read.
        const auto column = [&](int x) { return x * picture->width / 1024; };
        const auto row = [&](int y) { return y * picture->height / 768; };
        const int x0 = column(left);
        const int y0 = row(top);
        const int readWidth = column(left + width - 1) + 1 - x0;
        const int readHeight = row(top + height - 1) + 1 - y0;
        const std::vector<uint32_t> pixels =
            mDesktop->Pixels(picture->x + x0, picture->y + y0, readWidth, readHeight);
        if (pixels.size() != size_t(readWidth) * size_t(readHeight))
            return samples;
        for (int y = top; y < top + height; y += step)
            for (int x = left; x < left + width; x += step)
                samples.push_back(pixels[size_t(row(y) - y0) * size_t(readWidth) + size_t(column(x) - x0)]);
        return samples;
    }

    // Whether a button's orange shows at the point.
    bool ButtonAt(Point p)
    {
        const Samples samples = Sample(p.x, p.y, 1, 1, 1);
        return samples.size() == 1 && ProgramTest::IsButtonOrange(samples[0]);
    }

    // The pointer to a point of the picture, as a hand moves it.
    void MoveTo(Point p)
    {
        if (const std::optional<Point> at = OnScreen(p))
            mDesktop->MoveTo(at->x, at->y);
        std::this_thread::sleep_for(150ms);
    }

    // A click at a person's pace; the pointer then rests where nothing answers it, so that the
    // screen shows no hover and no drawn cursor over what is compared. beforePress (when given)
    // runs right before the button goes down.
    void Click(Point p, const std::function<void()>& beforePress = {})
    {
        const std::optional<Point> at = OnScreen(p);
        if (!at)
            return;
        mDesktop->MoveTo(at->x, at->y);
        std::this_thread::sleep_for(200ms);
        if (beforePress)
            beforePress();
        mDesktop->Press(at->x, at->y);
        std::this_thread::sleep_for(80ms);
        mDesktop->Release();
        std::this_thread::sleep_for(150ms);
        MoveTo(At::kRest);
    }

    // A rolling chord: the left button pressed at one point and held while the pointer moves to
    // another, where the right button goes down as the left comes up, both at once (the program
    // reads them together); the right comes up 0.4 s later, and the pointer then rests.
    void RollingChord(Point from, Point onto)
    {
        const std::optional<Point> start = OnScreen(from);
        const std::optional<Point> end = OnScreen(onto);
        if (!start || !end)
            return;
        mDesktop->MoveTo(start->x, start->y);
        std::this_thread::sleep_for(200ms);
        mDesktop->Press(start->x, start->y);
        std::this_thread::sleep_for(200ms);
        for (int step = 1; step <= 4; ++step) {
            mDesktop->MoveTo(start->x + (end->x - start->x) * step / 4,
                             start->y + (end->y - start->y) * step / 4);
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(200ms);
        mDesktop->PressAndRelease(3, 1);
        std::this_thread::sleep_for(400ms);
        mDesktop->Release(3);
        std::this_thread::sleep_for(150ms);
        MoveTo(At::kRest);
    }

    void Escape()
    {
        mDesktop->KeyDown(kEscape);
        std::this_thread::sleep_for(80ms);
        mDesktop->KeyUp(kEscape);
        std::this_thread::sleep_for(300ms);
    }

    // A key pressed and released at a person's pace; letters are their own key symbols.
    void Key(unsigned long keysym)
    {
        mDesktop->KeyDown(keysym);
        std::this_thread::sleep_for(60ms);
        mDesktop->KeyUp(keysym);
        std::this_thread::sleep_for(60ms);
    }

    void Type(const std::string& letters)
    {
        for (char letter : letters)
            Key(static_cast<unsigned char>(letter));
    }

    // A name typed as a person types it: each letter on its key, a capital with Shift (the
    // letters beyond ASCII on the keys the layout has for them, see XDesktop::AddKey).
    void TypeName(const std::u16string& name)
    {
        constexpr unsigned long kShift = 0xffe1;
        for (char16_t c : name) {
            // Latin-1's letters are their own key symbols; a capital's key is its small letter's.
            const bool capital = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
            const unsigned long keysym = capital ? c + 0x20 : c;
            if (capital)
                mDesktop->KeyDown(kShift);
            Key(keysym);
            if (capital)
                mDesktop->KeyUp(kShift);
        }
    }

    // Which pixels of the game's screen in the rectangle show the colour (0xRRGGBB) of a text,
    // read at the picture's own pixels (the game's window shows it unscaled).
    Ink InkOnScreen(int left, int top, int width, int height, uint32_t colour)
    {
        Ink ink;
        const std::optional<KestoTest::XDesktop::Window> picture = Picture();
        if (!picture || picture->width != 1024)
            return ink;
        const std::vector<uint32_t> pixels =
            mDesktop->Pixels(picture->x + left, picture->y + top, width, height);
        if (pixels.size() != size_t(width) * size_t(height))
            return ink;
        ink.width = width;
        ink.height = height;
        for (uint32_t pixel : pixels) {
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int((pixel >> shift) & 0xff) - int((colour >> shift) & 0xff)) <= 48;
            ink.pixels.push_back(near);
        }
        return ink;
    }

    // The players file holds the one player, current.
    bool OnlyPlayer(const std::u16string& name)
    {
        std::ifstream in(mProfileFolder / ProfileStore::kFileName, std::ios::binary);
        ProfileStore store(std::make_unique<MemoryProfileStorage>());
        static_cast<MemoryProfileStorage&>(store.GetStorage()).mBytes =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        store.Load();
        std::vector<PlayerProfile> records;
        store.ListProfiles(records);
        const auto narrow = [](const std::u16string& wide) { return Kesto::Platform::Utf16ToUtf8(wide); };
        std::string names;
        for (const PlayerProfile& record : records)
            names += (names.empty() ? "" : ", ") + narrow(record.GetName());
        if (records.size() == 1 && records[0].GetName() == name && store.HasProfile() &&
            store.GetProfile().GetName() == name)
            return true;
        mWhy += "; the players file holds " + names + ", current " +
                (store.HasProfile() ? narrow(store.GetProfile().GetName()) : std::string("none"));
        return false;
    }

    // Waits, with bounds on the program's CPU time and on its being stuck, until `shown` holds.
    bool WaitUntil(const std::function<bool()>& shown, const char* what, std::chrono::seconds cpuSeconds = 8s)
    {
        // The program's own time bounds the wait, however loaded the machine; a program that
        // waits for input spends it slowly, so a wait also ends after 20 s in which the program
        // got a CPU second.
        const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
        const long long from = KestoTest::ChildCpuTicks(mPid);
        const auto began = std::chrono::steady_clock::now();
        const auto spent = std::chrono::seconds(from / ticksPerSecond);
        KestoTest::ChildProgress progress(mPid, spent + cpuSeconds, 60s);
        while (Running() && progress.Plausible() &&
               (std::chrono::steady_clock::now() - began < 20s ||
                KestoTest::ChildCpuTicks(mPid) - from < ticksPerSecond)) {
            if (shown())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        mWhy += std::string(mWhy.empty() ? "" : "; ") + "no " + what;
        return false;
    }

    // Waits until what `look` sees stands still: two looks at least 400 ms apart, between which
    // the program had time for frames, see it alike. Keeps the last look.
    bool StandsStill(const std::function<Samples()>& look, const char* what, Samples* kept = nullptr)
    {
        Samples last = look();
        long long lastTicks = KestoTest::ChildCpuTicks(mPid);
        return WaitUntil([&] {
            std::this_thread::sleep_for(kStillGap);
            const long long ticks = KestoTest::ChildCpuTicks(mPid);
            if (ticks - lastTicks < kStillTicks)
                return false;
            Samples now = look();
            const bool still = !now.empty() && Alike(last, now) > 0.995;
            last = std::move(now);
            lastTicks = ticks;
            if (still && kept)
                *kept = last;
            return still;
        }, what);
    }

    // Waits until the picture stands still, and keeps it.
    bool Still(Samples* kept = nullptr)
    {
        return StandsStill([&] { return Sample(); }, "still picture", kept);
    }

    // Waits until the picture is no longer `before` and has stood still; keeps the new picture.
    bool Changes(const Samples& before, Samples* kept = nullptr)
    {
        if (!WaitUntil([&] { return Alike(Sample(), before) < 0.97; }, "change of the screen"))
            return false;
        return Still(kept);
    }

    // Waits until the picture is (nearly) the one kept and has stood still: a page still
    // turning looks nearly like the page it ends on, and a person waits for it to end before
    // clicking.
    bool Shows(const Samples& screen)
    {
        return !screen.empty() && WaitUntil([&] { return Alike(Sample(), screen) > 0.99; }, "screen seen before") &&
               Still();
    }

    // A click that must lead to another screen, which is kept.
    bool ClickLeadsOn(Point p, Samples* kept)
    {
        const Samples before = Sample();
        Click(p);
        return Changes(before, kept);
    }

    // A click that leads to a book screen: kept the first time, the same picture after that.
    bool Open(Point p, Samples* screen)
    {
        if (!screen->empty()) {
            Click(p);
            return Shows(*screen);
        }
        return ClickLeadsOn(p, screen);
    }

    // A click on a cook: the heroine walks to the aisle in front of it and stays there. The aisle
    // is looked at once nothing moves in it (she may still be walking from the last click, and a
    // dialog may still be fading out over it); after the click it must show her. Standing there
    // she changes only a small part of it, less than her walking figure does: her walk is seen in
    // what stays, not in the frames that happen to be caught while she walks, which are few when
    // the machine is busy.
    bool CookClickActs()
    {
        const int cook = mNextCook;
        mNextCook = 1 - mNextCook;
        MoveTo(At::kRest);
        const Point aisle = At::kCookAisles[cook];
        const auto lookAtAisle = [&] { return Sample(aisle.x - 40, aisle.y - 90, 80, 130, 4); };
        Samples before;
        if (!StandsStill(lookAtAisle, "still aisle before the click", &before))
            return false;
        Click(At::kCooks[cook]);
        return WaitUntil([&] { return Alike(lookAtAisle(), before) < 0.97; }, "walk of the heroine to the cook clicked");
    }

    // The pause menu opened with Escape from the playing floor, kept as it shows this time. The
    // book covers most of the floor, which tells it from what the floor changes by itself (the
    // heroine still walking to the cook clicked last).
    bool OpenPause()
    {
        const Samples before = Sample();
        Escape();
        return WaitUntil([&] { return Alike(Sample(), before) < 0.5; }, "pause menu over the floor") &&
               Still(&mPause);
    }

    // The pause menu's Resume: the floor shows again.
    bool Resume()
    {
        Click(At::kPauseResume);
        return WaitUntil([&] { return Alike(Sample(), mPause) < 0.97; }, "floor after Resume");
    }

    // The day's briefing, once it has come and stands still: the day loads first, and a
    // starved program can leave the screen before it standing still for a while.
    bool BriefingShows(Samples* kept = nullptr)
    {
        return WaitUntil([&] { return ButtonAt(At::kBriefingStartBody); }, "briefing") && Still(kept);
    }

    // The briefing's start; the floor then plays (the first cook is the next one clicked).
    bool StartDay()
    {
        Samples briefing;
        if (!BriefingShows(&briefing))
            return false;
        Click(At::kBriefingStart);
        mNextCook = 0;
        return WaitUntil([&] { return Alike(Sample(), briefing) < 0.97; }, "floor after the briefing");
    }

    // The pause menu's Main menu, answered yes: the book's main menu shows.
    bool LeaveToMainMenu()
    {
        if (!OpenPause())
            return false;
        Click(At::kPauseMainMenu);
        if (!WaitUntil([&] { return KestoTest::ProgramOutput(mErrPath).Has("Question \"exitmenu\" waits"); },
                       "question \"exitmenu\""))
            return false;
        std::this_thread::sleep_for(500ms);
        Click(At::kQuestionYes);
        return Shows(mMainMenu);
    }

    // The pause menu's Restart day, answered yes; the day's briefing comes again and is started.
    bool RestartDay()
    {
        if (!OpenPause())
            return false;
        Click(At::kPauseRestart);
        if (!WaitUntil([&] { return KestoTest::ProgramOutput(mErrPath).Has("Question \"restlvl\" waits"); },
                       "question \"restlvl\""))
            return false;
        std::this_thread::sleep_for(500ms);
        const Samples asked = Sample();
        Click(At::kQuestionYes);
        return Changes(asked) && StartDay();
    }

    // Full screen switched in the options the pause menu opens; the pause menu shows again.
    bool SwitchFullScreen(bool fullScreen)
    {
        if (!OpenPause())
            return false;
        Samples options;
        if (!ClickLeadsOn(At::kPauseSettings, &options))
            return false;
        Click(At::kOptionsFullScreen);
        Click(At::kOptionsApply);
        const bool switched = WaitUntil([&] {
            const std::vector<KestoTest::XDesktop::Window> windows = mDesktop->Windows(kGameTitle);
            return windows.size() == 1 && (windows.front().width > 1024) == fullScreen;
        }, "switch of the window mode");
        if (!switched)
            return false;
        // The pause menu again, scaled or not.
        mPause.clear();
        return Still(&mPause);
    }

    // After the switch, the pointer moved over the game as a hand moves it: the window system's
    // own pointer must stay hidden beside the cursor the game draws.
    bool OnlyTheGamesCursor()
    {
        for (Point p : {Point{300, 300}, Point{600, 500}, At::kRest}) {
            MoveTo(p);
            std::this_thread::sleep_for(300ms);
            if (mDesktop->PointerVisible()) {
                mWhy += "; the window system's pointer shows beside the game's cursor";
                return false;
            }
        }
        return true;
    }

    // Escape on a book screen the click on the main menu opens.
    bool EscapeOnBookScreen(Point open, Samples* screen)
    {
        if (!Shows(mMainMenu) || !Open(open, screen))
            return false;
        Escape();
        std::this_thread::sleep_for(500ms);
        return true;
    }

    // The screen's way back leads to the main menu.
    bool BackToMainMenu(Point back)
    {
        Click(back);
        return Shows(mMainMenu);
    }

    struct Row
    {
        std::string name;
        std::function<bool()> path; // walks the path; false when it could not be walked
        std::function<bool()> next; // the next click a person makes acts
    };

    void Play(const char* run, const std::vector<Row>& rows, bool firstStart = false, int progress = 3)
    {
        SCOPED_TRACE(run);
        StartWith with;
        with.firstStart = firstStart;
        with.progress = progress;
        ASSERT_NO_FATAL_FAILURE(Start(with));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            mWhy.clear();
            const bool walked = row.path();
            EXPECT_TRUE(walked) << "the path could not be walked: " << mWhy;
            mWhy.clear();
            const bool acted = walked && row.next();
            EXPECT_TRUE(!walked || acted) << "the next click did nothing: " << mWhy;
            if (!Running())
                break;
        }
        End();
    }

    std::unique_ptr<KestoTest::XServer> mServer;
    std::unique_ptr<KestoTest::XDesktop> mDesktop;
    KestoTest::TempConfigHome mHome;
    fs::path mProfileFolder;
    fs::path mErrPath;
    fs::path mProgram;
    pid_t mPid = -1;
    int mNextCook = 0;
    std::string mWhy; // what the row waited for in vain
    Samples mMainMenu;
    Samples mMap;
    Samples mChooser;
    Samples mScores;
    Samples mOptions;
    Samples mHelp;
    Samples mPause;
};

// The menu flows' program and hand, for the window's keyboard focus: a suite of its own, whose run
// goes beside the long flows.
class ProgramWindowFocus : public ProgramMenuFlows
{};

// A click acts wherever the desktop keeps the keyboard focus: on the window under the pointer
// (X's PointerRoot: a window manager whose focus follows the mouse), nowhere (None: the window
// manager ended or was replaced), or on the game's window given as the button goes down (a window
// manager that focuses on click), in a window and in full screen. Each row moves the focus away
// from the game and clicks the title page's Career: the career map must show (its Play button,
// and the title page's Options gone); its Back leads to the title page again.
TEST_F(ProgramWindowFocus, AClickActsWhereverTheKeyboardFocusIs)
{
    using KestoTest::XDesktop;
    struct Case
    {
        const char* name;
        bool fullScreen;
        unsigned long focus;  // where the desktop puts the focus before the click
        bool focusedOnPress;  // the focus given to the game's window as the button goes down
    };
    const Case cases[] = {
        {"a window, the focus following the pointer", false, XDesktop::kFocusFollowsPointer, false},
        {"a window, the focus nowhere", false, XDesktop::kFocusNowhere, false},
        {"full screen, the focus nowhere", true, XDesktop::kFocusNowhere, false},
        {"full screen, the focus given by the click", true, XDesktop::kFocusNowhere, true},
    };
    ASSERT_NO_FATAL_FAILURE(Start(false));
    // The game's one window (0 when there is none or more than one).
    const auto gameWindow = [&] {
        const std::vector<XDesktop::Window> windows = mDesktop->Windows(kGameTitle);
        return windows.size() == 1 ? windows.front().id : 0ul;
    };
    bool fullScreen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWhy.clear();
        if (c.fullScreen != fullScreen) {
            // Alt+Enter, with the keyboard's focus on the game.
            fullScreen = c.fullScreen;
            mDesktop->SetFocus(gameWindow());
            mDesktop->Chord({0xffe9, 0xff0d});
            ASSERT_TRUE(WaitUntil([&] {
                const std::vector<XDesktop::Window> windows = mDesktop->Windows(kGameTitle);
                return windows.size() == 1 && (windows.front().width > 1024) == fullScreen;
            }, "switch of the window mode")) << mWhy;
            mMainMenu.clear();
            ASSERT_TRUE(Still(&mMainMenu)) << mWhy;
        }
        const unsigned long game = gameWindow();
        ASSERT_NE(game, 0ul);
        ASSERT_TRUE(mDesktop->SetFocus(c.focus));
        Click(At::kCareer, [&] {
            if (c.focusedOnPress)
                mDesktop->SetFocus(game);
        });
        const bool turned = WaitUntil(
            [&] { return ButtonAt(At::kMapPlayBody) && !ButtonAt(At::kSettingsBody); }, "career map");
        EXPECT_TRUE(turned) << "the click on Career did nothing: " << mWhy;
        if (turned) {
            EXPECT_TRUE(Still() && BackToMainMenu(At::kMapBack)) << "the map's Back did nothing: " << mWhy;
        }
        if (!Running())
            break;
    }
    End();
}

// The menu flows' program and hand for a click made as the game's window shows: a suite of its
// own.
class ProgramStartClicks : public ProgramMenuFlows
{};

// The player's hand quick on the mouse as a full-screen game starts: a middle or a right button
// pressed on the window as soon as it shows and let go when the window flickers or the splash
// comes, then the splash's left clicks, then the title page's Career, which must turn the page to
// the career map. The program draws as the player's does (it tries OpenGL). The window it had
// shown was made anew for OpenGL at its first frame: the release, sent to the old window, never
// came, and the game kept the button held, so that every later press went to the splash and the
// title page's buttons lit under the pointer but took no click. A row for each screen the players
// had. In one of them, a rolling chord on the title page before Career: the left button pressed
// on Options and moved onto Quit, the right pressed as the left comes up (the game reads both at
// once), the right let go 0.4 s later. The buttons stay with the one they were pressed on, which
// is not under the pointer: nothing is clicked. The left release, already read behind the right
// press, was taken for a lost one, and the right button's click went to Quit: the quit question
// opened.
TEST_F(ProgramStartClicks, AButtonPressedAsTheWindowShowsHoldsNoLaterClick)
{
    struct Case
    {
        const char* name;
        const char* screen;
        unsigned button; // 2 middle, 3 right
        bool chord;      // a rolling chord on the title page before Career
    };
    const Case cases[] = {
        {"the middle button, 1024 x 768", "1024x768x24", 2, false},
        {"the right button, 1280 x 1024, then a rolling chord", "1280x1024x24", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWhy.clear();
        mDesktop.reset();
        mServer = std::make_unique<KestoTest::XServer>(c.screen);
        ASSERT_FALSE(mServer->Display().empty());
        mDesktop = std::make_unique<KestoTest::XDesktop>(mServer->Display());
        ASSERT_TRUE(mDesktop->IsOpen());
        StartWith with;
        with.fullScreen = true;
        with.triesOpenGl = true;
        with.buttonHeldAsItShows = c.button;
        ASSERT_NO_FATAL_FAILURE(Start(with));
        if (c.chord) {
            RollingChord(At::kSettingsBody, At::kQuitBody);
            EXPECT_TRUE(Still() && Alike(Sample(), mMainMenu) > 0.99)
                << "the chord changed the title page: " << mWhy;
            EXPECT_FALSE(KestoTest::ProgramOutput(mErrPath).Has("Question \"quit\""))
                << "the chord's right button clicked Quit";
        }
        Click(At::kCareer);
        EXPECT_TRUE(WaitUntil([&] { return ButtonAt(At::kMapPlayBody) && !ButtonAt(At::kSettingsBody); },
                              "career map"))
            << "the click on Career did nothing: " << mWhy;
        End();
    }
}

// The menu flows' program and hand for a name typed on a keyboard of another language: a suite of
// its own.
class ProgramNameField : public ProgramMenuFlows
{};

// A first start, and a name typed into the name prompt as a person types it on a keyboard whose
// layout has á and ü (Hungarian: Á with Shift), then Return: the players file holds the name
// whole, and the greeting shows it whole, as the game's own font draws it. The name field takes
// only what its font draws, and the fonts once held only the texts' characters: the name became
// "ngel-Jrgen".
TEST_F(ProgramNameField, ANameTypedWithAccentsIsKeptWholeInTheFileAndTheGreeting)
{
    const std::u16string name = u"Ángel-Jürgen";
    ASSERT_TRUE(mDesktop->AddKey(0xe1, 0xc1)) << "no key for á"; // aacute, Aacute
    ASSERT_TRUE(mDesktop->AddKey(0xfc, 0xdc)) << "no key for ü"; // udiaeresis, Udiaeresis
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const Samples prompt = mMainMenu;
    TypeName(name);
    Key(kReturn);
    ASSERT_TRUE(Changes(prompt, &mMainMenu)) << mWhy;
    EXPECT_TRUE(OnlyPlayer(name)) << mWhy;

    const Greeting greeting = GreetingFor(fs::path(ZAVETTE_PROGRAM).parent_path(), name);
    EXPECT_EQ(greeting.undrawn, "") << "the greeting's font does not draw every character of its words";
    ASSERT_FALSE(greeting.face.empty());
    ASSERT_LE(greeting.faceWidth, greeting.width) << "the greeting takes more than one line";
    // The text draws inside its rectangle, and nothing else there has its colour.
    const Ink shown = InkOnScreen(greeting.x, greeting.y, greeting.width, greeting.height, greeting.colour);
    ASSERT_GT(shown.Count(), 0u) << "no greeting on the screen";
    EXPECT_EQ(Mismatch(greeting, shown), 0u)
        << "the screen's greeting is not \"" << Kesto::Platform::Utf16ToUtf8(greeting.words)
        << "\" as its font draws it";
    End();
}

TEST_F(ProgramMenuFlows, AfterEveryPathTheNextClickActs)
{
    const auto cook = [&] { return CookClickActs(); };
    // The main menu's Help shows the help, whose close leads back.
    const auto helpActs = [&] { return Open(At::kHelp, &mHelp) && (Click(At::kHelpClose), Shows(mMainMenu)); };
    // Escape on each book screen; the screen's own way back must still work (on the main menu,
    // its Help). A played day leaves its level behind the book, and Escape there belongs to no
    // level.
    struct BookScreen
    {
        const char* name;
        Point open;
        Samples* screen;
        Point back;
    };
    const BookScreen bookScreens[] = {
        {"the career map", At::kCareer, &mMap, At::kMapBack},
        {"the options", At::kSettings, &mOptions, At::kOptionsCancel},
        {"the help", At::kHelp, &mHelp, At::kHelpClose},
        {"the hi-scores", At::kScores, &mScores, At::kScoresClose},
        {"the survival chooser", At::kSurvival, &mChooser, At::kChooserCancel},
    };
    const auto bookTable = [&](const std::string& when) {
        std::vector<Row> rows = {
            {"Escape on the main menu, " + when, [&] { return Shows(mMainMenu) && (Escape(), true); }, helpActs}};
        for (const BookScreen& screen : bookScreens)
            rows.push_back({std::string("Escape on ") + screen.name + ", " + when,
                            [this, screen] { return EscapeOnBookScreen(screen.open, screen.screen); },
                            [this, screen] { return BackToMainMenu(screen.back); }});
        return rows;
    };

    std::vector<Row> career = bookTable("before a day was played");
    const std::vector<Row> day = {
        {"the briefing's Escape",
         [&] {
             if (!Open(At::kCareer, &mMap))
                 return false;
             Click(At::kMapDay3);
             Click(At::kMapPlay);
             if (!BriefingShows())
                 return false;
             Escape();
             mNextCook = 0;
             return true;
         },
         cook},
        {"Resume", [&] { return OpenPause() && Resume(); }, cook},
        {"Restart day, then Keep playing, then Resume",
         [&] {
             if (!OpenPause())
                 return false;
             Click(At::kPauseRestart);
             if (!WaitUntil([&] { return KestoTest::ProgramOutput(mErrPath).Has("Question \"restlvl\" waits"); },
                            "question \"restlvl\""))
                 return false;
             std::this_thread::sleep_for(500ms);
             Click(At::kQuestionNo);
             if (!Shows(mPause))
                 return false;
             return Resume();
         },
         cook},
        {"Help and back, then Resume",
         [&] {
             if (!OpenPause() || !ClickLeadsOn(At::kPauseHelp, nullptr))
                 return false;
             Click(At::kHelpClose);
             if (!Shows(mPause))
                 return false;
             return Resume();
         },
         cook},
        {"Options: full screen switched on, then Resume",
         [&] { return SwitchFullScreen(true) && OnlyTheGamesCursor() && Resume(); }, cook},
        {"Options: full screen switched off, then Resume",
         [&] { return SwitchFullScreen(false) && OnlyTheGamesCursor() && Resume(); }, cook},
        {"Main menu, then Career, Play and the briefing's Start",
         [&] {
             return LeaveToMainMenu() && Open(At::kCareer, &mMap) && (Click(At::kMapDay3), true) &&
                    ClickLeadsOn(At::kMapPlay, nullptr) && StartDay();
         },
         cook},
        {"the pause menu's Main menu", [&] { return LeaveToMainMenu(); }, helpActs},
    };
    career.insert(career.end(), day.begin(), day.end());
    for (Row& row : bookTable("after a day was played"))
        career.push_back(row);
    Play("a career run", career);

    // Day 2 is over, won, once it starts: its result shows.
    const auto playShortDay = [&] {
        // The map shows the day chosen last: it is no screen to compare with.
        if (!ClickLeadsOn(At::kCareer, nullptr))
            return false;
        Click(At::kMapDay2);
        return ClickLeadsOn(At::kMapPlay, nullptr) && StartDay() &&
               WaitUntil([&] { return ButtonAt(At::kResultReplayBody) && ButtonAt(At::kResultMenuBody); }, "result") &&
               (std::this_thread::sleep_for(700ms), true);
    };
    const std::vector<Row> results = {
        {"the result's Escape, then the pause menu's Main menu",
         [&] {
             if (!playShortDay())
                 return false;
             const Samples result = Sample();
             Escape();
             if (!Changes(result))
                 return false;
             mPause.clear();
             if (!LeaveToMainMenu())
                 return false;
             // The day is recorded: the question must not call it unfinished.
             const std::string asked = Err().substr(Err().rfind("Question \"exitmenu\""));
             if (asked.find("not finished") != std::string::npos) {
                 mWhy = "the question says the recorded day is not finished: " + asked.substr(0, asked.find('\n'));
                 return false;
             }
             return true;
         },
         helpActs},
        {"the result's Main menu, then Escape on the survival chooser",
         [&] {
             if (!playShortDay())
                 return false;
             // The result's Main menu leads to the career map, whose Back leads to the main menu.
             if (!ClickLeadsOn(At::kResultMenu, nullptr))
                 return false;
             Click(At::kMapBack);
             return Shows(mMainMenu) && EscapeOnBookScreen(At::kSurvival, &mChooser);
         },
         [&] { return BackToMainMenu(At::kChooserCancel); }},
        // Once the pause menu stayed open behind the book, holding its pause: the next day stood
        // still, and its HUD's Menu opened nothing.
        {"a lost day's result: Escape, Escape, the pause menu's Help and the help's Close",
         [&] {
             if (!ClickLeadsOn(At::kCareer, nullptr))
                 return false;
             Click(At::kMapDay6);
             if (!ClickLeadsOn(At::kMapPlay, nullptr) || !StartDay() ||
                 !WaitUntil([&] { return ButtonAt(At::kFailReplayBody) && ButtonAt(At::kFailMenuBody); },
                            "failure panel"))
                 return false;
             std::this_thread::sleep_for(700ms);
             const Samples result = Sample();
             Escape();
             if (!Changes(result))
                 return false;
             mPause.clear();
             if (!OpenPause() || !ClickLeadsOn(At::kPauseHelp, nullptr))
                 return false;
             Click(At::kHelpClose);
             return Shows(mMainMenu);
         },
         // Day 5 plays: a cook click walks the heroine, and the HUD's Menu opens the pause menu.
         [&] {
             if (!ClickLeadsOn(At::kCareer, nullptr))
                 return false;
             Click(At::kMapDay5);
             if (!ClickLeadsOn(At::kMapPlay, nullptr) || !StartDay() || !CookClickActs())
                 return false;
             MoveTo(At::kRest);
             const Samples floor = Sample();
             Click(At::kHudMenu);
             return WaitUntil([&] { return Alike(Sample(), floor) < 0.5; }, "pause menu after the HUD's Menu");
         }},
    };
    // Day 6 is open.
    Play("a career run through the result", results, false, 6);

    // A restarted day, career or survival, must take clicks again: each in a run of its own.
    const std::vector<Row> careerRestart = {
        {"Restart day, then Restart (career)",
         [&] {
             if (!ClickLeadsOn(At::kCareer, nullptr))
                 return false;
             Click(At::kMapDay3);
             mPause.clear();
             return ClickLeadsOn(At::kMapPlay, nullptr) && StartDay() && CookClickActs() && RestartDay();
         },
         cook},
    };
    Play("a career run restarting its day", careerRestart);

    const std::vector<Row> survival = {
        {"Restart day, then Restart (survival)",
         [&] {
             if (!Open(At::kSurvival, &mChooser))
                 return false;
             Click(At::kChooserCafe1);
             mPause.clear();
             return ClickLeadsOn(At::kChooserPlay, nullptr) && StartDay() && CookClickActs() && RestartDay();
         },
         cook},
    };
    Play("a survival run", survival);

    // The name field, of a first start and of the players page: once its panel is closed,
    // letters and Return typed on the title page and on the career map make no player and
    // change none, and the map's Play plays the day the map shows.
    const auto typedOnTitleAndMap = [&] {
        Type("zz");
        Key(kReturn);
        if (!ClickLeadsOn(At::kCareer, nullptr))
            return false;
        Type("zz");
        Key(kReturn);
        return true;
    };
    const auto backAndOnlyAnn = [&] { return BackToMainMenu(At::kMapBack) && OnlyPlayer(u"ann"); };
    const auto newPlayer = [&] {
        return ClickLeadsOn(At::kProfileTab, nullptr) && ClickLeadsOn(At::kNewPlayer, nullptr);
    };
    const std::vector<Row> nameField = {
        {"letters and Return after the first name",
         [&] {
             const Samples prompt = mMainMenu;
             Type("ann");
             Key(kReturn);
             return Changes(prompt, &mMainMenu) && typedOnTitleAndMap();
         },
         backAndOnlyAnn},
        {"letters and Return after New player, a name and Cancel",
         [&] {
             if (!newPlayer())
                 return false;
             Type("bob");
             if (!ClickLeadsOn(At::kNameCancel, nullptr))
                 return false;
             Click(At::kProfileTab);
             return Shows(mMainMenu) && typedOnTitleAndMap();
         },
         backAndOnlyAnn},
        {"letters and Return after a player made and deleted",
         [&] {
             if (!newPlayer())
                 return false;
             Type("cy");
             const Samples named = Sample();
             Key(kReturn);
             Samples asked;
             if (!Changes(named) || !ClickLeadsOn(At::kDeletePlayer, &asked))
                 return false;
             Click(At::kQuestionYes);
             if (!Changes(asked))
                 return false;
             Escape();
             Click(At::kProfileTab);
             return Shows(mMainMenu) && typedOnTitleAndMap();
         },
         // The new player's only day begins with its cutscene.
         [&] {
             Click(At::kMapPlay);
             return WaitUntil([&] { return ButtonAt(At::kCutsceneContinueBody); }, "start cutscene of day 1") &&
                    OnlyPlayer(u"ann");
         }},
    };
    Play("a first start", nameField, true);
}

} // namespace
