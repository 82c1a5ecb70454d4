#pragma once
// Starting the built kestran on POSIX, as RunOptions say: the fork, the
// settings made in the child, and the exec, shared by every suite's runs.

#include <sys/types.h>

#include <string>
#include <utility>

#include "tests/support/Sandbox.h"

namespace kestran::testing {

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

/// The exit status of a child run as root that could not give up
/// overriding file permissions.
constexpr int kOverrideKept = 77;

/// Forks and execs kestran as options say, in a session of its own;
/// returns the child's pid.
pid_t start(const RunOptions& options);

/// Waits for the child; its exit status, or -1 when a signal ended it.
int finish(pid_t child);

/// A run started as options say but not waited for; its output and errors
/// are kept outside its directory, so that the directory holds only what
/// the run left.
struct StartedRun {
    Sandbox outputs;
    RunOptions launch;
    pid_t child = -1;

    StartedRun(const std::string& directory, RunOptions options);
    StartedRun(const Sandbox& board, RunOptions options) : StartedRun(board.path(), std::move(options)) {}
    /// Waits for the run; its status, output and errors.
    RunResult finished();
};

// The parts of start, for the children that other starts make.

/// The test runner may ignore or block signals; a run must meet them in
/// their default state, or a test of its own handling would prove nothing.
void resetSignals();

/// Takes the capabilities that let root past file permissions out of the
/// bounding set; false when it may not.
bool dropFileOverrides();

/// The child's part of start, after the fork: its files, directory,
/// limits and gate, then kestran itself.
[[noreturn]] void becomeRun(const RunOptions& options);

/// Execs kestran (behind the wrapper, if any) with the options' program,
/// arguments and environment, in the process as it is.
[[noreturn]] void execRun(const RunOptions& options);

}  // namespace kestran::testing
