/*
 * Runs addr2line as a child process and turns its output into one entry per address. All addresses
 * go on a single command line; the output comes back through a pipe under one deadline and is
 * split into two lines per address, the second of which ParseSourceLine takes apart. Output counts
 * only when it was read to its end in time, otherwise every entry stays empty.
 */
#include "platform/crash/SourceLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace Kesto::Platform {
namespace {

int64_t SourceNowMs()
{
    // Monotonic time, so setting the system clock can neither stretch nor cut a deadline.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

std::optional<SourceLine> ParseSourceLine(const std::string& text)
{
    std::string line = text;
    size_t discriminator = line.find(" (discriminator");
    if (discriminator != std::string::npos)
        line.resize(discriminator);
    size_t colon = line.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string file = line.substr(0, colon);
    std::string number = line.substr(colon + 1);
    if (file == "??" || number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int32_t value = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10));
    if (value <= 0)
        return std::nullopt;
    return SourceLine{file, value};
}

std::vector<SourceInfo> LookUpSourceLines(const std::string& program, const std::vector<uint64_t>& addresses,
                                          unsigned timeoutMs)
{
    // Sized first, so every early return still hands back one empty entry per address.
    std::vector<SourceInfo> result(addresses.size());
    if (addresses.empty() || program.empty())
        return result;

    // -f: the function's name on a line before each source line; -C: demangled.
    std::vector<std::string> texts = {"addr2line", "-f", "-C", "-e", program};
    for (uint64_t address : addresses) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(address));
        texts.emplace_back(hex);
    }
    // These pointers reach into the strings of texts, which must not change until the spawn is
    // done.
    std::vector<char*> arguments;
    for (std::string& text : texts)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);

    int output[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made onto its stdout does not
    // inherit the flag.
    if (pipe2(output, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int failed = posix_spawnp(&child, "addr2line", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read below would never see the end of the
    // output.
    close(output[1]);
    if (failed != 0) {
        close(output[0]);
        return result;
    }

    std::string text;
    bool complete = false;
    // One deadline for the whole output: each round waits only for what is left of it.
    int64_t deadline = SourceNowMs() + timeoutMs;
    for (;;) {
        int64_t left = deadline - SourceNowMs();
        if (left <= 0)
            break;
        pollfd entry{output[0], POLLIN, 0};
        int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        ssize_t count = read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A count of 0 is the end of the output; a read error leaves the result incomplete.
            complete = count == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    close(output[0]);
    // Without the kill, the wait below could last far beyond the timeout.
    if (!complete)
        kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so that no zombie remains; its exit status is not looked at.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete)
        return result;

    size_t position = 0;
    auto nextLine = [&] {
        size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        position = end + 1;
        return line;
    };
    for (size_t i = 0; i < addresses.size() && position < text.size(); ++i) {
        std::string function = nextLine();
        result[i].function = function == "??" ? "" : function;
        result[i].line = ParseSourceLine(nextLine());
    }
    return result;
}

} // namespace Kesto::Platform
