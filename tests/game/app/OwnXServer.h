#pragma once
// An X server of the test's own (Xvfb on a free display, 1280 x 1024), which a test can kill under
// the program as a logout does. (POSIX: it drives a child process.)
#include "tests/engine/app/base/ProgramSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class OwnXServer
{
public:
    // Starts Xvfb on a free display; false when there is none to start.
    bool Start()
    {
        std::string xvfb;
        for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
            if (std::filesystem::exists(std::string(folder) + "Xvfb"))
                xvfb = std::string(folder) + "Xvfb";
        }
        int fds[2];
        if (xvfb.empty() || pipe(fds) != 0)
            return false;
        // The server writes the display number it took to the pipe once it accepts clients.
        std::vector<std::string> args = {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv = KestoTest::WordPointers(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = posix_spawn(&mPid, xvfb.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (spawned && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!spawned || number.empty())
            return false;
        mDisplay = ":" + number;
        return true;
    }

    void Kill()
    {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
    }

    ~OwnXServer() { Kill(); }

    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};
