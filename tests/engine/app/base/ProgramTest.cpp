// End to end: the real program, headless, stopped by a signal or by its demo timer.
// (This test drives a child process, so it uses POSIX directly.)
#include "ChildExit.h"
#include "ProgramSpawn.h"
#include "TestApp.h"
#include "XServer.h"
#include "XWindows.h"
#include "engine/diag/DemoFile.h"
#include "platform/SettingsFile.h"
#include "tests/platform/net/LoopbackServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using KestoTest::kKey;

struct Outcome
{
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string err;
};

class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(ZAVETTE_PROGRAM))
            GTEST_FAIL() << "build zavette-cafe first: " << ZAVETTE_PROGRAM;
        mSettingsPath = Kesto::Platform::SettingsFile::PathForKey(kKey);
    }

    // Starts the program with the test's settings folder plus extra environment entries.
    pid_t Start(const std::vector<std::string>& extra, std::string program = ZAVETTE_PROGRAM,
                std::vector<std::string> args = {})
    {
        // The first entry of a name wins: the extra ones come first.
        std::vector<std::string> own = extra;
        own.insert(own.end(),
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                    "XDG_CONFIG_HOME=" + mHome.Folder().string(), "HOME=" + mHome.Folder().string()});
        mErrPath = (mHome.Folder() / "stderr.txt").string();
        return KestoTest::SpawnProgram(
            program, args, KestoTest::ProgramEnvironment(own, {"SDL_", "XDG_", "HOME=", "ZAVETTE_"}),
            mErrPath);
    }

    // Waits until the program has loaded its settings (it then marks the run); false when it
    // ends first or stops making progress (see ChildProgress).
    bool WaitUntilRunning(pid_t pid)
    {
        KestoTest::ChildProgress progress(pid);
        while (progress.Plausible()) {
            if (InProgress() == 1)
                return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ADD_FAILURE() << "the program ended before it marked its run: "
                              << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                    : "signal " + std::to_string(WTERMSIG(status)));
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the program did not mark its run: " << progress.Why();
        return false;
    }

    Outcome Wait(pid_t pid)
    {
        const KestoTest::ChildExit child = KestoTest::WaitForChild(pid, 10ms);
        Outcome outcome;
        outcome.exited = child.exited;
        outcome.code = child.code;
        outcome.signal = child.signal;
        std::ifstream in(mErrPath);
        std::stringstream text;
        text << in.rdbuf();
        outcome.err = text.str();
        return outcome;
    }

    std::optional<int32_t> Stored(const std::string& name) const
    {
        Kesto::Platform::SettingsFile file(mSettingsPath);
        if (file.Load() != Kesto::Platform::SettingsFile::LoadResult::Loaded)
            return std::nullopt;
        const Kesto::Platform::SettingValue* value = file.Find("", name);
        if (!value || value->data.size() != 4)
            return std::nullopt;
        return int32_t(value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                       uint32_t(value->data[3]) << 24);
    }
    std::optional<int32_t> InProgress() const { return Stored("InProgress"); }

    // The report host is a setting; the tests name their own server on 127.0.0.1.
    void StoreReportHost(uint16_t port)
    {
        Kesto::Platform::SettingsFile settings(mSettingsPath);
        const std::string host = "127.0.0.1:" + std::to_string(port);
        settings.Set("", "CrashReportHost",
                     {Kesto::Platform::kSettingString, std::vector<uint8_t>(host.begin(), host.end())});
        fs::create_directories(fs::path(mSettingsPath).parent_path());
        ASSERT_TRUE(settings.Save());
    }

    // Waits (bounded) until the program's stderr holds the text: the report process writes there
    // after the crashing process has ended.
    std::string WaitForError(const std::string& text, int timeoutMs = 60000)
    {
        std::string err;
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            std::ifstream in(mErrPath);
            std::stringstream all;
            all << in.rdbuf();
            err = all.str();
            if (err.find(text) != std::string::npos)
                break;
            std::this_thread::sleep_for(20ms);
        }
        return err;
    }

    KestoTest::TempConfigHome mHome;
    std::string mSettingsPath;
    std::string mErrPath;
};

TEST_F(Program, StopsCleanlyOnSignalsAndWritesItsSettings)
{
    // SIGHUP: the terminal the game runs in is closed.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(mSettingsPath);
        pid_t pid = Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitUntilRunning(pid));
        kill(pid, signal);
        Outcome outcome = Wait(pid);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(InProgress(), 0);
        EXPECT_EQ(Stored("MusicVolume"), 85);
        EXPECT_EQ(Stored("SfxVolume"), 85);
        EXPECT_EQ(Stored("ScreenMode"), 1);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(Program, StopsByItselfWhenAskedTo)
{
    Outcome outcome = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=200"}));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(InProgress(), 0);
}

TEST_F(Program, KeepsStoredSettingsAndReplacesADamagedFile)
{
    fs::create_directories(fs::path(mSettingsPath).parent_path());
    {
        Kesto::Platform::SettingsFile file(mSettingsPath);
        file.Set("", "MusicVolume", {Kesto::Platform::kSettingInteger, {29, 0, 0, 0}});
        ASSERT_TRUE(file.Save());
    }
    Outcome kept = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=100"}));
    EXPECT_EQ(kept.code, 0) << kept.err;
    EXPECT_EQ(Stored("MusicVolume"), 29);

    std::ofstream(mSettingsPath, std::ios::trunc) << "# Kesto settings 1\nMusicVol";
    Outcome damaged = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=100"}));
    EXPECT_EQ(damaged.code, 0) << damaged.err;
    EXPECT_EQ(damaged.err.rfind("WARNING: settings file", 0), 0u) << damaged.err;
    EXPECT_EQ(Stored("MusicVolume"), 85);
    EXPECT_TRUE(fs::exists(mSettingsPath + ".corrupt"));
}

