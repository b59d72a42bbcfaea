#pragma once
// Waits for a program the test started: polls until it ends, at most 30 seconds; one that does
// not end is killed and fails the test.

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace KestoTest {

struct ChildExit
{
    bool exited = false;
    int code = -1;
    // The signal that ended it, 0 when it exited.
    int signal = 0;
};

inline ChildExit WaitForChild(pid_t pid, std::chrono::milliseconds poll)
{
    ChildExit result;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end";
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
