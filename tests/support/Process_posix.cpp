/*
 * Runs a program in a forked child and collects its exit status, output and errors. runKestran
 * builds a StartedRun, whose constructor calls start; the child goes through resetSignals,
 * becomeRun and execRun and never returns to the test, so its failures reach the parent only as
 * exit statuses. finish reaps the child, and only then does finished read the captured files. A
 * StartingGate is a pipe that carries no data: children block reading it until its write end is
 * closed.
 */
#include "tests/support/Start.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace kestran::testing {

namespace fs = std::filesystem;

std::string makeTemporaryDirectory(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern then holds the created directory's name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void resetSignals() {
    // Ignored signals and the blocked mask survive exec, so both are undone before it.
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ})
        ::signal(signalNumber, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The program this process execs does not get the dropped capabilities
// back; it is then bound by permissions as the host's user is. Needs no
// namespace, so it works in a chroot too.
bool dropFileOverrides() {
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    return true;
}

namespace {

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with the extra entries in place of any of the
// same name.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        // With "TZ=UTC" in extra, an inherited "TZ=EST" is left out and the new entry is appended
        // below.
        for (const std::string& added : extra) replaced = replaced || nameOf(added) == nameOf(text);
        if (!replaced) merged.push_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers lead into the words' own buffers, so words must outlive them unchanged; exec needs
// the closing null.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

void execRun(const RunOptions& options) {
    std::vector<std::string> entries = mergedEnvironment(options.environment);
    const std::string program = options.program.empty() ? KESTRAN_BINARY : options.program;
    // Behind a wrapper, the program's path is the wrapper's argument;
    // alone, it has the name a sysop types.
    std::vector<std::string> words = options.wrapper;
    words.push_back(options.wrapper.empty() ? "kestran" : program);
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    // Without a slash in it, this name is looked up in the PATH of the calling process, not that
    // of the merged entries.
    const std::string file = options.wrapper.empty() ? program : options.wrapper.front();
    ::execvpe(file.c_str(), pointersTo(words).data(), pointersTo(entries).data());
    ::_exit(127);
}

void becomeRun(const RunOptions& options) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = options.outputFd >= 0 ? options.outputFd
                                    : ::open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(options.directory.c_str()) != 0) ::_exit(127);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    if (!options.errorPath.empty()) {
        int errors = ::open(options.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors < 0) ::_exit(127);
        ::dup2(errors, STDERR_FILENO);
    }
    // Both capability steps must precede setuid, which would take away root's right to make them.
    // The bounding set only counts at exec, so the change of user below still works.
    if (options.asAnyUser && ::geteuid() == 0 && !dropFileOverrides()) ::_exit(kOverrideKept);
    if (options.keepsIdentity &&
        (::prctl(PR_CAPBSET_DROP, CAP_SETUID, 0, 0, 0) != 0 || ::prctl(PR_CAPBSET_DROP, CAP_SETGID, 0, 0, 0) != 0))
        ::_exit(kOverrideKept);
    if (options.fileSizeLimit >= 0) {
        // Soft and hard limit are equal, so an unprivileged run cannot raise its own limit again.
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    if (options.umask >= 0) ::umask(static_cast<mode_t>(options.umask));
    // The user id goes last, since giving up root first would make setgroups and setgid fail. A
    // user without a group ends in 127, as setgid refuses -1.
    if (options.user >= 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.group)) != 0 ||
         ::setuid(static_cast<uid_t>(options.user)) != 0))
        ::_exit(127);
    if (options.gate != nullptr) {
        // The gate opens when every copy of its other end is closed,
        // this child's own included.
        ::close(options.gate->openEnd());
        char ignored;
        // End of file makes read return 0 and ends the loop; only an interrupted read is repeated.
        while (::read(options.gate->waitEnd(), &ignored, 1) < 0 && errno == EINTR) {
        }
    }
    execRun(options);
}

pid_t start(const RunOptions& options) {
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child > 0) return child;
    resetSignals();
    ::setsid();  // no controlling terminal: the run must not reach the tester's
    becomeRun(options);
}

int finish(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

StartingGate::StartingGate() {
    int ends[2];
    // Close-on-exec keeps an exec'd run from holding a copy of the write end, which would keep the
    // gate shut for others.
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
    // The -1 lets the destructor call open again without closing a reused descriptor.
    writeEnd_ = -1;
}

StartedRun::StartedRun(const std::string& directory, RunOptions options) : launch(std::move(options)) {
    launch.directory = directory;
    // An outputFd in the options still wins over this path in becomeRun, and output then comes
    // back empty.
    launch.outputPath = outputs.at("stdout");
    launch.errorPath = outputs.at("stderr");
    child = start(launch);
}

RunResult StartedRun::finished() {
    RunResult ran;
    ran.exitStatus = finish(child);
    ran.output = fileBytes(launch.outputPath);
    ran.errors = fileBytes(launch.errorPath);
    return ran;
}

RunResult runKestran(const std::string& directory, const RunOptions& options) {
    // The temporary lives until the full expression ends, so its outputs directory is still there
    // while finished reads from it.
    return StartedRun(directory, options).finished();
}

}  // namespace kestran::testing