TEST_F(Program, WorksFromAFolderWithAPathLongerThan256Characters)
{
    fs::path folder = mHome.Folder();
    while (folder.string().size() < 300)
        folder /= "a-rather-long-folder-name";
    fs::create_directories(folder);
    fs::path copy = folder / "zavette-cafe";
    fs::copy_file(ZAVETTE_PROGRAM, copy);
    // The game's data lies beside the program.
    for (const char* archive : {"data.pak", "loc.pak", "mod.pak"})
        fs::copy_file(fs::path(ZAVETTE_PROGRAM).parent_path() / archive, folder / archive);

    pid_t pid = Start({}, copy.string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilRunning(pid));
    // The program makes its own folder the working directory (right after loading its
    // settings, so give it a moment).
    std::error_code error;
    fs::path cwd;
    for (KestoTest::ChildProgress progress(pid); progress.Plausible();) {
        cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
        if (error || cwd == folder)
            break;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGTERM);
    Outcome outcome = Wait(pid);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(cwd, folder);
}

// A copy of the program in a folder of its own with the given archives beside it.
fs::path CopyProgram(const fs::path& folder, std::initializer_list<const char*> archives)
{
    fs::create_directories(folder);
    const fs::path copy = folder / "zavette-cafe";
    fs::copy_file(ZAVETTE_PROGRAM, copy);
    for (const char* archive : archives)
        fs::copy_file(fs::path(ZAVETTE_PROGRAM).parent_path() / archive, folder / archive);
    return copy;
}

TEST_F(Program, AMissingArchiveStopsItWithTheDamagedDataMessage)
{
    const struct
    {
        const char* missing;
        std::initializer_list<const char*> present;
        const char* named;
    } cases[] = {
        {"loc.pak", {"data.pak", "mod.pak"}, "cfg\\loc.xml"},
        {"data.pak", {"loc.pak", "mod.pak"}, "cfg\\cfg.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        const fs::path copy = CopyProgram(mHome.Folder() / (std::string("without-") + c.missing), c.present);
        Outcome outcome = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=20000"}, copy.string()));
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("The game's data is damaged: " + std::string(c.named)), std::string::npos)
            << outcome.err;
    }
}

// A data.pak cut short (a broken copy or download) is mounted with the files it holds whole and
// says so in one warning; the game starts with what there is and runs until it is ended.
TEST_F(Program, AnArchiveCutShortStartsWithOneWarning)
{
    const uintmax_t whole = fs::file_size(fs::path(ZAVETTE_PROGRAM).parent_path() / "data.pak");
    const fs::path copy = CopyProgram(mHome.Folder() / "cut", {"data.pak", "loc.pak", "mod.pak"});
    fs::resize_file(copy.parent_path() / "data.pak", whole - 1);
    Outcome outcome = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=4000"}, copy.string()));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    const std::string warning = "WARNING: The archive data.pak is shorter than its directory says";
    const size_t first = outcome.err.find(warning);
    EXPECT_NE(first, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(warning, first + 1), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("The game's data is damaged"), std::string::npos) << outcome.err;
}

