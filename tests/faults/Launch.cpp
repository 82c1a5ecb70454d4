#include "tests/faults/Launch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

extern char** environ;

namespace kestran::faults {

namespace {

// The test runner may ignore or block signals; a run must meet them in
// their default state, or a test of its own handling would prove nothing.
void resetSignals() {
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ})
        ::signal(signalNumber, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Takes the capabilities that let root past file permissions out of the
// bounding set, so that the program this process execs does not get them
// back; it is then bound by permissions as the host's user is. Needs no
// namespace, so it works in a chroot too.
bool dropFileOverrides() {
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    return true;
}

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with the extra entries in place of any of the
// same name.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        for (const std::string& added : extra) replaced = replaced || nameOf(added) == nameOf(text);
        if (!replaced) merged.push_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

[[noreturn]] void execKestran(const std::vector<std::string>& extra, std::vector<std::string> words = {},
                              const std::string& program = KESTRAN_BINARY) {
    std::vector<std::string> entries = mergedEnvironment(extra);
    std::vector<char*> pointers;
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    words.insert(words.begin(), "kestran");
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    ::execve(program.c_str(), arguments.data(), pointers.data());
    ::_exit(127);
}

}  // namespace

StartingGate::StartingGate() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
}

StartingGate::~StartingGate() {
    open();
    ::close(readEnd_);
}

void StartingGate::open() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
}

namespace {

// The child's part of start: its files, directory, limits and gate, then
// kestran itself.
[[noreturn]] void becomeRun(const Launch& launch) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = launch.outputFd >= 0 ? launch.outputFd
                                   : ::open(launch.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(launch.directory.c_str()) != 0) ::_exit(127);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    if (!launch.errorPath.empty()) {
        int errors = ::open(launch.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors < 0) ::_exit(127);
        ::dup2(errors, STDERR_FILENO);
    }
    if (launch.asAnyUser && ::geteuid() == 0 && !dropFileOverrides()) ::_exit(kOverrideKept);
    if (launch.keepsIdentity &&
        (::prctl(PR_CAPBSET_DROP, CAP_SETUID, 0, 0, 0) != 0 || ::prctl(PR_CAPBSET_DROP, CAP_SETGID, 0, 0, 0) != 0))
        ::_exit(kOverrideKept);
    if (launch.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit), static_cast<rlim_t>(launch.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    if (launch.umask >= 0) ::umask(static_cast<mode_t>(launch.umask));
    if (launch.user >= 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(launch.group)) != 0 ||
         ::setuid(static_cast<uid_t>(launch.user)) != 0))
        ::_exit(127);
    if (launch.gate != nullptr) {
        // The gate opens when every copy of its other end is closed,
        // this child's own included.
        ::close(launch.gate->openEnd());
        char ignored;
        while (::read(launch.gate->waitEnd(), &ignored, 1) < 0 && errno == EINTR) {
        }
    }
    execKestran(launch.environment, launch.arguments, launch.program.empty() ? KESTRAN_BINARY : launch.program);
}

}  // namespace

pid_t start(const Launch& launch) {
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child > 0) return child;
    resetSignals();
    ::setsid();  // no controlling terminal: the run must not reach the tester's
    becomeRun(launch);
}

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
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(ends[1]);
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
    execKestran({});
}

int finish(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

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

StartedRun::StartedRun(const testing::Sandbox& board, Launch options) : launch(std::move(options)) {
    launch.directory = board.path();
    launch.outputPath = outputs.at("stdout");
    launch.errorPath = outputs.at("stderr");
    child = start(launch);
}

testing::RunResult StartedRun::finished() {
    testing::RunResult ran;
    ran.exitStatus = finish(child);
    ran.output = testing::fileBytes(launch.outputPath);
    ran.errors = testing::fileBytes(launch.errorPath);
    return ran;
}

testing::RunResult runIn(const testing::Sandbox& board, Launch options) {
    return StartedRun(board, std::move(options)).finished();
}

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
