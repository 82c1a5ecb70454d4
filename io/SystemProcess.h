#pragma once

// The process: whom it acts as, its signals and its end; none of these
// calls fails.

namespace kestran::sys {

/// Whom the program acts as, once actAsNodeOwner has chosen.
enum class NodeUser {
    Own,        ///< the user who started it, who is not root (always on Windows)
    NodeOwner,  ///< started as root; now, for good, the owner of the node directory
    Root,       ///< root, in a node directory of root's own
    Failed,     ///< started as root, and the owner's identity could not be taken
};

/// Started as root in a node directory (the current one) of another user's,
/// takes on that user's identity for good: the user, the groups the system
/// lists for him (the directory's group where it knows no such user), and
/// no way back to root. Called before any file is opened, so that root
/// reaches nothing there that the owner could not reach himself.
NodeUser actAsNodeOwner() noexcept;

/// Makes Ctrl-C, Ctrl-Break (or SIGQUIT), a hang-up, a closed pipe, a stop
/// from the terminal (SIGTSTP, SIGTTIN, SIGTTOU) and a file-size limit
/// (SIGXFSZ, so that the write fails instead) harmless.
void ignoreInterruptions() noexcept;

/// Calls handler when the process is asked to end (SIGTERM, SIGUSR1 and the
/// other ending signals nothing in a run asks for, or a closed console
/// window, a log-off or a shut-down on Windows). It runs as a signal
/// handler or on a thread of its own, so it may only write with
/// writeQuietly and must end with exitNow.
void onTerminationRequest(void (*handler)()) noexcept;

/// A request to end (or a hangup or interrupt before the run ignores those)
/// ends the process with status 0 from before any other code of the
/// program runs, and calls the handler given to onTerminationRequest once
/// there is one; the host's timers (SIGALRM, SIGVTALRM, SIGPROF) are
/// ignored from then on. restoreInheritedTermination gives all of these
/// back the effect they had when the process was started, as a command
/// typed at a shell needs.
void restoreInheritedTermination() noexcept;

/// While true, the terminal's stop signals (Ctrl-Z, a background job
/// meeting the terminal) are ignored; false gives back what they did.
void setTerminalStopsIgnored(bool ignored) noexcept;

/// From holdTermination to releaseTermination a request to end (any of the
/// signals above) waits; it takes effect at releaseTermination. Not nested.
void holdTermination() noexcept;
void releaseTermination() noexcept;

/// Ends the process at once with that status, running no clean-up.
[[noreturn]] void exitNow(int status) noexcept;

}  // namespace kestran::sys
