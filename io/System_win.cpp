#include "io/System.h"

#include <windows.h>

#include <cstring>

#include "io/FileFailure.h"

namespace kestran::sys {

namespace {

// The locked byte: far past any data, since Windows locks are mandatory and
// a lock over the data would fail this run's own reads through its other
// handles; the POSIX build locks the same byte.
constexpr std::int64_t kLockOffset = std::int64_t{1} << 62;

// DOS programs took file names in the OEM code page, so the bytes of a
// name in a configuration file mean the same here as they did there.
const bool kOemNames = (::SetFileApisToOEM(), true);

[[noreturn]] void fail(const char* operation, const std::string& path, DWORD error) {
    throw FileFailure{operation, path, static_cast<int>(error)};
}

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle fromHandle(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED position {};
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return position;
}

// A single ReadFile or WriteFile moves at most this much, which keeps the
// count within a DWORD.
constexpr std::size_t kMaxTransfer = 1u << 30;

DWORD transferSize(std::size_t size) { return static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer); }

// ---- The console ----

// An old console takes no escape sequences: the few the program writes are
// turned into console calls for it. Set by prepareTerminal.
HANDLE plainConsole = nullptr;
WORD originalAttributes = 0x07;
WORD attributes = 0x07;
DWORD originalMode = 0;
HANDLE preparedConsole = nullptr;

// Windows colour bits of the ANSI colours 0 to 7 (ANSI has red first,
// Windows blue).
constexpr WORD kWindowsColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void writeRaw(HANDLE handle, const char* bytes, std::size_t size) noexcept {
    while (size > 0) {
        DWORD put = 0;
        if (!::WriteFile(handle, bytes, transferSize(size), &put, nullptr) || put == 0) return;
        bytes += put;
        size -= put;
    }
}

void selectGraphics(const int* parameters, int count) noexcept {
    if (count == 0) attributes = originalAttributes;
    for (int i = 0; i < count; ++i) {
        int value = parameters[i];
        if (value == 0) attributes = originalAttributes;
        else if (value >= 30 && value <= 37) attributes = (attributes & 0xf0) | kWindowsColour[value - 30];
        else if (value >= 90 && value <= 97) attributes = (attributes & 0xf0) | kWindowsColour[value - 90] | 8;
        else if (value >= 40 && value <= 47) attributes = (attributes & 0x0f) | (kWindowsColour[value - 40] << 4);
        else if (value >= 100 && value <= 107)
            attributes = (attributes & 0x0f) | ((kWindowsColour[value - 100] | 8) << 4);
    }
    ::SetConsoleTextAttribute(plainConsole, attributes);
}

void clearWindow() noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!::GetConsoleScreenBufferInfo(plainConsole, &info)) return;
    DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
        COORD start{info.srWindow.Left, row};
        DWORD done = 0;
        ::FillConsoleOutputCharacterA(plainConsole, ' ', width, start, &done);
        ::FillConsoleOutputAttribute(plainConsole, attributes, width, start, &done);
    }
}

void homeCursor() noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!::GetConsoleScreenBufferInfo(plainConsole, &info)) return;
    ::SetConsoleCursorPosition(plainConsole, COORD{info.srWindow.Left, info.srWindow.Top});
}

void showCursor(bool visible) noexcept {
    CONSOLE_CURSOR_INFO cursor {};
    if (!::GetConsoleCursorInfo(plainConsole, &cursor)) return;
    cursor.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(plainConsole, &cursor);
}

// Acts on one control sequence, ESC [ parameters final; what an old
// console cannot do (the scroll region, saving the cursor) is left out,
// and the text simply scrolls the whole window.
void controlSequence(bool privateMode, const int* parameters, int count, char final) noexcept {
    if (privateMode) {
        if (count == 1 && parameters[0] == 25 && (final == 'h' || final == 'l')) showCursor(final == 'h');
        return;
    }
    if (final == 'm') selectGraphics(parameters, count);
    else if (final == 'J' && count == 1 && parameters[0] == 2) clearWindow();
    else if (final == 'H') homeCursor();
}

void writeTranslated(const char* bytes, std::size_t size) noexcept {
    std::size_t at = 0;
    while (at < size) {
        const void* escape = std::memchr(bytes + at, '\033', size - at);
        std::size_t textEnd = escape ? static_cast<std::size_t>(static_cast<const char*>(escape) - bytes) : size;
        writeRaw(plainConsole, bytes + at, textEnd - at);
        at = textEnd;
        if (at == size) return;
        ++at;  // the ESC
        if (at < size && bytes[at] != '[') {
            ++at;  // ESC 7, ESC 8
            continue;
        }
        ++at;  // the [
        bool privateMode = at < size && bytes[at] == '?';
        if (privateMode) ++at;
        int parameters[8] = {};
        int count = 0;
        bool inNumber = false;
        while (at < size && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) {
            if (bytes[at] == ';') {
                if (count < 8) ++count;
                inNumber = false;
            } else {
                if (!inNumber && count == 0) count = 1;
                inNumber = true;
                if (count <= 8) parameters[count - 1] = parameters[count - 1] * 10 + (bytes[at] - '0');
            }
            ++at;
        }
        if (at < size) controlSequence(privateMode, parameters, count, bytes[at++]);
    }
}

// ---- The process ----

void (*terminationHandler)() = nullptr;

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
        if (terminationHandler != nullptr) terminationHandler();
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

