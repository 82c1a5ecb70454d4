#include "io/Signals.h"

#include <algorithm>
#include <atomic>
#include <csignal>

#include "io/System.h"

namespace kestran {

namespace {

// Read by the handler, which runs as a signal handler (or on a thread of
// its own on Windows) and may only use what is safe there. They are set
// inside a hold, so the handler never sees them half written; the length
// and the terminal are lock-free atomics besides, so that the handler reads
// what the hold's end published.
char restoreBytes[64];
volatile std::sig_atomic_t restoreLength = 0;
std::atomic<sys::FileHandle> restoreTerminal{sys::kNoFile};
static_assert(std::atomic<sys::FileHandle>::is_always_lock_free);

void onTermination() {
    const auto length = static_cast<std::size_t>(restoreLength);
    sys::writeQuietly(restoreTerminal.load(), std::string_view(restoreBytes, length));
    sys::exitNow(0);
}

}  // namespace

void ignoreInterruptionsAndHandleTermination() noexcept {
    sys::ignoreInterruptions();
    sys::onTerminationRequest(onTermination);
}

void restoreTerminalOnTermination(sys::FileHandle terminal, std::string_view restore) {
    TerminationHold hold;
    const std::size_t length = std::min(restore.size(), sizeof restoreBytes - 1);
    std::copy_n(restore.data(), length, restoreBytes);
    restoreLength = static_cast<std::sig_atomic_t>(length);
    restoreTerminal.store(terminal);
}

}  // namespace kestran
