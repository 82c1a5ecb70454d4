#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's only doorway to POSIX. Every wrapper retries EINTR and, for
// writes, loops over short writes, so callers see either the whole job done
// or a FileFailure.

namespace kestran::sys {

/// How a file is opened.
enum class Access {
    ReadOnly,
    ReadWriteCreate,  ///< read and write, created (mode 0666 less the umask) when missing
};

/// Opens a file without waiting (so that a FIFO cannot block the open) and
/// never inherited by children; throws FileFailure on failure.
int openFile(const std::string& path, Access access);

/// Opens a file like openFile, but returns -1 instead of throwing.
int tryOpenFile(const std::string& path, int flags);

/// Closes a descriptor; throws FileFailure when close reports an error.
void closeFile(int fd, const std::string& path);

/// Closes a descriptor and ignores any error (for clean-up paths).
void closeQuietly(int fd) noexcept;

/// Reads up to size bytes; returns 0 at the end of the file.
std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path);

/// Reads up to size bytes at offset without moving the file position.
std::size_t readAt(int fd, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path);

/// Writes all bytes at offset; throws FileFailure unless every byte landed.
void writeAllAt(int fd, std::string_view bytes, std::int64_t offset, const std::string& path);

/// What kind of file a descriptor is open on.
enum class FileKind { Regular, CharacterDevice, Other };

/// What the program needs to know of an open file.
struct FileStatus {
    std::int64_t size = 0;
    FileKind kind = FileKind::Other;
    bool anyWriteBit = false;  ///< some write permission bit is set in its mode
};

/// The status of an open file; throws FileFailure when it cannot be read.
FileStatus fileStatus(int fd, const std::string& path);

/// Makes reads and writes on the descriptor wait again: files are opened
/// without waiting, so that a FIFO cannot hold up the open itself.
void clearNonBlocking(int fd, const std::string& path);

/// Cuts the file back to size bytes.
void truncateFile(int fd, std::int64_t size, const std::string& path);

/// How an attempt to lock came out.
enum class LockAttempt { Locked, HeldElsewhere, Unsupported };

/// Tries once, without waiting, to take the exclusive lock that runs share
/// files under: a lock on one byte far past any data, held by the open file
/// (not the process), so that two opens conflict even within one process.
/// Unsupported when the file system cannot lock at all; throws FileFailure
/// for any other failure.
LockAttempt tryLockExclusive(int fd, const std::string& path);

/// A steady clock in milliseconds, for bounding waits.
std::int64_t steadyMilliseconds() noexcept;

/// Sleeps for about that many milliseconds.
void sleepMilliseconds(int milliseconds) noexcept;

/// Writes as much as it can to a terminal or pipe and ignores every failure:
/// the screen must never stop the file work.
void writeQuietly(int fd, std::string_view bytes) noexcept;

/// True when the descriptor is a terminal.
bool isTerminal(int fd) noexcept;

/// Rows and columns of the terminal behind fd; false when they cannot be read.
bool terminalSize(int fd, int& rows, int& columns) noexcept;

/// True when an entry of that exact name exists (lstat succeeds).
bool entryExists(const std::string& path) noexcept;

/// Names of the entries of a directory; throws FileFailure when it cannot
/// be listed.
std::vector<std::string> directoryEntries(const std::string& path);

}  // namespace kestran::sys