FileHandle openFile(const std::string& path, Access access) {
    (void)kOemNames;
    const DWORD rights = access == Access::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = access == Access::ReadOnly ? OPEN_EXISTING : OPEN_ALWAYS;
    // Every node and every other handle of this run may open the file
    // meanwhile: the lock, not the sharing mode, makes the nodes take turns.
    HANDLE handle = ::CreateFileA(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("CreateFile", path, ::GetLastError());
    return fromHandle(handle);
}

void closeFile(FileHandle file, const std::string& path) {
    if (!::CloseHandle(handleOf(file))) fail("CloseHandle", path, ::GetLastError());
}

std::size_t readSome(FileHandle file, char* buffer, std::size_t size, const std::string& path) {
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), buffer, transferSize(size), &got, nullptr)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
        fail("ReadFile", path, error);
    }
    return got;
}

std::size_t readAt(FileHandle file, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path) {
    // A read at an offset moves the file position on Windows, unlike pread:
    // put it back afterwards.
    LARGE_INTEGER position {};
    if (!::SetFilePointerEx(handleOf(file), LARGE_INTEGER{}, &position, FILE_CURRENT))
        fail("SetFilePointerEx", path, ::GetLastError());
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED from = at(offset + static_cast<std::int64_t>(done));
        DWORD got = 0;
        if (!::ReadFile(handleOf(file), buffer + done, transferSize(size - done), &got, &from)) {
            DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            fail("ReadFile", path, error);
        }
        if (got == 0) break;
        done += got;
    }
    if (!::SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN))
        fail("SetFilePointerEx", path, ::GetLastError());
    return done;
}

void writeAllAt(FileHandle file, std::string_view bytes, std::int64_t offset, const std::string& path) {
    while (!bytes.empty()) {
        OVERLAPPED to = at(offset);
        DWORD put = 0;
        if (!::WriteFile(handleOf(file), bytes.data(), transferSize(bytes.size()), &put, &to))
            fail("WriteFile", path, ::GetLastError());
        if (put == 0) fail("WriteFile", path, ERROR_DISK_FULL);
        bytes.remove_prefix(put);
        offset += put;
    }
}

FileStatus fileStatus(FileHandle file, const std::string& path) {
    FileStatus result;
    LARGE_INTEGER size {};
    switch (::GetFileType(handleOf(file))) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION information {};
        if (!::GetFileInformationByHandle(handleOf(file), &information))
            fail("GetFileInformationByHandle", path, ::GetLastError());
        // A directory cannot be opened as a file here, but a name may reach
        // one through a link.
        result.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Other : FileKind::Regular;
        result.anyWriteBit = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
        if (!::GetFileSizeEx(handleOf(file), &size)) fail("GetFileSizeEx", path, ::GetLastError());
        result.size = size.QuadPart;
        return result;
    }
    case FILE_TYPE_CHAR:  // NUL, CON, COM1 and the like
        result.kind = FileKind::CharacterDevice;
        result.anyWriteBit = true;
        return result;
    default:  // pipes, and whatever Windows cannot name
        return result;
    }
}

// Opening never waits on Windows: a named pipe that nobody serves fails
// the open itself.
void clearNonBlocking(FileHandle, const std::string&) {}

void truncateFile(FileHandle file, std::int64_t size, const std::string& path) {
    // Unlike SetEndOfFile, this leaves the file position where it was.
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end))
        fail("SetFileInformationByHandle", path, ::GetLastError());
}

LockAttempt tryLockExclusive(FileHandle file, const std::string& path) {
    OVERLAPPED byte = at(kLockOffset);
    if (::LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte))
        return LockAttempt::Locked;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockAttempt::HeldElsewhere;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return LockAttempt::Unsupported;
    fail("LockFileEx", path, error);
}

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry {};
    HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) fail("FindFirstFile", path, ::GetLastError());
    do {
        names.emplace_back(entry.cFileName);
    } while (::FindNextFileA(search, &entry));
    // A listing cut short by an error would look like a missing entry.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) fail("FindNextFile", path, error);
    return names;
}

void closeQuietly(FileHandle file) noexcept {
    if (file != kNoFile) ::CloseHandle(handleOf(file));
}

void writeQuietly(FileHandle file, std::string_view bytes) noexcept {
    if (file == kNoFile) return;
    if (plainConsole != nullptr && handleOf(file) == plainConsole) return writeTranslated(bytes.data(), bytes.size());
    writeRaw(handleOf(file), bytes.data(), bytes.size());
}

bool entryExists(const std::string& path) noexcept {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool hostTakesDosNames() noexcept { return true; }

std::int64_t steadyMilliseconds() noexcept { return static_cast<std::int64_t>(::GetTickCount64()); }

void sleepMilliseconds(int milliseconds) noexcept { ::Sleep(static_cast<DWORD>(milliseconds)); }

FileHandle standardOutput() noexcept { return fromHandle(::GetStdHandle(STD_OUTPUT_HANDLE)); }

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
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (::GetConsoleScreenBufferInfo(console, &info)) originalAttributes = attributes = info.wAttributes;
    plainConsole = console;
}

void releaseTerminal(FileHandle terminal) noexcept {
    if (terminal == kNoFile || handleOf(terminal) != preparedConsole) return;
    ::SetConsoleMode(preparedConsole, originalMode);
    preparedConsole = nullptr;
}

void ignoreInterruptions() noexcept { installConsoleHandler(); }

void onTerminationRequest(void (*handler)()) noexcept {
    terminationHandler = handler;
    installConsoleHandler();
}

void holdTermination() noexcept { ::EnterCriticalSection(&recordBeingWritten); }

void releaseTermination() noexcept { ::LeaveCriticalSection(&recordBeingWritten); }

void exitNow(int status) noexcept { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace kestran::sys
