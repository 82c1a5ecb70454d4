#include "io/System.h"

#include <windows.h>

#include <atomic>

// The calls of System.h on Windows that end the process or hold its end:
// the console's events take the place of signals.

namespace kestran::sys {

namespace {

// Read on the console's own thread, so set and read atomically.
std::atomic<void (*)()> terminationHandler{nullptr};

// Held by the main thread while a record is being written. The console's
// events come on a thread of their own, which waits for it, so that a
// closed window ends the run only once the record is whole (Windows allows
// a few seconds for that before it ends the process itself).
CRITICAL_SECTION recordBeingWritten;
const bool kRecordSectionReady = (::InitializeCriticalSection(&recordBeingWritten), true);

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return TRUE;  // ignored
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        (void)kRecordSectionReady;
        ::EnterCriticalSection(&recordBeingWritten);
        if (void (*handler)() = terminationHandler.load(); handler != nullptr) handler();
        ::ExitProcess(0);
    default:
        return FALSE;
    }
}

void installConsoleHandler() noexcept {
    static const bool installed = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    (void)installed;
}

}  // namespace

void ignoreInterruptions() noexcept { installConsoleHandler(); }

void onTerminationRequest(void (*handler)()) noexcept {
    terminationHandler.store(handler);
    installConsoleHandler();
}

// Nothing is caught before a run asks for it: the console's events keep
// their effect until then.
void restoreInheritedTermination() noexcept {}

// Windows has no stop signals.
void setTerminalStopsIgnored(bool) noexcept {}

void holdTermination() noexcept { ::EnterCriticalSection(&recordBeingWritten); }

void releaseTermination() noexcept { ::LeaveCriticalSection(&recordBeingWritten); }

void exitNow(int status) noexcept { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace kestran::sys
