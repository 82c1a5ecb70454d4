#include "io/System.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

// The calls of System.h on POSIX that end the process or hold its end.

namespace kestran::sys {

namespace {

// The signals that end a process by default and that a host (or whatever
// else shares its machine) may send a run: the caller's hangup and the
// keyboard's, which a run ignores once it has set itself up, and a request
// to end with the rest that nothing in a run asks for, each of which ends
// it with status 0, and only between records. Each is kept with what it
// did when the process started.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::size_t kIgnoredOnceSetUp = 3;  // the first three
struct sigaction inheritedEnding[std::size(kEndingSignals)]{};

// The signals of the timers a host may leave running across exec (alarm,
// setitimer): they say nothing to a run, which ignores them from the start.
constexpr int kTimerSignals[] = {SIGALRM, SIGVTALRM, SIGPROF};
struct sigaction inheritedTimer[std::size(kTimerSignals)]{};

// The mask that a hold found, given back at its end.
sigset_t maskBeforeHold;

void setHandler(int signalNumber, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, previous);
}

// Lock-free, so that the signal handler may read it.
std::atomic<void (*)()> terminationHandler{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

void onTerminationSignal(int) {
    if (void (*handler)() = terminationHandler.load(); handler != nullptr) handler();
    ::_exit(0);
}

// A host ends a logon event the instant the caller hangs up, and with it a
// run that may have only just started; it takes any status but 0 for a
// broken door. So the handler goes in first, before main and before every
// other constructor of the program (101 is the earliest a program may
// ask for); until a run names its own handler (and ignores the hangup and
// the keyboard's signals), nothing has been written and the run just ends.
__attribute__((constructor(101))) void endWithStatusZeroFromTheStart() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        setHandler(kEndingSignals[i], onTerminationSignal, &inheritedEnding[i]);
    for (std::size_t i = 0; i < std::size(kTimerSignals); ++i)
        setHandler(kTimerSignals[i], SIG_IGN, &inheritedTimer[i]);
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
    for (std::size_t i = kIgnoredOnceSetUp; i < std::size(kEndingSignals); ++i)
        setHandler(kEndingSignals[i], onTerminationSignal);
}

void restoreInheritedTermination() noexcept {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &inheritedEnding[i], nullptr);
    for (std::size_t i = 0; i < std::size(kTimerSignals); ++i)
        ::sigaction(kTimerSignals[i], &inheritedTimer[i], nullptr);
}

void setTerminalStopsIgnored(bool ignored) noexcept {
    // What they did before the first call, given back by the second.
    static struct sigaction before[3]{};
    constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
    for (std::size_t i = 0; i < std::size(kStops); ++i) {
        if (ignored) setHandler(kStops[i], SIG_IGN, &before[i]);
        else ::sigaction(kStops[i], &before[i], nullptr);
    }
}

void holdTermination() noexcept {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signalNumber : kEndingSignals) sigaddset(&ending, signalNumber);
    ::sigprocmask(SIG_BLOCK, &ending, &maskBeforeHold);
}

// A request to end that came meanwhile is delivered here and ends the run.
void releaseTermination() noexcept { ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr); }

void exitNow(int status) noexcept { ::_exit(status); }

}  // namespace kestran::sys
