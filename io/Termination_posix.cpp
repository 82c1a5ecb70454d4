#include "io/System.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

// The calls of System.h on POSIX that end the process or hold its end.

namespace kestran::sys {

namespace {

// The terminating signal, held back while a record is being written.
void setTerminationBlocked(int how) {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    ::sigprocmask(how, &termination, nullptr);
}

void setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

// Lock-free, so that the signal handler may read it.
std::atomic<void (*)()> terminationHandler{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

void onTerminationSignal(int) {
    if (void (*handler)() = terminationHandler.load(); handler != nullptr) handler();
    ::_exit(0);
}

struct sigaction inheritedTermination {};

// A host ends a logon event the instant the caller hangs up, and with it a
// run that may have only just started; it takes any status but 0 for a
// broken door. So the handler goes in first, before main and before every
// other constructor of the program (101 is the earliest a program may
// ask for); until a run names its own handler, nothing has been written
// and the run just ends.
__attribute__((constructor(101))) void endWithStatusZeroFromTheStart() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, &inheritedTermination);
}

}  // namespace

void ignoreInterruptions() noexcept {
    // A stop (Ctrl-Z at the sysop's terminal, or a background run meeting
    // the terminal) would keep the run's lock from every other node; a
    // file-size limit ends the write with EFBIG instead of the run.
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ})
        setHandler(signalNumber, SIG_IGN);
}

void onTerminationRequest(void (*handler)()) noexcept {
    terminationHandler.store(handler);
    setHandler(SIGTERM, onTerminationSignal);
}

void restoreInheritedTermination() noexcept { ::sigaction(SIGTERM, &inheritedTermination, nullptr); }

void holdTermination() noexcept { setTerminationBlocked(SIG_BLOCK); }

// A SIGTERM that came meanwhile is delivered here and ends the run.
void releaseTermination() noexcept { setTerminationBlocked(SIG_UNBLOCK); }

void exitNow(int status) noexcept { ::_exit(status); }

}  // namespace kestran::sys
