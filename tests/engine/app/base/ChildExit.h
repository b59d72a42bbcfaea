#pragma once
// Waits for a program the test started: polls until it ends; one that does not end is killed and
// fails the test. Whether it still ends is judged by the CPU time it uses, not by the clock on
// the wall: a loaded machine gives the child less CPU per second, so any wall-clock bound fails
// a sound program there, while the CPU a run needs is the same at any load. A child that spends
// more than its CPU budget is in a loop it should not be in; one that gets no CPU at all for a
// long while is stuck (a deadlock or a blocking wait), because a runnable process is given some
// CPU every few milliseconds even on a machine loaded many times over.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace KestoTest {

struct ChildExit
{
    bool exited = false;
    int code = -1;
    // The signal that ended it, 0 when it exited.
    int signal = 0;
};

// The CPU time (user and system, every thread) the process has used so far, in clock ticks; -1
// when it cannot be read.
inline long long ChildCpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) is in parentheses and may hold spaces: the fields after it
    // start behind the last ')'. utime and stime are fields 14 and 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long utime = -1;
    long long stime = -1;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            utime = std::stoll(field);
        else if (number == 15)
            stime = std::stoll(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Tells, polled now and then, whether a running child still makes progress the way a sound run
// does: less than cpuBudget of CPU time in all, and some CPU time within every stallBound.
class ChildProgress
{
public:
    explicit ChildProgress(pid_t pid, std::chrono::seconds cpuBudget = std::chrono::seconds(120),
                           std::chrono::seconds stallBound = std::chrono::seconds(60))
        : mPid(pid)
        , mBudgetTicks(cpuBudget.count() * sysconf(_SC_CLK_TCK))
        , mStallBound(stallBound)
        , mLastTicks(ChildCpuTicks(pid))
        , mLastChange(std::chrono::steady_clock::now())
    {
    }

    // False, with the reason in Why(), once the child spent its budget or was stuck too long.
    bool Plausible()
    {
        const long long ticks = ChildCpuTicks(mPid);
        const auto now = std::chrono::steady_clock::now();
        if (ticks != mLastTicks) {
            mLastTicks = ticks;
            mLastChange = now;
        }
        if (ticks > mBudgetTicks) {
            mWhy = "it used more than its CPU budget";
            return false;
        }
        if (now - mLastChange > mStallBound) {
            mWhy = "it got no CPU time for a long while (stuck)";
            return false;
        }
        return true;
    }

    const std::string& Why() const { return mWhy; }

private:
    pid_t mPid;
    long long mBudgetTicks;
    std::chrono::steady_clock::duration mStallBound;
    long long mLastTicks;
    std::chrono::steady_clock::time_point mLastChange;
    std::string mWhy;
};

// Kills a program that failed its test, and first the processes it started (a message box's
// process, which would stay on the screen for the tests after it).
inline void KillWithItsChildren(pid_t pid)
{
    if (pid <= 0)
        return;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        std::istringstream fields(close == std::string::npos ? "" : line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == pid)
            kill(std::stoi(entry.path().filename().string()), SIGKILL);
    }
    kill(pid, SIGKILL);
}

inline ChildExit WaitForChild(pid_t pid, std::chrono::milliseconds poll)
{
    ChildExit result;
    // No child: a wait for -1 would take any child, and a kill of -1 would reach every process.
    if (pid <= 0) {
        ADD_FAILURE() << "no program was started";
        return result;
    }
    int status = 0;
    ChildProgress progress(pid);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (!progress.Plausible()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end: " << progress.Why();
            return result;
        }
        std::this_thread::sleep_for(poll);
    }
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

} // namespace KestoTest