// Copies of the program started at the same instant: of each group of copies that share their
// settings folder (so their lock) exactly one goes on to open its window; the
// others tell it and end with code 0. Every two copies of a group are a pair started at the same
// instant (a group of six holds fifteen). All copies wait at one barrier (a pipe each child reads
// before it replaces itself with the program) and are released together by closing it, which
// also loads the machine the way the reports of two windows described.
TEST_F(Program, OfCopiesStartedAtTheSameInstantOneOpensItsWindow)
{
    constexpr int kGroups = 3;
    constexpr int kCopies = 6;
    int barrier[2];
    ASSERT_EQ(::pipe(barrier), 0);
    struct Copy
    {
        pid_t pid = -1;
        fs::path err;
        bool window = false;
        bool ended = false;
    };
    std::vector<std::array<Copy, kCopies>> groups(kGroups);
    std::string program = ZAVETTE_PROGRAM;
    for (int group = 0; group < kGroups; ++group) {
        const fs::path home = mHome.Folder() / ("group" + std::to_string(group));
        fs::create_directories(home / "run");
        std::vector<std::string> env = KestoTest::ProgramEnvironment(
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KESTO_DEBUG_OUTPUT=1",
             "XDG_CONFIG_HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
             "HOME=" + home.string()},
            {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_"});
        std::vector<char*> envp = KestoTest::WordPointers(env);
        char* argv[] = {program.data(), nullptr};
        for (int copy = 0; copy < kCopies; ++copy) {
            Copy& c = groups[size_t(group)][size_t(copy)];
            c.err = home / ("stderr" + std::to_string(copy) + ".txt");
            const int err = ::open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(err, 0);
            c.pid = ::fork();
            ASSERT_GE(c.pid, 0);
            if (c.pid == 0) {
                // Only async-signal-safe calls from here on.
                ::close(barrier[1]);
                char byte;
                while (::read(barrier[0], &byte, 1) < 0 && errno == EINTR) {
                }
                ::dup2(err, 2);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::execve(argv[0], argv, envp.data());
                ::_exit(127);
            }
            ::close(err);
        }
    }
    ::close(barrier[0]);
    // Every copy starts now.
    ::close(barrier[1]);

    auto errText = [](const Copy& c) {
        std::ifstream in(c.err);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Each copy either opens its window or ends; the one that opened it is then stopped.
    for (auto& group : groups) {
        for (Copy& c : group) {
            for (KestoTest::ChildProgress progress(c.pid); progress.Plausible();) {
                siginfo_t info{};
                if (::waitid(P_PID, c.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == c.pid) {
                    c.ended = true;
                    break;
                }
                if (errText(c).find("Draw buffer is") != std::string::npos) {
                    c.window = true;
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
    }
    for (auto& group : groups)
        for (Copy& c : group)
            if (!c.ended)
                ::kill(c.pid, SIGTERM);
    for (int group = 0; group < kGroups; ++group) {
        SCOPED_TRACE("group " + std::to_string(group));
        int windows = 0;
        std::string errors;
        for (Copy& c : groups[size_t(group)]) {
            const KestoTest::ChildExit exit = KestoTest::WaitForChild(c.pid, 10ms);
            EXPECT_TRUE(exit.exited) << "signal " << exit.signal;
            EXPECT_EQ(exit.code, 0) << errText(c);
            windows += c.window ? 1 : 0;
            errors += errText(c) + "\n---\n";
        }
        EXPECT_EQ(windows, 1) << errors;
    }
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text after "name: " on the report's line of that name.
std::string ReportField(const std::string& report, const std::string& name)
{
    const size_t at = report.find("\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 3;
    return report.substr(start, report.find('\n', start) - start);
}

TEST_F(Program, CrashDuringARecordingKeepsTheRecordingAndSendsItWithTheReport)
{
    Kesto::Testing::LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks"}}});
    ASSERT_TRUE(server.IsListening());
    StoreReportHost(server.Port());
    const fs::path folder = mHome.Folder() / "program";
    const fs::path program = CopyProgram(folder, {"data.pak", "loc.pak", "mod.pak"});
    const fs::path demo = mHome.Folder() / "crashed.dmo";

    // Developer mode records; "-crash" faults on purpose once loading is done. The report
    // windows are answered as a user who sends the report.
    Outcome crashed = Wait(Start({"ZAVETTE_DEV=1", "KESTO_TEST_CRASH_WINDOWS=send"}, program.string(),
                                 {"-record", "-demofile", demo.string(), "-crash"}));
    EXPECT_FALSE(crashed.exited);
    EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;

    const std::string report = ReadWhole(folder / "crash.txt");
    ASSERT_EQ(report.rfind("Exception: Access Violation", 0), 0u) << report;
    // The crash was on the main thread: the report says so in both places.
    const size_t thread = report.find(" in thread ");
    ASSERT_NE(thread, std::string::npos);
    const std::string crashingThread = report.substr(thread + 11, report.find('\n') - thread - 11);
    EXPECT_EQ(ReportField(report, "Primary ThreadId"), crashingThread) << report;

    // The recording of the run that crashed is kept, ended at the crash.
    ASSERT_TRUE(fs::exists(demo));
    Kesto::DemoFile recording;
    std::string error;
    ASSERT_TRUE(Kesto::DemoFile::Read(demo.string(), ReportField(report, "Version"), &recording, &error)) << error;
    EXPECT_GT(recording.updateCount, 0);

    // The upload reached the report host with the product, the version and the recording.
    ASSERT_TRUE(server.WaitForRequests(1, 30000)) << crashed.err;
    const std::string request = server.Requests()[0];
    EXPECT_NE(request.find("POST /ornate_error.php HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"prod\"\r\n\r\n" + ReportField(report, "Product") + "\r\n"),
              std::string::npos)
        << request.substr(0, 2000);
    EXPECT_NE(request.find("name=\"version\"\r\n\r\n" + ReportField(report, "Version") + "\r\n"),
              std::string::npos);
    EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nSent by the crash test.\r\n"), std::string::npos);
    const std::string demoBytes = ReadWhole(demo);
    EXPECT_NE(request.find("filename=\"tumblix.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                           demoBytes + "\r\n"),
              std::string::npos);

    // The recording plays back to the update of the crash and ends there by itself.
    fs::remove(folder / "crash.txt");
    Outcome played = Wait(Start({"ZAVETTE_DEV=1"}, program.string(),
                                {"-play", "-demofile", demo.string(), "-demofast", "-demoexit"}));
    EXPECT_TRUE(played.exited) << played.err;
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_FALSE(fs::exists(folder / "crash.txt"));
    EXPECT_NE(played.err.find("Demo: played to update " + std::to_string(recording.updateCount) + "\n"),
              std::string::npos)
        << played.err;
}

// The crash report of the real program: each case crashes it on purpose (a suite of its own, so
// its long runs go beside the other program tests).
class ProgramCrash : public Program
{
};

// The multipart form's "demofile" part of an upload: its bytes, or nullopt when there is none.
std::optional<std::string> UploadedDemo(const std::string& request)
{
    const std::string head = "filename=\"tumblix.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const size_t at = request.find(head);
    if (at == std::string::npos)
        return std::nullopt;
    const size_t start = at + head.size();
    const size_t end = request.find("\r\n-----------------------------7d3e1f30eec", start);
    return request.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(ProgramCrash, CrashDuringARecordingOfAFreshUserKeepsTheRecording)
{
    const fs::path program = CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak", "mod.pak"});
    // A user who never ran the game: the data folder is not there yet.
    const fs::path dataHome = mHome.Folder() / "fresh-data";
    const fs::path engineData = dataHome / "Zavette Cafe.Gloamtide";
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        // The file the recording is written to; empty when the folder cannot be made (the
        // upload then carries an empty "demofile" part).
        const char* written;
    } cases[] = {
        {"-record", {"-record", "-crash"}, "kestoapp.dmo"},
        {"-recnum 3", {"-recnum", "3", "-crash"}, "kestoapp1.dmo"},
        {"a file where the folder should be", {"-record", "-crash"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataHome);
        if (!*c.written) {
            fs::create_directories(dataHome);
            std::ofstream(engineData) << "a file where the folder should be";
        }
        Kesto::Testing::LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks"}}});
        ASSERT_TRUE(server.IsListening());
        StoreReportHost(server.Port());
        Outcome crashed = Wait(Start({"ZAVETTE_DEV=1", "KESTO_TEST_CRASH_WINDOWS=send",
                                      "XDG_DATA_HOME=" + dataHome.string()},
                                     program.string(), c.arguments));
        EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
        ASSERT_TRUE(server.WaitForRequests(1, 60000)) << crashed.err;
        const std::optional<std::string> sent = UploadedDemo(server.Requests()[0]);
        if (!*c.written) {
            // Nothing was written: the recording's part goes with the report, empty.
            ASSERT_TRUE(sent.has_value()) << server.Requests()[0].substr(0, 2000);
            EXPECT_EQ(*sent, "");
            EXPECT_TRUE(fs::is_regular_file(engineData));
            continue;
        }
        const fs::path demo = engineData / c.written;
        ASSERT_TRUE(fs::exists(demo)) << crashed.err;
        Kesto::DemoFile recording;
        std::string error;
        const std::string report = ReadWhole(program.parent_path() / "crash.txt");
        EXPECT_TRUE(Kesto::DemoFile::Read(demo.string(), ReportField(report, "Version"), &recording, &error))
            << error;
        EXPECT_GT(recording.updateCount, 0);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(*sent, ReadWhole(demo));
    }
}

TEST_F(ProgramCrash, TheUploadTitleNamesTheFaultingAddressWhenTheMapNamesIt)
{
    // With the program's map beside it, the report names the crashing function instead of its
    // address; the upload's title still carries the address.
    const fs::path folder = mHome.Folder() / "program";
    const fs::path program = CopyProgram(folder, {"data.pak", "loc.pak", "mod.pak"});
    fs::copy_file(fs::path(ZAVETTE_PROGRAM).parent_path() / "zavette-cafe.map", folder / "zavette-cafe.map");
    Kesto::Testing::LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks"}}});
    ASSERT_TRUE(server.IsListening());
    StoreReportHost(server.Port());
    Outcome crashed = Wait(Start({"ZAVETTE_DEV=1", "KESTO_TEST_CRASH_WINDOWS=send"}, program.string(), {"-crash"}));
    EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
    ASSERT_TRUE(server.WaitForRequests(1, 60000)) << crashed.err;
    const std::string request = server.Requests()[0];
    const std::string head = "name=\"errortitle\"\r\n\r\n";
    const size_t at = request.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::string title = request.substr(at + head.size(), request.find("\r\n", at + head.size()) - at - head.size());

    // The title is the crash's logical address in the program (module 0001), as the report
    // had it before the map replaced it.
    const std::string report = ReadWhole(folder / "crash.txt");
    ASSERT_EQ(ReportField(report, "Logical Address").rfind("0001:", 0), std::string::npos)
        << "the map did not name the address:\n" << report;
    ASSERT_EQ(title.size(), 26u) << title;
    EXPECT_EQ(title.substr(0, 18), "Exception at 0001:") << title;
    EXPECT_NE(title, "Exception at 0001:00000000");
    EXPECT_EQ(title.find_first_not_of("0123456789ABCDEF", 18), std::string::npos) << title;
}

TEST_F(ProgramCrash, AFailedUploadAsksToRetryInTheCrashWindowsAndSaysItWasNotSent)
{
    // The server fails both tries; the scripted player retries once, then cancels.
    const std::string failure = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    Kesto::Testing::LoopbackServer server({{{failure}}, {{failure}}});
    ASSERT_TRUE(server.IsListening());
    StoreReportHost(server.Port());
    const fs::path program = CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak", "mod.pak"});
    Outcome crashed = Wait(Start({"ZAVETTE_DEV=1", "KESTO_TEST_CRASH_WINDOWS=Send Report,Continue,Retry,Cancel"},
                                 program.string(), {"-crash"}));
    EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
    const std::string notSent = "crash window: Fatal Error!: An unexpected error has occured!    The report could "
                                "not be sent. [Close Now]\n";
    const std::string err = WaitForError(notSent);

    // Each failure asked in a window of the crash report's own, and Retry sent the same request.
    const std::string asked = "crash window: Connection Failed: Failed to connect to server. [Retry] [Cancel]\n";
    size_t first = err.find(asked);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find(asked, first + 1), std::string::npos) << err;
    ASSERT_TRUE(server.WaitForRequests(2, 1000));
    EXPECT_EQ(server.Requests()[0], server.Requests()[1]);
    // Given up: said on stderr and on the crash window.
    EXPECT_NE(err.find("ERROR: the crash report could not be sent to 127.0.0.1:" + std::to_string(server.Port()) +
                       "\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(notSent), std::string::npos) << err;
}

TEST_F(Program, ARecordingThatCannotBeWrittenLeavesNoFileAndFailsTheRun)
{
    const fs::path dataHome = mHome.Folder() / "data";
    const fs::path engineData = dataHome / "Zavette Cafe.Gloamtide";
    // The disk is full where the recording goes: the write runs out of room half-way.
    Outcome outcome = Wait(Start({"ZAVETTE_DEV=1", "ZAVETTE_EXIT_AFTER_MS=300", "XDG_DATA_HOME=" + dataHome.string(),
                                  "KESTO_TEST_FULL_DISK=" + engineData.string()},
                                 ZAVETTE_PROGRAM, {"-recnum", "3"}));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 1) << outcome.err;
    const std::string error = "ERROR: cannot write the demo file " + engineData.string() + "/kestoapp1.dmo\n";
    const size_t said = outcome.err.find(error);
    EXPECT_NE(said, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("ERROR: cannot write the demo file", said + 1), std::string::npos) << outcome.err;
    ASSERT_TRUE(fs::is_directory(engineData));
    EXPECT_TRUE(fs::is_empty(engineData)) << fs::directory_iterator(engineData)->path();
    // The settings, elsewhere on the disk, were still saved.
    EXPECT_EQ(InProgress(), 0);
}

TEST_F(ProgramCrash, TheGameWindowIsHiddenBeforeTheCrashWindowShows)
{
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const fs::path folder = mHome.Folder() / "program";
    const fs::path program = CopyProgram(folder, {"data.pak", "loc.pak", "mod.pak"});
    fs::copy_file(fs::path(ZAVETTE_PROGRAM).parent_path() / "zavette-cafe.map", folder / "zavette-cafe.map");
    // The report process looks up source lines with addr2line before the crashing process may
    // end; this one says it was reached and waits, so the crashed game stays as the crash left it.
    const fs::path tools = mHome.Folder() / "tools";
    const fs::path reached = mHome.Folder() / "addr2line-reached";
    fs::create_directories(tools);
    std::ofstream(tools / "addr2line") << "#!/bin/sh\necho $$ > '" << reached.string() << ".new'\nmv '"
                                       << reached.string() << ".new' '" << reached.string() << "'\nexec sleep 60\n";
    fs::permissions(tools / "addr2line", fs::perms::owner_all);
    const char* path = std::getenv("PATH");

    pid_t pid = Start({"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "ZAVETTE_DEV=1",
                       "KESTO_TEST_CRASH_WINDOWS=Close Now",
                       "PATH=" + tools.string() + ":" + (path ? path : "/usr/bin:/bin")},
                      program.string(), {"-crash"});
    ASSERT_GT(pid, 0);
    pid_t holder = 0;
    for (KestoTest::ChildProgress progress(pid); progress.Plausible() && holder == 0;) {
        std::ifstream(reached) >> holder;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GT(holder, 0) << "the report never looked up source lines";
    // The crashed game still runs its crash handler: its window is there, and not shown.
    const std::vector<bool> windows = KestoTest::WindowsOfProcess(server.Display(), pid);
    kill(holder, SIGKILL);
    EXPECT_FALSE(windows.empty());
    EXPECT_EQ(std::count(windows.begin(), windows.end(), true), 0) << "the game window is still shown";

    Outcome crashed = Wait(pid);
    EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
    const std::string err = WaitForError("crash window: Fatal Error!");
    EXPECT_NE(err.find("crash window: Fatal Error!: An unexpected error has occured! [Close Now]"), std::string::npos)
        << err;
}

// The crash report windows on a real X server, looked at and worked as a person does: by what the
// screen shows, with the real pointer and keyboard.
class CrashScreen
{
public:
    using XWindow = KestoTest::XDesktop::Window;
    // A button of a window, in the window's own pixels.
    struct Button
    {
        int x;
        int y;
        int width;
        int height;
    };
    static constexpr Button kSendReport{8, 268, 188, 24};
    static constexpr Button kContinue{8, 268, 188, 24};
    static constexpr Button kCloseNow{8, 268, 384, 24};
    static constexpr Button kAbort{72, 36, 96, 22};
    static constexpr Button kRetry{56, 62, 80, 24};
    static constexpr Button kCancel{144, 62, 80, 24};
    static constexpr unsigned long kEscapeKey = 0xff1b;
    static constexpr unsigned long kReturnKey = 0xff0d;

    explicit CrashScreen(const KestoTest::XServer& server) : mServer(server), mDesktop(server.Display()) {}
    KestoTest::XDesktop& Desktop() { return mDesktop; }

    // Waits (bounded) until a window with the title, other than notThis, is on the screen with the
    // button drawn: a person clicks what the screen shows.
    std::optional<XWindow> WaitForShown(const std::string& title, const Button& button,
                                        unsigned long notThis = 0)
    {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            for (const XWindow& window : mDesktop.Windows(title)) {
                if (window.id != notThis && ButtonFace(window, button) == kButtonFace)
                    return window;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // Presses the left button in the middle of the button and waits (bounded) until the button
    // shows itself pushed in (true) or its window has gone (false); the mouse button stays down.
    bool PressUntilPushedIn(const XWindow& window, const Button& button)
    {
        if (!mDesktop.Press(window.x + button.x + button.width / 2, window.y + button.y + button.height / 2))
            return false;
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(10ms);
            if (!IsShown(window))
                return false;
            if (ButtonFace(window, button) == kButtonDownFace)
                return true;
        }
        return false;
    }

    // One click in the middle of the button, at a person's pace: the button is let go once it
    // shows itself pushed in (or its window has gone).
    bool Click(const XWindow& window, const Button& button)
    {
        if (!mDesktop.Press(window.x + button.x + button.width / 2, window.y + button.y + button.height / 2))
            return false;
        bool answered = false;
        for (auto end = std::chrono::steady_clock::now() + 60s;
             !answered && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(10ms);
            answered = !IsShown(window) || ButtonFace(window, button) == kButtonDownFace;
        }
        mDesktop.Release();
        return answered;
    }

    // A key pressed and let go with the pointer resting over the window.
    bool Type(const XWindow& window, unsigned long keysym)
    {
        if (!mDesktop.MoveTo(window.x + window.width / 2, window.y + window.height / 2) ||
            !mDesktop.KeyDown(keysym))
            return false;
        std::this_thread::sleep_for(50ms);
        return mDesktop.KeyUp(keysym);
    }

    bool IsShown(const XWindow& window)
    {
        const std::vector<XWindow> shown = mDesktop.Windows(window.title);
        return std::any_of(shown.begin(), shown.end(),
                           [&window](const XWindow& other) { return other.id == window.id; });
    }

    // Waits (bounded) until the process has no window left.
    bool WaitUntilGone(pid_t pid)
    {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            if (KestoTest::WindowsOfProcess(mServer.Display(), pid).empty())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The report process shows the windows; it is ended at the end of the scope whatever happens.
    struct EndAtLast
    {
        const std::string& display;
        pid_t pid;
        // Only while its windows are there: the number of a process gone may be reused.
        ~EndAtLast()
        {
            if (!KestoTest::WindowsOfProcess(display, pid).empty())
                kill(pid, SIGKILL);
        }
    };

private:
    static constexpr uint32_t kButtonFace = 0xE1E1E1;
    static constexpr uint32_t kButtonDownFace = 0xCCCCCC;

    uint32_t ButtonFace(const XWindow& window, const Button& button)
    {
        const std::vector<uint32_t> pixel =
            mDesktop.Pixels(window.x + button.x + 3, window.y + button.y + 3, 1, 1);
        return pixel.size() == 1 ? pixel[0] : 0xFFFFFFFFu;
    }

    const KestoTest::XServer& mServer;
    KestoTest::XDesktop mDesktop;
};

// An Escape held down since before the crash reaches the crash window as it opens (as repeats of
// the key, or as its first press): the window stays open, and a click on Close Now still acts.
TEST_F(ProgramCrash, AnEscapeHeldFromBeforeTheCrashLeavesTheCrashWindowOpen)
{
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    CrashScreen screen(server);
    ASSERT_TRUE(screen.Desktop().IsOpen());
    const fs::path program = CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak", "mod.pak"});
    // The pointer rests where the crash window will open, so the keyboard goes to it.
    ASSERT_TRUE(screen.Desktop().MoveTo(264, 214));
    const pid_t pid = Start({"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "ZAVETTE_DEV=1"},
                            program.string(), {"-crash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(screen.Desktop().KeyDown(CrashScreen::kEscapeKey));
    struct LetGo
    {
        KestoTest::XDesktop& desktop;
        ~LetGo() { desktop.KeyUp(CrashScreen::kEscapeKey); }
    } letGo{screen.Desktop()};
    const Outcome crashed = Wait(pid);
    EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
    const std::optional<CrashScreen::XWindow> crash =
        screen.WaitForShown("Fatal Error!", CrashScreen::kCloseNow);
    ASSERT_TRUE(crash.has_value()) << crashed.err;
    CrashScreen::EndAtLast reportProcess{server.Display(), crash->pid};
    // Held on past the keyboard's repeat delay; the X server queues the repeats to the window
    // ahead of the click below, so the window has read them all once the click shows.
    std::this_thread::sleep_for(2s);
    screen.Desktop().KeyUp(CrashScreen::kEscapeKey);
    ASSERT_TRUE(screen.PressUntilPushedIn(*crash, CrashScreen::kCloseNow))
        << "the crash window closed with no click on Close Now";
    screen.Desktop().Release();
    EXPECT_TRUE(screen.WaitUntilGone(crash->pid)) << "one click on Close Now did not end the report";
}

// The retry box after a failed upload takes the keyboard as a message box does: Return is its
// default, Retry, and Escape is Cancel.
TEST_F(ProgramCrash, TheRetryBoxTakesReturnAsRetryAndEscapeAsCancel)
{
    const std::string failure = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    Kesto::Testing::LoopbackServer host({{{failure}}, {{failure}}});
    ASSERT_TRUE(host.IsListening());
    StoreReportHost(host.Port());
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    CrashScreen screen(server);
    ASSERT_TRUE(screen.Desktop().IsOpen());
    const fs::path program = CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak", "mod.pak"});
    const pid_t pid = Start({"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "ZAVETTE_DEV=1"},
                            program.string(), {"-crash"});
    ASSERT_GT(pid, 0);
    const Outcome crashed = Wait(pid);
    EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
    const std::optional<CrashScreen::XWindow> crash =
        screen.WaitForShown("Fatal Error!", CrashScreen::kSendReport);
    ASSERT_TRUE(crash.has_value()) << crashed.err;
    CrashScreen::EndAtLast reportProcess{server.Display(), crash->pid};
    ASSERT_TRUE(screen.Click(*crash, CrashScreen::kSendReport));
    const std::optional<CrashScreen::XWindow> details =
        screen.WaitForShown("Error Details", CrashScreen::kContinue);
    ASSERT_TRUE(details.has_value());
    ASSERT_TRUE(screen.Click(*details, CrashScreen::kContinue));

    const std::optional<CrashScreen::XWindow> box =
        screen.WaitForShown("Connection Failed", CrashScreen::kRetry);
    ASSERT_TRUE(box.has_value()) << "no retry box after the failed upload";
    ASSERT_TRUE(screen.Type(*box, CrashScreen::kReturnKey));
    ASSERT_TRUE(host.WaitForRequests(2, 60000)) << "Return on the retry box did not send the report again";
    const std::optional<CrashScreen::XWindow> again =
        screen.WaitForShown("Connection Failed", CrashScreen::kCancel, box->id);
    ASSERT_TRUE(again.has_value()) << "no retry box after the second failure";
    ASSERT_TRUE(screen.Type(*again, CrashScreen::kEscapeKey));
    const std::optional<CrashScreen::XWindow> notSent =
        screen.WaitForShown("Fatal Error!", CrashScreen::kCloseNow, crash->id);
    ASSERT_TRUE(notSent.has_value()) << "Escape on the retry box did not give up the upload";
    EXPECT_EQ(host.Requests().size(), 2u);
    ASSERT_TRUE(screen.Click(*notSent, CrashScreen::kCloseNow));
    EXPECT_TRUE(screen.WaitUntilGone(crash->pid));
}

// Return or Escape held down from the details window through a click on Continue reaches the
// retry box as it opens (SDL forgets held keys when the focus moves, so the repeats come as fresh
// presses): the box takes no answer from it, however long it is held. Let go and pressed again,
// the key acts: Return is Retry and sends the report again, Escape is Cancel.
TEST_F(ProgramCrash, AKeyHeldThroughContinueActsOnTheRetryBoxOnlyOnceLetGoAndPressedAgain)
{
    const std::string failure = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    struct Case
    {
        const char* name;
        unsigned long key;
    };
    const Case cases[] = {{"Return", CrashScreen::kReturnKey}, {"Escape", CrashScreen::kEscapeKey}};
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    CrashScreen screen(server);
    KestoTest::XDesktop& desktop = screen.Desktop();
    ASSERT_TRUE(desktop.IsOpen());
    const fs::path program = CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak", "mod.pak"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kesto::Testing::LoopbackServer host({{{failure}}, {{failure}}});
        ASSERT_TRUE(host.IsListening());
        StoreReportHost(host.Port());
        const pid_t pid = Start({"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "ZAVETTE_DEV=1"},
                                program.string(), {"-crash"});
        ASSERT_GT(pid, 0);
        const Outcome crashed = Wait(pid);
        EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
        const std::optional<CrashScreen::XWindow> crash =
            screen.WaitForShown("Fatal Error!", CrashScreen::kSendReport);
        ASSERT_TRUE(crash.has_value()) << crashed.err;
        CrashScreen::EndAtLast reportProcess{server.Display(), crash->pid};
        ASSERT_TRUE(screen.Click(*crash, CrashScreen::kSendReport));
        const std::optional<CrashScreen::XWindow> details =
            screen.WaitForShown("Error Details", CrashScreen::kContinue);
        ASSERT_TRUE(details.has_value());

        // The key goes down over the details window and stays down through the click on Continue
        // and while the pointer is moved onto the retry box.
        ASSERT_TRUE(desktop.MoveTo(details->x + details->width / 2, details->y + details->height / 2));
        ASSERT_TRUE(desktop.KeyDown(c.key));
        struct LetGo
        {
            KestoTest::XDesktop& desktop;
            unsigned long key;
            bool down = true;
            void Now()
            {
                if (down)
                    desktop.KeyUp(key);
                down = false;
            }
            ~LetGo() { Now(); }
        } letGo{desktop, c.key};
        ASSERT_TRUE(screen.Click(*details, CrashScreen::kContinue));
        const std::optional<CrashScreen::XWindow> box = screen.WaitForShown("Connection Failed", CrashScreen::kRetry);
        ASSERT_TRUE(box.has_value()) << "no retry box after the failed upload";
        ASSERT_TRUE(desktop.MoveTo(box->x + box->width / 2, box->y + box->height / 2));
        // Held on past the keyboard's repeat delay, then let go; the X server queues the repeats
        // to the box ahead of the press below, so the box has read them all once Cancel shows
        // itself pushed in. The press is then taken away from the button, which does not act.
        std::this_thread::sleep_for(2s);
        letGo.Now();
        ASSERT_TRUE(screen.PressUntilPushedIn(*box, CrashScreen::kCancel))
            << "the retry box took the held key as its answer";
        desktop.MoveTo(box->x + box->width + 40, box->y + box->height + 40);
        desktop.Release();
        EXPECT_EQ(host.Requests().size(), 1u) << "the held key sent the report again";
        ASSERT_TRUE(screen.IsShown(*box));

        // Pressed again, the key acts.
        ASSERT_TRUE(screen.Type(*box, c.key));
        if (c.key == CrashScreen::kReturnKey) {
            ASSERT_TRUE(host.WaitForRequests(2, 60000)) << "Return pressed again did not send the report again";
            const std::optional<CrashScreen::XWindow> again =
                screen.WaitForShown("Connection Failed", CrashScreen::kCancel, box->id);
            ASSERT_TRUE(again.has_value()) << "no retry box after the second failure";
            ASSERT_TRUE(screen.Click(*again, CrashScreen::kCancel));
        }
        const std::optional<CrashScreen::XWindow> notSent =
            screen.WaitForShown("Fatal Error!", CrashScreen::kCloseNow, crash->id);
        ASSERT_TRUE(notSent.has_value()) << "the upload was not given up";
        EXPECT_EQ(host.Requests().size(), c.key == CrashScreen::kReturnKey ? 2u : 1u);
        ASSERT_TRUE(screen.Click(*notSent, CrashScreen::kCloseNow));
        EXPECT_TRUE(screen.WaitUntilGone(crash->pid));
    }
}

// The crash windows on a real X server, worked with the real pointer as a person works them:
// after "Continue", one click on Retry, on Cancel or on the progress window's Abort acts (a button
// acts on a click, pressed and released inside it), and the progress window's dots go on while
// the retry box waits for its answer.
TEST_F(ProgramCrash, OneRealClickOnEachCrashWindowButtonActs)
{
    const std::string failure = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    struct Case
    {
        const char* name;
        std::vector<Kesto::Testing::LoopbackServer::Reply> replies;
        // Retry after the first failure and Cancel after the second; else Abort while the
        // server holds the first request unanswered.
        bool retryThenCancel;
    };
    const Case cases[] = {
        {"Retry, then Cancel", {{{failure}}, {{failure}}}, true},
        {"Abort", {{{}, true}}, false},
    };
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    CrashScreen screen(server);
    KestoTest::XDesktop& desktop = screen.Desktop();
    ASSERT_TRUE(desktop.IsOpen());
    const fs::path program = CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak", "mod.pak"});

    using XWindow = CrashScreen::XWindow;
    const CrashScreen::Button& sendReport = CrashScreen::kSendReport;
    const CrashScreen::Button& proceed = CrashScreen::kContinue;
    const CrashScreen::Button& closeNow = CrashScreen::kCloseNow;
    const CrashScreen::Button& abort = CrashScreen::kAbort;
    const CrashScreen::Button& retry = CrashScreen::kRetry;
    const CrashScreen::Button& cancel = CrashScreen::kCancel;
    auto waitForShown = [&screen](const std::string& title, const CrashScreen::Button& button,
                                  unsigned long notThis = 0) {
        return screen.WaitForShown(title, button, notThis);
    };
    auto click = [&screen](const XWindow& window, const CrashScreen::Button& button) {
        return screen.Click(window, button);
    };
    auto waitUntilGone = [&screen](pid_t pid) { return screen.WaitUntilGone(pid); };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kesto::Testing::LoopbackServer host(c.replies);
        ASSERT_TRUE(host.IsListening());
        StoreReportHost(host.Port());
        const pid_t pid = Start({"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "ZAVETTE_DEV=1"},
                                program.string(), {"-crash"});
        ASSERT_GT(pid, 0);
        const Outcome crashed = Wait(pid);
        EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;

        // The report process shows the windows; it is ended here whatever happens.
        const std::optional<XWindow> crash = waitForShown("Fatal Error!", sendReport);
        ASSERT_TRUE(crash.has_value()) << crashed.err;
        ASSERT_GT(crash->pid, 0);
        CrashScreen::EndAtLast reportProcess{server.Display(), crash->pid};
        ASSERT_TRUE(click(*crash, sendReport));
        const std::optional<XWindow> details = waitForShown("Error Details", proceed);
        ASSERT_TRUE(details.has_value()) << "one click on Send Report did not open the details window";
        ASSERT_TRUE(click(*details, proceed));

        if (!c.retryThenCancel) {
            const std::optional<XWindow> progress = waitForShown("Submitting Report", abort);
            ASSERT_TRUE(progress.has_value()) << "one click on Continue did not start the upload";
            ASSERT_TRUE(host.WaitForRequests(1, 60000));
            // The transfer ends, and the report with it.
            ASSERT_TRUE(click(*progress, abort));
            EXPECT_TRUE(waitUntilGone(crash->pid)) << "one click on Abort did not end the report";
            continue;
        }

        const std::optional<XWindow> box = waitForShown("Connection Failed", retry);
        ASSERT_TRUE(box.has_value()) << "no retry box after the failed upload";
        // The progress window stays open under the box (which hides its Abort button).
        const std::vector<XWindow> progresses = desktop.Windows("Submitting Report");
        ASSERT_EQ(progresses.size(), 1u);
        const std::optional<XWindow> progress = progresses[0];
        // The status line's dots, in the part of the progress window the box leaves in view,
        // change twice while the box waits.
        const int statusTop = progress->y + 10;
        const int statusRows = std::min(14, box->y - statusTop);
        ASSERT_GT(statusRows, 8);
        std::vector<uint32_t> status = desktop.Pixels(progress->x + 24, statusTop, 224, statusRows);
        int changes = 0;
        for (auto end = std::chrono::steady_clock::now() + 60s;
             changes < 2 && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(50ms);
            std::vector<uint32_t> now = desktop.Pixels(progress->x + 24, statusTop, 224, statusRows);
            if (!now.empty() && now != status) {
                status = now;
                ++changes;
            }
        }
        EXPECT_EQ(changes, 2) << "the dots stopped while the retry box was open";
        ASSERT_EQ(desktop.Windows("Connection Failed").size(), 1u);

        // Retry sends the report again.
        ASSERT_TRUE(click(*box, retry));
        ASSERT_TRUE(host.WaitForRequests(2, 60000)) << "one click on Retry did not send the report again";
        const std::optional<XWindow> again = waitForShown("Connection Failed", cancel, box->id);
        ASSERT_TRUE(again.has_value()) << "no retry box after the second failure";
        // Cancel gives up: the crash window comes back, saying the report was not sent.
        ASSERT_TRUE(click(*again, cancel));
        const std::optional<XWindow> notSent = waitForShown("Fatal Error!", closeNow, crash->id);
        ASSERT_TRUE(notSent.has_value()) << "one click on Cancel did not give up the upload";
        ASSERT_TRUE(click(*notSent, closeNow));
        EXPECT_TRUE(waitUntilGone(crash->pid)) << "one click on Close Now did not end the report";
    }
}

TEST_F(Program, AnUnknownCommandLineParameterIsRefused)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-nosuchoption"}, std::vector<std::string>{"-changedir"}}) {
        SCOPED_TRACE(arguments[0]);
        Outcome outcome = Wait(Start({}, ZAVETTE_PROGRAM, arguments));
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_NE(outcome.err.find("Invalid command line parameter: " + arguments[0]), std::string::npos)
            << outcome.err;
    }
}

TEST_F(Program, APipeOrADeviceForItsFilesNeitherBlocksNorFillsMemory)
{
    // The profile file and the settings file as a pipe (the open would wait for a writer for
    // ever) and as a link to /dev/zero (read until memory runs out).
    const fs::path dataFolder = mHome.Folder() / ".local" / "share" / "Ostrel Games" / "Zavette Cafe Gloamtide";
    const fs::path profile = dataFolder / "pref.dat";
    const fs::path settings = mSettingsPath;
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "/dev/zero");
        fs::remove_all(dataFolder);
        fs::remove_all(settings.parent_path());
        fs::create_directories(dataFolder);
        fs::create_directories(settings.parent_path());
        for (const fs::path& file : {profile, settings}) {
            if (pipe) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } else {
                fs::create_symlink("/dev/zero", file);
            }
        }
        Outcome outcome = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=300"}));
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        // The profile file is left as it is; the settings start afresh, the odd file kept aside.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(profile)));
        EXPECT_NE(outcome.err.find("not a regular file"), std::string::npos) << outcome.err;
    }
}

TEST_F(Program, LeftoversOfAKilledSettingsSaveAreRemovedAtStart)
{
    fs::create_directories(fs::path(mSettingsPath).parent_path());
    // A save killed before its rename leaves its temporary file, named by a process long gone.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string leftover = mSettingsPath + ".tmp" + std::to_string(gone);
    std::ofstream(leftover) << "# Kesto settings 1\nMusicVol";
    Outcome outcome = Wait(Start({"ZAVETTE_EXIT_AFTER_MS=100"}));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(Stored("MusicVolume"), 85);
}

TEST_F(Program, NumberedRecordingsOfAFreshUserAreWritten)
{
    // Developer mode on a user whose data folder does not exist yet.
    const fs::path engineData = mHome.Folder() / ".local" / "share" / "Zavette Cafe.Gloamtide";
    ASSERT_FALSE(fs::exists(engineData));
    Outcome outcome =
        Wait(Start({"ZAVETTE_DEV=1", "ZAVETTE_EXIT_AFTER_MS=300"}, ZAVETTE_PROGRAM, {"-recnum", "3"}));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    std::vector<fs::path> recordings;
    if (fs::exists(engineData))
        for (const auto& entry : fs::directory_iterator(engineData))
            if (entry.path().extension() == ".dmo")
                recordings.push_back(entry.path());
    EXPECT_EQ(recordings.size(), 1u) << outcome.err;

    // A folder that cannot be made says so on one ERROR line with the path.
    fs::remove_all(engineData);
    fs::create_directories(engineData.parent_path());
    std::ofstream(engineData) << "a file where the folder should be";
    outcome = Wait(Start({"ZAVETTE_DEV=1", "ZAVETTE_EXIT_AFTER_MS=300"}, ZAVETTE_PROGRAM, {"-recnum", "3"}));
    // The recording is lost: the run does not end as a success.
    EXPECT_EQ(outcome.code, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("ERROR: cannot write the demo file " + engineData.string()), std::string::npos)
        << outcome.err;
}

TEST_F(Program, WithoutVideoItFailsWithAMessage)
{
    Outcome outcome = Wait(Start({"SDL_VIDEODRIVER=no-such-driver"}));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("You need DirectX: "), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(mSettingsPath));
}

} // namespace
