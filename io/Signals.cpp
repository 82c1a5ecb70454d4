#include "io/Signals.h"

#include <algorithm>

#include "io/System.h"

namespace kestran {

namespace {

// Kept in plain static storage: the handler runs as a signal handler (or
// on a thread of its own on Windows) and may only use what is safe there.
char restoreBytes[64];
std::size_t restoreLength = 0;
sys::FileHandle restoreTerminal = sys::kNoFile;

void onTermination() {
    sys::writeQuietly(restoreTerminal, std::string_view(restoreBytes, restoreLength));
    sys::exitNow(0);
}

}  // namespace

void ignoreInterruptions() {
    sys::ignoreInterruptions();
    sys::onTerminationRequest(onTermination);
}

TerminationHold::TerminationHold() { sys::holdTermination(); }

// A request to end that came meanwhile takes effect here and ends the run.
TerminationHold::~TerminationHold() { sys::releaseTermination(); }

void restoreTerminalOnTermination(sys::FileHandle terminal, std::string_view restore) {
    restoreLength = std::min(restore.size(), sizeof restoreBytes - 1);
    std::copy_n(restore.data(), restoreLength, restoreBytes);
    restoreTerminal = terminal;
}

}  // namespace kestran
