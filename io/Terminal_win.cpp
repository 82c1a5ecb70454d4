#include "io/System.h"

#include <windows.h>

#include "io/Handle_win.h"
#include "io/OldConsole_win.h"

// The screen's calls of System.h on Windows: the console, its mode and the
// writes to it.

namespace kestran::sys {

namespace {

// The old console's translator keeps the console and its colours between
// calls, and a closed window's handler writes from a thread of its own:
// their writes take turns, so that neither meets the other half done.
CRITICAL_SECTION oldConsoleWrite;
const bool kOldConsoleSectionReady = (::InitializeCriticalSection(&oldConsoleWrite), true);

// The console prepareTerminal found in the mode to restore.
DWORD originalMode = 0;
HANDLE preparedConsole = nullptr;

}  // namespace

void writeQuietly(FileHandle file, std::string_view bytes) noexcept {
    if (file == kNoFile) return;
    if (isOldConsole(handleOf(file))) {
        (void)kOldConsoleSectionReady;
        ::EnterCriticalSection(&oldConsoleWrite);
        writeToOldConsole(bytes);
        ::LeaveCriticalSection(&oldConsoleWrite);
        return;
    }
    writeRaw(handleOf(file), bytes.data(), bytes.size());
}

FileHandle standardOutput() noexcept { return fromHandle(::GetStdHandle(STD_OUTPUT_HANDLE)); }

FileHandle standardError() noexcept { return fromHandle(::GetStdHandle(STD_ERROR_HANDLE)); }

FileHandle openTerminal() noexcept {
    // Read access too, which the console asks for before it tells its size.
    HANDLE console = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    return fromHandle(console);
}

// The NUL device passes _isatty, but only a console has a console mode.
bool isTerminal(FileHandle file) noexcept {
    DWORD mode = 0;
    return file != kNoFile && ::GetConsoleMode(handleOf(file), &mode);
}

bool terminalSize(FileHandle file, int& rows, int& columns) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (file == kNoFile || !::GetConsoleScreenBufferInfo(handleOf(file), &info)) return false;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    return rows > 0 && columns > 0;
}

void prepareTerminal(FileHandle terminal) noexcept {
    HANDLE console = handleOf(terminal);
    if (terminal == kNoFile || !::GetConsoleMode(console, &originalMode)) return;
    preparedConsole = console;
    // Windows 10 and later take the ANSI sequences themselves, the scroll
    // region and the visible window included.
    if (::SetConsoleMode(console, originalMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return;
    startOldConsole(console);
}

void releaseTerminal(FileHandle terminal) noexcept {
    if (terminal == kNoFile || handleOf(terminal) != preparedConsole) return;
    ::SetConsoleMode(preparedConsole, originalMode);
    preparedConsole = nullptr;
}

}  // namespace kestran::sys
