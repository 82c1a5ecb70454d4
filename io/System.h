#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's only doorway to the operating system; System_posix.cpp and
// System_win.cpp each implement it for one platform, and nothing else in
// the program knows which one it runs on. Every wrapper retries an
// interrupted call and, for writes, loops over short writes, so callers see
// either the whole job done or a FileFailure. The declarations are grouped
// by how they fail.

namespace kestran::sys {

/// An open file, terminal or console: a descriptor on POSIX, a HANDLE on
/// Windows.
using FileHandle = std::intptr_t;

/// No file at all.
inline constexpr FileHandle kNoFile = -1;

/// What a file is opened for. Files are never inherited by other programs.
enum class OpenMode {
    Read,             ///< an existing file, read from its first byte
    ReadWriteCreate,  ///< read and written in place, created empty when missing
    Lock,             ///< an existing file, opened only to take its lock
};

// ---- Throw FileFailure when the call fails ----

/// Opens a file; other handles and other programs may open it meanwhile.
FileHandle openFile(const std::string& path, OpenMode mode);

/// Closes a file and reports an error the close itself gives.
void closeFile(FileHandle file, const std::string& path);

/// Reads up to size bytes from the file position on; returns 0 at the end.
std::size_t readSome(FileHandle file, char* buffer, std::size_t size, const std::string& path);

/// Reads up to size bytes at offset, leaving the file position where it was.
std::size_t readAt(FileHandle file, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path);

/// Writes all bytes at offset; fails unless every byte landed.
void writeAllAt(FileHandle file, std::string_view bytes, std::int64_t offset, const std::string& path);

/// Size in bytes of an open file.
std::int64_t fileSize(FileHandle file, const std::string& path);

/// Takes the exclusive lock of the open file, waiting for it. The lock is
/// a lock of one byte far beyond any data (so that it never keeps anyone
/// from reading or writing the data itself, even where locks are
/// mandatory), and it belongs to this open file: another open file of the
/// same file waits for it, in this process too, and on every platform the
/// same byte is locked, so Linux and Windows nodes sharing one list wait
/// for each other. It is released when the file is closed.
void lockExclusive(FileHandle file, const std::string& path);

/// Names of the entries of a directory; empty when it cannot be listed.
/// Throws only when memory runs out.
std::vector<std::string> directoryEntries(const std::string& path);

// ---- Never fail; a failure leaves nothing behind ----

/// Closes a file and ignores any error (for clean-up paths).
void closeQuietly(FileHandle file) noexcept;

/// Writes as much as it can and ignores every failure: the screen must
/// never stop the file work. Safe in a signal handler; on an old Windows
/// console without escape sequences it turns the program's few ANSI
/// sequences into console calls.
void writeQuietly(FileHandle file, std::string_view bytes) noexcept;

/// True when an entry of that exact name exists (links are not followed).
bool entryExists(const std::string& path) noexcept;

/// True where the file system takes DOS names itself (drive letters,
/// backslashes, any letter case), so that they are used as they stand.
bool hostTakesDosNames() noexcept;

// ---- The screen: each answers what it can, kNoFile or false for nothing ----

/// The program's standard output, or kNoFile when it has none.
FileHandle standardOutput() noexcept;

/// The terminal or console window the program runs in, opened for writing
/// even when standard output goes elsewhere; kNoFile when there is none.
FileHandle openTerminal() noexcept;

/// True when the file is a terminal or console window.
bool isTerminal(FileHandle file) noexcept;

/// Rows and columns of the terminal's visible window; false when unknown.
bool terminalSize(FileHandle file, int& rows, int& columns) noexcept;

/// Readies a terminal for the ANSI sequences written to it.
void prepareTerminal(FileHandle terminal) noexcept;

/// Gives the terminal back in the mode prepareTerminal found it in.
void releaseTerminal(FileHandle terminal) noexcept;

// ---- The process ----

/// Makes Ctrl-C, Ctrl-Break (or SIGQUIT), a hang-up and a closed pipe
/// harmless.
void ignoreInterruptions() noexcept;

/// Calls handler when the process is asked to end (SIGTERM, or a closed
/// console window, a log-off or a shut-down on Windows). It runs as a
/// signal handler or on a thread of its own, so it may only write with
/// writeQuietly and must end with exitNow.
void onTerminationRequest(void (*handler)()) noexcept;

/// Ends the process at once with that status, running no clean-up.
[[noreturn]] void exitNow(int status) noexcept;

}  // namespace kestran::sys
