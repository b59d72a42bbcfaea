#pragma once
// A started program's diagnostic output, read back from the file its standard error goes to, and
// the waits on it that the program tests share.

#include "tests/engine/app/base/ChildExit.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace KestoTest {

class ProgramOutput
{
public:
    explicit ProgramOutput(std::filesystem::path file)
        : mFile(std::move(file))
    {
    }

    const std::filesystem::path& File() const { return mFile; }

    std::string Text() const
    {
        std::ifstream in(mFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

    // Whether the program has ended (it is left unreaped: the test's own wait collects it).
    static bool Ended(pid_t pid)
    {
        siginfo_t info{};
        return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }

    // Waits until the output holds the text (no wall-clock bound: see ChildProgress); false, with
    // a failure, when the program ends or stops making progress first.
    bool WaitFor(pid_t pid, const std::string& text) const
    {
        ChildProgress progress(pid);
        while (progress.Plausible()) {
            if (Has(text))
                return true;
            if (Ended(pid)) {
                ADD_FAILURE() << "the program ended before \"" << text << "\"";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no \"" << text << "\" from the program: " << progress.Why();
        return false;
    }

    // Whether the text shows within a short wait: only paces a repeated input, never decides
    // a test.
    bool ShowsSoon(pid_t pid, const std::string& text, std::chrono::milliseconds wait) const
    {
        for (auto until = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < until;) {
            if (Has(text))
                return true;
            if (Ended(pid))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Has(text);
    }

private:
    std::filesystem::path mFile;
};

} // namespace KestoTest
