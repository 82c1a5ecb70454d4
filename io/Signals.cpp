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
volatile sig_atomic_t restoreFd = -1;  // set last, once the bytes are in place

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
    // Termination ends the run with status 0 like every other ending, also
    // when there is no terminal to give back.
    setHandler(SIGTERM, onTermination);
}

void restoreTerminalOnTermination(int fd, std::string_view restore) {
    restoreLength = std::min(restore.size(), sizeof restoreBytes - 1);
    std::copy_n(restore.data(), restoreLength, restoreBytes);
    restoreFd = fd;
    setHandler(SIGTERM, onTermination);
}

}  // namespace kestran
