// The real program, headless, with a prepared profile file: the file survives a start that a
// signal (SIGTERM, or SIGHUP from a closed terminal) ends while the program loads, while its
// splash shows and while the quit question waits for its answer, and one the demo timer ends,
// and the exit save clears the running mark; a first start writes the default file. (This test
// drives a child process, so it uses POSIX directly.)
#include "game/shell/ProfileStore.h"
#include "platform/SettingsFile.h"
#include "platform/window/SingleInstance.h"
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/app/base/XServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome
{
    bool exited = false;
    int code = -1;
    // The signal that ended it, 0 when it exited.
    int signal = 0;
};

class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(ZAVETTE_PROGRAM))
            GTEST_FAIL() << "build zavette-cafe first: " << ZAVETTE_PROGRAM;
        mProfileFolder = mHome.Folder() / "data" / "Ostrel Games" / "Zavette Cafe Gloamtide";
        mErrPath = mHome.Folder() / "stderr.txt";
    }

    // A profile file with two players, the current one, options and both hi-score tables.
    std::vector<uint8_t> PrepareProfileFile(uint8_t windowed = 1)
    {
        ProfileStore store(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
        store.Load();
        store.GetHeader().musicVolume = 41;
        store.GetHeader().soundVolume = 52;
        store.GetHeader().windowed = windowed;
        store.CreateProfile(u"Anna", [](PlayerProfile& profile) { profile.progress = 9; });
        store.CreateProfile(u"Bea", [](PlayerProfile& profile) { profile.bestScores[2] = 1234; });
        store.InsertHiScore(false, u"Bea", 5000);
        store.InsertHiScore(true, u"Anna", 1450);
        store.Save();
        return ReadProfileFile();
    }

    std::vector<uint8_t> ReadProfileFile() const
    {
        std::ifstream in(mProfileFolder / ProfileStore::kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The file's identity: an atomic save replaces it with a new one.
    ino_t ProfileFileInode() const
    {
        struct stat info
        {};
        return ::stat((mProfileFolder / ProfileStore::kFileName).c_str(), &info) == 0 ? info.st_ino : 0;
    }

    // The running mark the program sets in its settings while it runs and clears at its exit.
    std::optional<int32_t> InProgress() const
    {
        Kesto::Platform::SettingsFile file(
            (mHome.Folder() / "config" / "Ostrel Games" / "Zavette Cafe Gloamtide" / "settings.ini")
                .string());
        if (file.Load() != Kesto::Platform::SettingsFile::LoadResult::Loaded)
            return std::nullopt;
        const Kesto::Platform::SettingValue* value = file.Find("", "InProgress");
        if (!value || value->data.size() != 4)
            return std::nullopt;
        return int32_t(value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                       uint32_t(value->data[3]) << 24);
    }

    // errDescriptor: where the program's diagnostic output goes instead of the file ErrText reads.
    pid_t Start(const std::vector<std::string>& extra, std::vector<std::string> args = {},
                int errDescriptor = -1)
    {
        std::vector<std::string> own = extra;
        own.insert(own.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KESTO_DEBUG_OUTPUT=1",
                               "XDG_CONFIG_HOME=" + (mHome.Folder() / "config").string(),
                               "XDG_DATA_HOME=" + (mHome.Folder() / "data").string(),
                               "HOME=" + mHome.Folder().string()});
        // With the signal-input switch the child starts with its input signals blocked: one sent
        // before the program can count it waits for it instead of ending it.
        sigset_t input;
        sigemptyset(&input);
        sigaddset(&input, SIGUSR1);
        sigaddset(&input, SIGUSR2);
        const bool signalInput =
            std::find(extra.begin(), extra.end(), "KESTO_TEST_SIGNAL_INPUT=1") != extra.end();
        mStarted = std::chrono::steady_clock::now();
        return KestoTest::SpawnProgram(
            ZAVETTE_PROGRAM, std::move(args),
            KestoTest::ProgramEnvironment(own, {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_"}),
            mErrPath.string(), signalInput ? &input : nullptr, "/dev/null", errDescriptor);
    }

    std::string ErrText() const
    {
        std::ifstream in(mErrPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the program's diagnostic output holds the text; false when the program ends
    // first or stops making progress (see ChildProgress: no wall-clock bound, which a loaded
    // machine would break).
    bool WaitForOutput(pid_t pid, const std::string& text)
    {
        KestoTest::ChildProgress progress(pid);
        while (progress.Plausible()) {
            if (HasOutput(pid, text))
                return true;
            if (Ended(pid)) {
                ADD_FAILURE() << "the program ended before \"" << text << "\": " << HowItEnded(pid) << ", "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - mStarted)
                                     .count()
                              << " ms after its start";
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "no \"" << text << "\" from the program: " << progress.Why();
        return false;
    }

    // Whether the text shows within a short wait: only paces a repeated input, never decides
    // the test.
    bool ShowsOutputSoon(pid_t pid, const std::string& text, std::chrono::milliseconds wait)
    {
        for (auto until = std::chrono::steady_clock::now() + wait;
             std::chrono::steady_clock::now() < until;) {
            if (HasOutput(pid, text))
                return true;
            if (Ended(pid))
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return HasOutput(pid, text);
    }

    bool HasOutput(pid_t, const std::string& text) const { return ErrText().find(text) != std::string::npos; }

    // Whether the program has ended (it is left unreaped: Wait collects it).
    static bool Ended(pid_t pid)
    {
        siginfo_t info{};
        return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }

    // How an ended, unreaped program ended: its exit code or the signal that killed it.
    static std::string HowItEnded(pid_t pid)
    {
        siginfo_t info{};
        if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
            return "unknown";
        if (info.si_code == CLD_EXITED)
            return "exit code " + std::to_string(info.si_status);
        return "signal " + std::to_string(info.si_status);
    }

    Outcome Wait(pid_t pid)
    {
        const KestoTest::ChildExit child = KestoTest::WaitForChild(pid, 5ms);
        Outcome outcome;
        outcome.exited = child.exited;
        outcome.code = child.code;
        outcome.signal = child.signal;
        return outcome;
    }

    // A pipe for a program's diagnostic output, full before the program starts: its first line
    // waits in its write until the pipe is read. Both ends close on exec (the child gets the
    // write end as its own copy).
    struct FullPipe
    {
        FullPipe()
        {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0)
                return;
            readEnd = ends[0];
            writeEnd = ends[1];
            // The smallest a pipe can be, filled without waiting; the child's copy then waits.
            fcntl(writeEnd, F_SETPIPE_SZ, 4096);
            fcntl(writeEnd, F_SETFL, O_NONBLOCK);
            const char filler[256] = {};
            ssize_t written = 0;
            while ((written = write(writeEnd, filler, sizeof filler)) > 0)
                fillerBytes += size_t(written);
            while (write(writeEnd, filler, 1) == 1)
                ++fillerBytes;
            fcntl(writeEnd, F_SETFL, 0);
        }
        ~FullPipe()
        {
            CloseWriteEnd();
            if (readEnd >= 0)
                close(readEnd);
        }
        FullPipe(const FullPipe&) = delete;
        FullPipe& operator=(const FullPipe&) = delete;

        bool Made() const { return readEnd >= 0 && fillerBytes > 0; }
        void CloseWriteEnd()
        {
            if (writeEnd >= 0)
                close(writeEnd);
            writeEnd = -1;
        }
        // Reads until every writer has closed its end; what came after the filler goes into the
        // file.
        void DrainInto(const fs::path& file) const
        {
            std::ofstream out(file, std::ios::binary);
            size_t skipped = 0;
            char chunk[4096];
            for (;;) {
                const ssize_t got = read(readEnd, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return;
                const size_t skip = std::min(size_t(got), fillerBytes - skipped);
                skipped += skip;
                out.write(chunk + skip, std::streamsize(size_t(got) - skip));
                out.flush();
            }
        }

        int readEnd = -1;
        int writeEnd = -1;
        size_t fillerBytes = 0;
    };

    // Waits until the program's main thread waits in a write to its diagnostic output (read from
    // the system call it is in); false when it ends or stops making progress first.
    static bool WaitUntilWritingItsOutput(pid_t pid)
    {
        KestoTest::ChildProgress progress(pid);
        const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
        while (!Ended(pid) && progress.Plausible()) {
            std::ifstream in(path);
            long number = -1;
            std::string descriptor;
            if (in >> number >> descriptor && (number == SYS_write || number == SYS_writev) &&
                descriptor == "0x2")
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    KestoTest::TempConfigHome mHome;
    fs::path mProfileFolder;
    fs::path mErrPath;
    std::chrono::steady_clock::time_point mStarted;
};

TEST_F(ProgramStart, APreparedProfileFileSurvivesAStartEndedBySignalOrTimer)
{
    struct Case
    {
        const char* name;
        int signal;          // 0: the demo timer ends the run
        const char* waitFor; // diagnostic text to wait for before the signal; null: none
        bool askQuit;        // the splash is skipped and the window asked to close first
        bool rewritten;      // the exit save has written the file anew (same bytes, new file)
    };
    const Case cases[] = {
        // The window opens before the loading thread starts: mostly the loading is still running.
        {"once the window is open", SIGTERM, "Draw buffer is", false, false},
        {"during the splash", SIGTERM, "the first splash frame is drawn", false, true},
        {"with the quit question open", SIGTERM, "the first splash frame is drawn", true, true},
        // The terminal the game was started from is closed: once it died without its exit save.
        {"terminal closed during the splash", SIGHUP, "the first splash frame is drawn", false, true},
        {"demo timer", 0, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mProfileFolder);
        const std::vector<uint8_t> prepared = PrepareProfileFile();
        const ino_t preparedFile = ProfileFileInode();
        // A second name keeps the prepared file's inode taken, so a file the program writes
        // later (two saves in one run free it again) can never get its number.
        const fs::path keep = mHome.Folder() / "prepared-profile-file";
        fs::remove(keep);
        fs::create_hard_link(mProfileFolder / ProfileStore::kFileName, keep);
        std::vector<std::string> env;
        if (!c.signal)
            env.push_back("ZAVETTE_EXIT_AFTER_MS=300");
        if (c.askQuit)
            env.push_back("KESTO_TEST_SIGNAL_INPUT=1");
        pid_t pid = Start(env);
        ASSERT_GT(pid, 0);
        if (c.waitFor) {
            ASSERT_TRUE(WaitForOutput(pid, c.waitFor)) << ErrText();
        }
        if (c.askQuit) {
            // Each key press skips a splash picture (two signals sent at once may arrive as
            // one, so they go one at a time until the splash is over); after the splash the
            // close request asks the question.
            bool splashOver = false;
            KestoTest::ChildProgress progress(pid);
            while (!splashOver && !Ended(pid) && progress.Plausible()) {
                kill(pid, SIGUSR1);
                splashOver = ShowsOutputSoon(pid, "the splash ends", 300ms);
            }
            ASSERT_TRUE(splashOver) << progress.Why() << "\n" << ErrText();
            kill(pid, SIGUSR2);
            ASSERT_TRUE(WaitForOutput(pid, "Question \"quit\" waits for its answer")) << ErrText();
        }
        if (c.signal)
            kill(pid, c.signal);
        Outcome outcome = Wait(pid);
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ(outcome.code, 0) << ErrText();
        // Saved as loaded: the same bytes, written aside and renamed over the old file.
        EXPECT_EQ(ReadProfileFile(), prepared);
        // The demo timer counts from the end of the start, which on a loaded machine can still
        // be while the data loads (no exit save then, as when a signal comes that early): the
        // save is checked when the splash was reached before the timer ran out.
        const bool reachedSplash = ErrText().find("the first splash frame is drawn") != std::string::npos;
        if (c.rewritten && (c.signal || reachedSplash)) {
            EXPECT_NE(ProfileFileInode(), preparedFile) << "no exit save";
        }
        EXPECT_EQ(InProgress(), 0) << "the running mark is left in the settings";
        ProfileStore reread(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
        reread.Load();
        std::vector<PlayerProfile> players;
        reread.ListProfiles(players);
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(players[0].GetName(), u"Anna");
        EXPECT_EQ(reread.GetProfile().GetName(), u"Bea");
        EXPECT_EQ(reread.GetHiScoreTable(false)[0].score, 5000);
        EXPECT_EQ(reread.GetHiScoreTable(true)[0].score, 1450);
        EXPECT_EQ(reread.GetHeader().musicVolume, 41);
        EXPECT_EQ(reread.GetHeader().windowed, 1);
        EXPECT_FALSE(fs::exists(mProfileFolder /
                                (std::string(ProfileStore::kFileName) + ProfileStore::kBackupSuffix)));
    }
}

// A screen saver ends on the first key, whenever it comes: while the program still starts,
// while the data loads or during the splash, with no question asked and the player's file kept
// as it was.
TEST_F(ProgramStart, AScreenSaverEndsOnTheFirstKey)
{
    struct Case
    {
        const char* name;
        const char* waitFor; // diagnostic text to wait for before the key; null: none
    };
    const Case cases[] = {
        // The key is sent before the program has even read its command line.
        {"as soon as it starts", nullptr},
        // The window opens before the loading thread starts: mostly the loading is still running.
        {"once the window is open", "Draw buffer is"},
        {"during the splash", "the first splash frame is drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mProfileFolder);
        const std::vector<uint8_t> prepared = PrepareProfileFile();
        pid_t pid = Start({"KESTO_TEST_SIGNAL_INPUT=1"}, {"-screensaver"});
        ASSERT_GT(pid, 0);
        if (c.waitFor) {
            ASSERT_TRUE(WaitForOutput(pid, c.waitFor)) << ErrText();
        }
        kill(pid, SIGUSR1);
        Outcome outcome = Wait(pid);
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ(outcome.code, 0) << ErrText();
        EXPECT_EQ(ErrText().find("waits for its answer"), std::string::npos) << ErrText();
        EXPECT_EQ(ReadProfileFile(), prepared);
    }
}

// A second copy says in one line that the game already runs, and nothing else: not the banner
// the running copy printed.
TEST_F(ProgramStart, ASecondCopySaysOnlyThatTheGameRuns)
{
    PrepareProfileFile();
    const pid_t first = Start({});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForOutput(first, "the first splash frame is drawn")) << ErrText();
    const fs::path secondOut = mHome.Folder() / "second-stdout.txt";
    const fs::path secondErr = mHome.Folder() / "second-stderr.txt";
    std::vector<std::string> own = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                    "XDG_CONFIG_HOME=" + (mHome.Folder() / "config").string(),
                                    "XDG_DATA_HOME=" + (mHome.Folder() / "data").string(),
                                    "HOME=" + mHome.Folder().string()};
    const pid_t second = KestoTest::SpawnProgram(
        ZAVETTE_PROGRAM, {},
        KestoTest::ProgramEnvironment(own, {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_"}),
        secondErr.string(), nullptr, secondOut.string());
    ASSERT_GT(second, 0);
    const Outcome secondOutcome = Wait(second);
    kill(first, SIGTERM);
    const Outcome firstOutcome = Wait(first);
    EXPECT_EQ(secondOutcome.code, 0);
    EXPECT_EQ(firstOutcome.code, 0) << ErrText();
    auto text = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    // (A sanitizer build may add its own report after the line.)
    EXPECT_EQ(text(secondOut), "");
    const std::string said = text(secondErr);
    EXPECT_EQ(said.rfind("The game is already running", 0), 0u) << said;
    std::string line = said.substr(0, std::min({said.find("====="), said.find("-----"), said.size()}));
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    EXPECT_EQ(line.find('\n'), std::string::npos) << said;
}

// One running copy per settings folder and per profile file, however their paths are written and
// whatever else each copy's environment holds: a second copy started on the same folders through a
// link or a ".." step, with or without a runtime folder of its own, or on the same data folder
// with other settings (another or a relative XDG_CONFIG_HOME, no HOME, settings where no lock can
// be made), finds the first, knocks and ends at its start (a copy that ran beside the first wrote
// its exit save over the first's won days). One first copy serves every row of its environment.
TEST_F(ProgramStart, ASecondCopyOnTheSameFoldersEndsWhateverItsEnvironment)
{
    PrepareProfileFile();
    const fs::path home = mHome.Folder();
    fs::create_directories(home / "bin");
    fs::create_directories(home / "run");
    fs::create_directories(home / "run2");
    fs::create_directory_symlink(home, home / "link");
    // Settings whose lock file's name is taken by a folder.
    fs::create_directories(home / "config3" / "Ostrel Games" / "Zavette Cafe Gloamtide" /
                           "Zavette Cafe.Gloamtide.lock");
    const std::string run = "XDG_RUNTIME_DIR=" + (home / "run").string();
    const std::string otherRun = "XDG_RUNTIME_DIR=" + (home / "run2").string();
    const std::string data = "XDG_DATA_HOME=" + (home / "data").string();
    // The folders the first copy finds at home/config and home/data, reached another way.
    auto folders = [](const fs::path& way) {
        return std::vector<std::string>{"XDG_CONFIG_HOME=" + (way / "config").string(),
                                        "XDG_DATA_HOME=" + (way / "data").string(), "HOME=" + way.string()};
    };
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Without HOME the settings lie in the user database's home: that row runs only where the
    // game keeps no settings in that home, and what it made there goes again.
    const passwd* user = ::getpwuid(::getuid());
    const fs::path userSettings =
        user && user->pw_dir ? fs::path(user->pw_dir) / ".config" / "Ostrel Games" : fs::path();
    const bool userHomeFree = !userSettings.empty() && !fs::exists(userSettings);
    struct Case
    {
        const char* name;
        std::vector<std::string> firstRuntime;
        // The second copy's XDG folders, HOME and runtime folder.
        std::vector<std::string> second;
        bool inUserHome = false;
    };
    const Case cases[] = {
        {"through a link, no runtime folder", {}, folders(home / "link")},
        {"through '..', no runtime folder", {}, folders(home / "bin" / "..")},
        {"the first without a runtime folder, the second with", {}, with(folders(home), {run})},
        {"another XDG_CONFIG_HOME, the same data folder",
         {},
         {"XDG_CONFIG_HOME=" + (home / "config2").string(), data, "HOME=" + home.string()}},
        {"a relative XDG_CONFIG_HOME (the home's .config), the same data folder",
         {},
         {"XDG_CONFIG_HOME=config", data, "HOME=" + home.string()}},
        {"HOME unset, the same data folder", {}, {data}, true},
        {"a settings folder that cannot be written, the same data folder",
         {},
         {"XDG_CONFIG_HOME=/proc/no-settings-here", data, "HOME=" + home.string()}},
        {"a folder at the settings lock's name, the same data folder",
         {},
         {"XDG_CONFIG_HOME=" + (home / "config3").string(), data, "HOME=" + home.string()}},
        {"through a link, with a runtime folder", {run}, with(folders(home / "link"), {run})},
        {"through '..', with a runtime folder", {run}, with(folders(home / "bin" / ".."), {run})},
        {"the first with a runtime folder, the second without", {run}, folders(home)},
        {"each with a runtime folder of its own", {run}, with(folders(home), {otherRun})},
    };
    auto text = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    pid_t first = 0;
    std::vector<std::string> firstRuntime;
    auto endFirst = [&] {
        if (first <= 0)
            return;
        kill(first, SIGTERM);
        const Outcome firstOutcome = Wait(first);
        EXPECT_EQ(firstOutcome.code, 0) << ErrText();
        first = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inUserHome && !userHomeFree) {
            std::fprintf(stderr, "(not run: \"%s\": the game keeps settings in %s)\n", c.name,
                         userSettings.c_str());
            continue;
        }
        if (first != 0 && c.firstRuntime != firstRuntime)
            endFirst();
        if (first == 0) {
            firstRuntime = c.firstRuntime;
            first = Start(c.firstRuntime);
            ASSERT_GT(first, 0);
            ASSERT_TRUE(WaitForOutput(first, "the first splash frame is drawn")) << ErrText();
        }
        const fs::path secondErr = home / "second-stderr.txt";
        const pid_t second = KestoTest::SpawnProgram(
            ZAVETTE_PROGRAM, {},
            KestoTest::ProgramEnvironment(with(c.second, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                                          "ZAVETTE_EXIT_AFTER_MS=100"}),
                                          {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_"}),
            secondErr.string());
        ASSERT_GT(second, 0);
        const Outcome secondOutcome = Wait(second);
        if (c.inUserHome)
            fs::remove_all(userSettings);
        EXPECT_EQ(secondOutcome.code, 0);
        // It told the running copy beside the lock it met, whichever that was.
        const std::string said = text(secondErr);
        EXPECT_EQ(said.rfind("The game is already running: its window was brought to the front", 0), 0u)
            << said;
    }
    endFirst();
}

// A copy started while the running one holds the profile folder's lock leaves the folder as it is:
// the running copy's save in flight (its temporary beside the file) and the file itself. Once
// started before its check, it removed that temporary, so the running copy's exit save went
// nowhere, and wrote the file it had read over what the running copy saved. A screen saver, which
// runs beside the game, leaves the temporary too. The holder gone, the next start is the running
// copy: it tidies what an interrupted save left there.
TEST_F(ProgramStart, ASecondCopyLeavesTheProfileFolderAsItIs)
{
    const std::vector<uint8_t> prepared = PrepareProfileFile();
    const ino_t preparedFile = ProfileFileInode();
    // A second name keeps the prepared file's inode taken (see above).
    fs::create_hard_link(mProfileFolder / ProfileStore::kFileName, mHome.Folder() / "prepared-profile-file");
    const fs::path temporary = mProfileFolder / (std::string(ProfileStore::kFileName) + ".tmp-Ab12Cd");
    std::vector<uint8_t> inFlight = prepared;
    inFlight[20] ^= 1;
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(inFlight.data()), std::streamsize(inFlight.size()));
    }
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    {
        // The running copy, as far as the folder can tell: the holder of its lock.
        Kesto::Platform::SingleInstance::Status status = Kesto::Platform::SingleInstance::Status::Unavailable;
        const auto running = Kesto::Platform::SingleInstance::Acquire(mProfileFolder.string(),
                                                                      "Zavette Cafe.Gloamtide", &status);
        ASSERT_EQ(status, Kesto::Platform::SingleInstance::Status::First);
        const Outcome second = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=200"}));
        EXPECT_EQ(second.code, 0) << ErrText();
        EXPECT_NE(ErrText().find("The game is already running"), std::string::npos) << ErrText();
        EXPECT_EQ(read(temporary), inFlight) << "the save in flight was removed";
        EXPECT_EQ(ReadProfileFile(), prepared);
        EXPECT_EQ(ProfileFileInode(), preparedFile) << "the second copy wrote the file";
        // A screen saver runs beside the game (it takes no lock), but leaves the game's save in
        // flight alone.
        const pid_t saver = Start({"KESTO_TEST_SIGNAL_INPUT=1"}, {"-screensaver"});
        ASSERT_GT(saver, 0);
        ASSERT_TRUE(WaitForOutput(saver, "Draw buffer is")) << ErrText();
        kill(saver, SIGUSR1);
        EXPECT_EQ(Wait(saver).code, 0) << ErrText();
        EXPECT_EQ(read(temporary), inFlight) << "the screen saver removed the save in flight";
    }
    const Outcome next = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=200"}));
    EXPECT_EQ(next.code, 0) << ErrText();
    EXPECT_EQ(ErrText().find("already running"), std::string::npos) << ErrText();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(ReadProfileFile(), prepared);
}

// A settings folder where no lock file can be made does not stop the game: it says so in one
// line and runs.
TEST_F(ProgramStart, ASettingsFolderWithoutALockRunsAndSaysSo)
{
    PrepareProfileFile();
    const pid_t pid = Start({"XDG_CONFIG_HOME=/proc/no-settings-here", "ZAVETTE_EXIT_AFTER_MS=200"});
    ASSERT_GT(pid, 0);
    const Outcome outcome = Wait(pid);
    EXPECT_EQ(outcome.code, 0) << ErrText();
    const std::string said = ErrText();
    const std::string line =
        "WARNING: no lock file can be made in the settings folder "
        "\"/proc/no-settings-here/Ostrel Games/Zavette Cafe Gloamtide\"";
    const size_t at = said.find(line);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
}

// The X server going away under the program (the user logged out) ends it as a closed terminal
// does: with its exit save, the running mark cleared and exit code 0; also when it goes between
// SDL's video start and the game's first window, in a window or full screen. There the program is
// held by its first line of diagnostic output, a warning about its damaged settings file (a folder
// at its name) written while the settings are read, which waits in a pipe the test keeps full;
// the server is killed while it waits.
TEST_F(ProgramStart, ALostXServerEndsItWithTheExitSave)
{
    struct Case
    {
        const char* name;
        bool beforeTheWindow;
        uint8_t windowed;
    };
    const Case cases[] = {
        {"once the splash shows", false, 1},
        {"before the window is made, a window", true, 1},
        {"before the window is made, full screen", true, 0},
    };
    const fs::path settings =
        mHome.Folder() / "config" / "Ostrel Games" / "Zavette Cafe Gloamtide" / "settings.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestoTest::XServer server;
        if (server.Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        for (const char* folder : {"config", "data", "prepared-profile-file"})
            fs::remove_all(mHome.Folder() / folder);
        const std::vector<uint8_t> prepared = PrepareProfileFile(c.windowed);
        const ino_t preparedFile = ProfileFileInode();
        // A second name keeps the prepared file's inode taken (see above).
        fs::create_hard_link(mProfileFolder / ProfileStore::kFileName,
                             mHome.Folder() / "prepared-profile-file");
        const std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.Display()};
        std::optional<FullPipe> output;
        std::thread drain;
        pid_t pid = -1;
        if (!c.beforeTheWindow) {
            pid = Start(env);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(WaitForOutput(pid, "the first splash frame is drawn")) << ErrText();
            ASSERT_EQ(InProgress(), 1) << "the running mark is set while it runs";
            server.Kill();
        } else {
            fs::create_directories(settings);
            output.emplace();
            ASSERT_TRUE(output->Made());
            pid = Start(env, {}, output->writeEnd);
            output->CloseWriteEnd();
            ASSERT_GT(pid, 0);
            const bool held = WaitUntilWritingItsOutput(pid);
            server.Kill();
            // From now on its output is read (into the file ErrText reads), so it goes on.
            drain = std::thread([this, &output] { output->DrainInto(mErrPath); });
            if (!held) {
                kill(pid, SIGKILL);
                Wait(pid);
                drain.join();
                FAIL() << "the program never waited to write its output: " << ErrText();
            }
        }
        Outcome outcome = Wait(pid);
        if (drain.joinable())
            drain.join();
        if (c.beforeTheWindow) {
            EXPECT_EQ(ErrText().rfind("WARNING: settings file", 0), 0U)
                << "the program was held elsewhere than at the settings' warning: " << ErrText();
        }
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ(outcome.code, 0) << ErrText();
        EXPECT_EQ(InProgress(), 0) << "the running mark is left in the settings";
        EXPECT_NE(ProfileFileInode(), preparedFile) << "no exit save";
        EXPECT_EQ(ReadProfileFile(), prepared);
    }
}

// Without an X server to show on (DISPLAY unset, or naming no server) and no video driver asked
// for, SDL would fall back to a driver that shows nothing and the game would run unseen, holding
// the one-copy lock. It says that it needs a video system and ends with exit code 1, and the next
// start is a first start, not "already running".
TEST_F(ProgramStart, WithoutADisplayItSaysSoEndsAndLeavesNoLock)
{
    // A display number no server serves.
    std::string unserved;
    for (int number = 90; unserved.empty() && number < 200; ++number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + n) && !fs::exists("/tmp/.X" + n + "-lock"))
            unserved = ":" + n;
    }
    ASSERT_FALSE(unserved.empty());
    const struct
    {
        const char* name;
        std::vector<std::string> display;
    } cases[] = {
        {"DISPLAY unset", {}},
        {"DISPLAY naming no server", {"DISPLAY=" + unserved}},
    };
    const fs::path outPath = mHome.Folder() / "stdout.txt";
    auto text = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> own = c.display;
        own.insert(own.end(),
                   {"SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + (mHome.Folder() / "config").string(),
                    "XDG_DATA_HOME=" + (mHome.Folder() / "data").string(),
                    "HOME=" + mHome.Folder().string()});
        const pid_t pid = KestoTest::SpawnProgram(
            ZAVETTE_PROGRAM, {},
            KestoTest::ProgramEnvironment(
                own, {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_", "DISPLAY=", "WAYLAND_DISPLAY="}),
            mErrPath.string(), nullptr, outPath.string());
        ASSERT_GT(pid, 0);
        // A start that went through says so on its standard output: then it runs unseen.
        KestoTest::ChildProgress progress(pid);
        bool started = false;
        while (!Ended(pid) && progress.Plausible() &&
               !(started = text(outPath).find("close its window") != std::string::npos))
            std::this_thread::sleep_for(5ms);
        if (!Ended(pid))
            kill(pid, SIGKILL);
        const Outcome outcome = Wait(pid);
        EXPECT_FALSE(started) << "it started without a display";
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ(outcome.code, 1) << ErrText();
        EXPECT_NE(ErrText().find("This application requires"), std::string::npos) << ErrText();
        // A start right after is a first start.
        const Outcome next = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=200"}));
        EXPECT_EQ(next.code, 0) << ErrText();
        EXPECT_EQ(ErrText().find("already running"), std::string::npos) << ErrText();
    }
}

// The X server going away in the first half second (the user logs out as the game starts), at
// whatever moment of the start it meets: the video start-up, the window's making and showing,
// the renderer's making and the first present, the first frames. The game always ends, with exit
// code 0 (the exit save), never by a crash or a wait that goes round for ever; or with exit code 1
// where the server was gone before the game could reach it, which it then says.
TEST_F(ProgramStart, AnXServerLostInItsFirstHalfSecondEndsIt)
{
    PrepareProfileFile();
    for (int moment = 0; moment <= 500; moment += 25) {
        SCOPED_TRACE("server killed " + std::to_string(moment) + " ms after the start");
        KestoTest::XServer server;
        if (server.Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        const pid_t pid = Start({"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.Display()});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(moment));
        server.Kill();
        const Outcome outcome = Wait(pid);
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << "\n" << ErrText();
        const bool neverReached = ErrText().find("This application requires") != std::string::npos;
        EXPECT_TRUE(outcome.code == 0 || (outcome.code == 1 && neverReached))
            << "exit code " << outcome.code << "\n"
            << ErrText();
        EXPECT_EQ(ErrText().find("Exception:"), std::string::npos) << ErrText();
    }
}

TEST_F(ProgramStart, AFirstStartWritesTheDefaultFile)
{
    Outcome outcome = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=200"}));
    EXPECT_EQ(outcome.code, 0) << ErrText();
    ProfileStore reread(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
    ASSERT_TRUE(fs::exists(mProfileFolder / ProfileStore::kFileName));
    reread.Load();
    EXPECT_FALSE(reread.HasProfile());
    EXPECT_EQ(reread.GetHeader().musicVolume, ProfileHeader().musicVolume);
}

} // namespace
