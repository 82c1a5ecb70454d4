#include "io/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace kestran {

namespace {

// Kept in plain static storage: the handler may only use what is safe in a
// signal context.
char restoreBytes[64];
std::size_t restoreLength = 0;
int restoreFd = -1;

void onTermination(int) {
    if (restoreFd >= 0) {
        ssize_t ignored = ::write(restoreFd, restoreBytes, restoreLength);
        (void)ignored;
    }
    ::_exit(0);
}

void setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void ignoreInterruptions() {
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE}) setHandler(signalNumber, SIG_IGN);
    setHandler(SIGTERM, onTermination);
}

namespace {

void setTerminationBlocked(int how) {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    ::sigprocmask(how, &termination, nullptr);
}

}  // namespace

TerminationHold::TerminationHold() { setTerminationBlocked(SIG_BLOCK); }

// A SIGTERM that came meanwhile is delivered here and ends the run.
TerminationHold::~TerminationHold() { setTerminationBlocked(SIG_UNBLOCK); }

void restoreTerminalOnTermination(int fd, std::string_view restore) {
    restoreLength = std::min(restore.size(), sizeof restoreBytes - 1);
    std::copy_n(restore.data(), restoreLength, restoreBytes);
    restoreFd = fd;
}

}  // namespace kestran
