#pragma once
// Starts the real program (or a copy of it) from a test: the environment it gets (the test's
// own entries first, then the runner's without those the test replaces) and the child itself,
// its standard output thrown away and its diagnostic output in a file the test reads. (The
// tests drive a child process, so this uses POSIX directly.)

#include "tests/engine/app/base/ProgramWords.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <vector>

namespace KestoTest {

// How the started program draws, as entries of its environment (added to `own`, their names to
// `replaced`): with the software presenter asked for at once, or as the player's program does (it
// tries OpenGL, which on Xvfb is Mesa's software one, and refuses it for its software presenter).
inline void ChoosePresenter(bool softwareAtOnce, std::vector<std::string>& own,
                            std::vector<std::string>& replaced)
{
    if (softwareAtOnce) {
        // Most tests ask for the software presenter at once: the tried driver keeps a block
        // past exit that the leak checker cannot name (it is unloaded by then).
        own.push_back("KESTO_PRESENTER=software");
        return;
    }
    // For that block the program's leaks go unchecked here. And the driver's shader cache,
    // written by a thread of its own in a fresh home folder, would hold the sanitizer's
    // allocator while a message box's process is forked, so that process would wait for
    // ever (the player's build has no such allocator).
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    own.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    own.push_back("MESA_SHADER_CACHE_DISABLE=true");
    replaced.push_back("ASAN_OPTIONS=");
    replaced.push_back("MESA_SHADER_CACHE_DISABLE=");
}

// Starts `program` with `args` in the environment `env`: its standard output goes to outPath
// (/dev/null unless given) and its diagnostic output to errPath (both made anew). The signals of
// `blocked` (when given) start blocked in the child. With errDescriptor (0 or more) the diagnostic
// output goes to that descriptor instead (a pipe's end the test holds), and errPath is not made.
// Returns the child's id, or -1 with a failure of the test when it could not start.
inline pid_t SpawnProgram(std::string program, std::vector<std::string> args, std::vector<std::string> env,
                          const std::string& errPath, const sigset_t* blocked = nullptr,
                          const std::string& outPath = "/dev/null", int errDescriptor = -1)
{
    std::vector<char*> envp = WordPointers(env);
    args.insert(args.begin(), program);
    std::vector<char*> argv = WordPointers(args);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (blocked) {
        posix_spawnattr_setsigmask(&attributes, blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errDescriptor >= 0)
        posix_spawn_file_actions_adddup2(&actions, errDescriptor, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

} // namespace KestoTest
