#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/Sandbox.h"

// Ways to start the built kestran that the plain end-to-end helper lacks:
// many at once behind a starting gate, with a fault injector preloaded, as
// root bound by file permissions or as another user, with a file size
// limit, on a pseudo-terminal, and with locks and signals from the test.

namespace kestran::faults {

/// A gate that holds started runs until it is opened, so that they all
/// begin at the same moment and races get their chance.
class StartingGate {
public:
    StartingGate();
    ~StartingGate();
    StartingGate(const StartingGate&) = delete;
    StartingGate& operator=(const StartingGate&) = delete;

    /// Lets every run waiting at the gate go.
    void open();

    int waitEnd() const { return readEnd_; }
    int openEnd() const { return writeEnd_; }

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

/// How one run is started. Every member has its own initialiser, so that a
/// test names only what it sets: runIn(board, {.environment = ...}).
struct Launch {
    std::string directory{};                 ///< the working directory
    std::string outputPath{};                ///< standard output goes to this file...
    int outputFd = -1;                       ///< ...or to this descriptor, when set
    std::string errorPath{};                 ///< standard error goes here; inherited when empty
    const StartingGate* gate = nullptr;      ///< waits at this gate before exec
    std::vector<std::string> environment{};  ///< NAME=VALUE added for the fault injector
    bool asAnyUser = false;                  ///< root gives up overriding file permissions, as any user has
    bool keepsIdentity = false;              ///< root gives up the right to change its user and groups
    long fileSizeLimit = -1;                 ///< the largest file the run may write (ulimit -f), when set
    std::vector<std::string> arguments{};    ///< after kestran's name, as a sysop types them
    int umask = -1;                          ///< the run's umask, when set
    int user = -1;                           ///< the user id the run has, when set (the tests run as root)
    int group = -1;                          ///< its group id, with user
    std::string program{};                   ///< a copy of kestran to run instead of the build's, when set
};

/// The exit status of a child run as root that could not give up
/// overriding file permissions.
constexpr int kOverrideKept = 77;

/// Forks and execs kestran as described; returns the child's pid.
pid_t start(const Launch& launch);

/// Starts kestran as a shell starts a job: in a process group of its own
/// below a parent in the same session, so that a stop signal stops it (the
/// kernel drops those for a run alone in its own session). Returns that
/// parent's pid, which ends with the run's status; run receives the pid of
/// kestran itself, for signals.
pid_t startAsJob(const Launch& launch, pid_t& run);

/// Starts kestran on a new 25x80 pseudo-terminal, which is its controlling
/// terminal and its standard output; masterFd receives the other side.
pid_t startOnTerminal(const std::string& directory, int& masterFd);

/// Waits for the child; its exit status, or -1 when a signal ended it.
int finish(pid_t child);

/// A run in the board, started as options say but not waited for; its
/// output is kept outside the board, so that the board holds only what the
/// run left.
struct StartedRun {
    testing::Sandbox outputs;
    Launch launch;
    pid_t child = -1;

    StartedRun(const testing::Sandbox& board, Launch options);
    /// Waits for the run; its status, output and errors.
    testing::RunResult finished();
};

/// One run in the board, waited for.
testing::RunResult runIn(const testing::Sandbox& board, Launch options = {});

/// A board's files by name, and the same with some changed or one gone.
using Files = std::map<std::string, std::string>;
Files with(Files files, const Files& changes);
Files without(Files files, const std::string& name);

/// Everything that can still be read from fd until its end (or EIO, which
/// a pseudo-terminal reports once its last user is gone).
std::string readToEnd(int fd);

/// Reads from fd until the bytes read so far hold text; false at the end.
bool readUntil(int fd, const std::string& text, std::string& soFar);

/// True when a run may be bound by file permissions as any user is: always
/// for a user who is not root; for root when it may give up the
/// capabilities that override them.
bool canRunAsAnyUser();

/// True when CI=true, as the tests' own environment says: there a test
/// that cannot run fails instead of skipping.
bool inContinuousIntegration();

/// True where the tests do not run as root, so that the caller skips; a
/// failure of the test then too in CI, which runs them as root.
bool skipUnlessRoot();

}  // namespace kestran::faults
