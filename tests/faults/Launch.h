#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "tests/support/Sandbox.h"
#include "tests/support/Start.h"

// The fault tests' names for the shared runner (tests/support/Start.h:
// a gate, a preloaded injector, root bound by file permissions or another
// user, a file size limit), and the starts only they need: as a job of a
// shell, on a pseudo-terminal, and the helpers around them.

namespace kestran::faults {

// One way to start a run for every suite: these are the shared runner's.
using Launch = testing::RunOptions;
using testing::finish;
using testing::kOverrideKept;
using testing::start;
using testing::StartedRun;
using testing::StartingGate;

/// Starts kestran as a shell starts a job: in a process group of its own
/// below a parent in the same session, so that a stop signal stops it (the
/// kernel drops those for a run alone in its own session). Returns that
/// parent's pid, which ends with the run's status; run receives the pid of
/// kestran itself, for signals.
pid_t startAsJob(const Launch& launch, pid_t& run);

/// Starts kestran on a new 25x80 pseudo-terminal, which is its controlling
/// terminal and its standard output; masterFd receives the other side.
pid_t startOnTerminal(const std::string& directory, int& masterFd);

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
