#include "platform/crash/CrashReportProcess.h"

#include "platform/crash/CrashModules.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace Kesto::Platform {
namespace {

constexpr char kReportArgument[] = "--crash-report";
// The report process reports back on this descriptor.
constexpr int kDoneDescriptor = 3;
constexpr char kWrittenByte = 'W';

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for fd to become ready for events; false at the deadline.
bool WaitFor(int fd, short events, int64_t deadline)
{
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

void CloseQuietly(int fd)
{
    if (fd >= 0)
        close(fd);
}

[[noreturn]] void StartReportProgram(int reportReader, int doneWriter)
{
    // Only system calls here: the copy holds the crashed process's state.
    int input = fcntl(reportReader, F_DUPFD, 100);
    int done = fcntl(doneWriter, F_DUPFD, 100);
    if (input < 0 || done < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(done, kDoneDescriptor) < 0)
        _exit(127);
    // The crashing thread's blocked signals must not carry over into the report process.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Keep nothing else of the game open (its lock file, sockets, archives).
    if (syscall(SYS_close_range, kDoneDescriptor + 1, ~0U, 0) != 0) {
        for (int fd = kDoneDescriptor + 1; fd < 1024; ++fd)
            close(fd);
    }
    const char* path = ProgramPath()[0] != '\0' ? ProgramPath() : "/proc/self/exe";
    char* arguments[] = {const_cast<char*>(path), const_cast<char*>(kReportArgument), nullptr};
    execve("/proc/self/exe", arguments, environ);
    _exit(127);
}

// A plain copy of the process made by the system call itself: the C library's fork would run
// the fork handlers, which take locks (the allocator's) that the crashed code may hold. The
// child runs only system calls before exec.
pid_t StartReportProcess(int reportReader, int doneWriter)
{
    pid_t child = static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
    if (child == 0)
        StartReportProgram(reportReader, doneWriter);
    return child;
}

} // namespace

bool RunReportProcess(const char* report, size_t size, unsigned timeoutMs)
{
    int64_t deadline = NowMs() + timeoutMs;
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        CloseQuietly(toChild[0]);
        CloseQuietly(toChild[1]);
        return false;
    }
    // A report process that dies early must not end us by SIGPIPE before we report alone.
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);

    pid_t child = StartReportProcess(toChild[0], fromChild[1]);
    CloseQuietly(toChild[0]);
    CloseQuietly(fromChild[1]);

    bool written = false;
    if (child > 0) {
        bool sent = true;
        while (size > 0 && sent) {
            sent = WaitFor(toChild[1], POLLOUT, deadline);
            ssize_t count = sent ? write(toChild[1], report, size) : -1;
            if (count < 0 && errno == EINTR)
                continue;
            sent = count > 0;
            if (sent) {
                report += count;
                size -= static_cast<size_t>(count);
            }
        }
        CloseQuietly(toChild[1]);
        toChild[1] = -1;
        char answer = 0;
        if (sent && WaitFor(fromChild[0], POLLIN, deadline)) {
            ssize_t count;
            do
                count = read(fromChild[0], &answer, 1);
            while (count < 0 && errno == EINTR);
            written = count == 1 && answer == kWrittenByte;
        }
        // Collect it when it has already ended; one that still shows its window goes on alone.
        waitpid(child, nullptr, WNOHANG);
    }
    CloseQuietly(toChild[1]);
    CloseQuietly(fromChild[0]);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return written;
}

bool IsReportProcess(int argc, char** argv)
{
    return argc == 2 && argv && argv[1] && std::strcmp(argv[1], kReportArgument) == 0;
}

std::string ReadReportInput()
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

void SignalReportWritten()
{
    struct stat status
    {};
    if (fstat(kDoneDescriptor, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    char byte = kWrittenByte;
    ssize_t count;
    do
        count = write(kDoneDescriptor, &byte, 1);
    while (count < 0 && errno == EINTR);
    close(kDoneDescriptor);
}

} // namespace Kesto::Platform
