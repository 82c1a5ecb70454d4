#include "tests/faults/Launch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace kestran::faults {

using testing::becomeRun;
using testing::dropFileOverrides;
using testing::execRun;
using testing::resetSignals;

// Returns the middle process, which the caller waits for, and puts kestran's own pid in run. The
// middle process shares the job's session but not its process group. That keeps the group from
// being orphaned, in which case the kernel would discard stop signals such as SIGTSTP.
pid_t startAsJob(const Launch& launch, pid_t& run) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    pid_t parent = ::fork();
    if (parent < 0) throw std::runtime_error("fork failed");
    if (parent == 0) {
        resetSignals();
        ::setsid();
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            becomeRun(launch);
        }
        if (job < 0 || ::write(ends[1], &job, sizeof job) != sizeof job) ::_exit(127);
        // The job's end is passed on as a shell would: a job killed by SIGTERM (15) gives 143,
        // where finish on a direct child would give -1.
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(ends[1]);
    // This process's write end is closed by now, so if the middle process dies before reporting,
    // the read ends short instead of blocking.
    const bool told = ::read(ends[0], &run, sizeof run) == sizeof run;
    ::close(ends[0]);
    if (!told) throw std::runtime_error("the job did not start");
    return parent;
}

pid_t startOnTerminal(const std::string& directory, int& masterFd) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_t child = ::forkpty(&masterFd, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child > 0) return child;
    resetSignals();
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    execRun({});
}

std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // An error counts as the end as well: on Linux a terminal's master side reports EIO, not
        // end of file, once the other side is closed.
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The search covers everything gathered so far, so a text split between two reads is found, and
// one already in soFar returns without reading. soFar may run on past the text, and keeps what
// arrived when the result is false.
bool readUntil(int fd, const std::string& text, std::string& soFar) {
    char buffer[4096];
    while (soFar.find(text) == std::string::npos) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        soFar.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool canRunAsAnyUser() {
    if (::geteuid() != 0) return true;
    pid_t child = ::fork();
    if (child == 0) ::_exit(dropFileOverrides() ? 0 : 1);
    return finish(child) == 0;
}

testing::RunResult runIn(const testing::Sandbox& board, Launch options) {
    return testing::runKestran(board.path(), options);
}

// Works on a copy, so one base set can serve many cases; a name in changes replaces the old bytes
// or is added.
Files with(Files files, const Files& changes) {
    for (const auto& [name, bytes] : changes) files[name] = bytes;
    return files;
}

Files without(Files files, const std::string& name) {
    files.erase(name);
    return files;
}

bool inContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

bool skipUnlessRoot() {
    if (::geteuid() == 0) return false;
    if (inContinuousIntegration()) ADD_FAILURE() << "CI runs the tests as root";
    return true;
}

}  // namespace kestran::faults
