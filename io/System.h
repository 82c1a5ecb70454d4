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

/// Opens a file, always with O_CLOEXEC; throws FileFailure on failure.
int openFile(const std::string& path, int flags, unsigned mode = 0666);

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

/// Size in bytes of an open file.
std::int64_t fileSize(int fd, const std::string& path);

/// Takes an exclusive advisory lock on the open file, waiting for it.
void lockExclusive(int fd, const std::string& path);

/// Writes as much as it can to a terminal or pipe and ignores every failure:
/// the screen must never stop the file work.
void writeQuietly(int fd, std::string_view bytes) noexcept;

/// True when the descriptor is a terminal.
bool isTerminal(int fd) noexcept;

/// Rows and columns of the terminal behind fd; false when they cannot be read.
bool terminalSize(int fd, int& rows, int& columns) noexcept;

/// True when an entry of that exact name exists (lstat succeeds).
bool entryExists(const std::string& path) noexcept;

/// Names of the entries of a directory; empty when it cannot be listed.
std::vector<std::string> directoryEntries(const std::string& path);

}  // namespace kestran::sys
