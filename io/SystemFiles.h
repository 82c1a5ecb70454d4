#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/Landed.h"

// Open files, wrapped once: opening, reading, writing and their status.
// The declarations are grouped by how they fail.

namespace kestran::sys {

/// An open file, terminal or console: a descriptor on POSIX, a HANDLE on
/// Windows.
using FileHandle = std::intptr_t;

/// No file at all.
inline constexpr FileHandle kNoFile = -1;

/// How a file is opened.
enum class Access {
    ReadOnly,
    ReadWriteCreate,  ///< read and write, created when missing (as the umask allows, but always writable by its
                      ///< owner), but never where a symbolic link to nothing stands: that fails
};

/// What kind of file an open file is.
enum class FileKind { Regular, CharacterDevice, Other };

/// What the program needs to know of an open file.
struct FileStatus {
    std::int64_t size = 0;
    FileKind kind = FileKind::Other;
    bool anyWriteBit = false;  ///< the file may be written to at all (a write bit; not read-only on Windows)
    bool nullDevice = false;   ///< the device that takes every write and keeps nothing (every device on Windows)
};

// ---- Throw FileFailure when the call fails ----

/// Opens a file without waiting (so that a FIFO cannot block the open),
/// never inherited by other programs; other handles and other programs may
/// open it meanwhile.
FileHandle openFile(const std::string& path, Access access);

/// Closes a file and reports an error the close itself gives.
void closeFile(FileHandle file, const std::string& path);

/// Reads up to size bytes from the file position on; returns 0 at the end.
std::size_t readSome(FileHandle file, char* buffer, std::size_t size, const std::string& path);

/// Reads up to size bytes at offset, leaving the file position where it was.
std::size_t readAt(FileHandle file, char* buffer, std::size_t size, std::int64_t offset, const std::string& path);

/// Where the file's stored data next stands at or after offset, up to size:
/// [start, end), the bytes before start and from end a hole that reads as
/// zeros (start == size for none). Where the system cannot tell, all is
/// data. Moves the file position, which readAt does not use.
struct DataRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
DataRange dataFrom(FileHandle file, std::int64_t offset, std::int64_t size) noexcept;

/// Moves the file position, from which readSome reads, to offset.
void seekTo(FileHandle file, std::int64_t offset, const std::string& path);

/// Writes all bytes at offset, in one call where the system takes them at
/// once; fails unless every byte landed; landed tells where they went.
void writeAllAt(FileHandle file, std::string_view bytes, std::int64_t offset, Landed& landed, const std::string& path);

/// Writes all bytes at the file's end as it is at the moment of the write,
/// so that what another writer appended meanwhile stays before them, in one
/// call where the system takes them at once; fails unless every byte
/// landed; landed tells where they went. Returns false, without writing
/// more, when after a write that came back short the file, as its server
/// holds it, no longer ends at the part that landed (landed is then that
/// part): another writer's bytes came after it, and the rest there would
/// be a fragment. Where a network client's idea of the end is stale, the
/// bytes land there: the caller compares landed with the end it found.
bool appendAll(FileHandle file, std::string_view bytes, Landed& landed, const std::string& path);

/// The status of an open file.
FileStatus fileStatus(FileHandle file, const std::string& path);

/// The status of an open file as its server holds it at this moment, not
/// as a network or FUSE client's cache remembers it, so that what another
/// machine wrote under the lock before is seen (on Linux statx forcing a
/// round trip to the server; on Windows the standard information, which an
/// SMB client asks the server for, or takes from a lease the server breaks
/// when another client writes). The same as fileStatus on a local disk.
FileStatus serverStatus(FileHandle file, const std::string& path);

/// Asks a network client that reads the file from a copy of its own
/// (GlusterFS's quick-read keeps small files whole) to drop it, changing
/// nothing in the file: for a read that ended short of serverStatus.
void dropClientCopy(FileHandle file) noexcept;

/// Makes reads and writes on the file wait again, since files are opened
/// without waiting (nothing to do where opening never waits).
void clearNonBlocking(FileHandle file, const std::string& path);

/// Cuts the file back to size bytes, leaving the file position alone.
void truncateFile(FileHandle file, std::int64_t size, const std::string& path);

// ---- Never fail; a failure leaves nothing behind ----

/// Closes a file and ignores any error (for clean-up paths).
void closeQuietly(FileHandle file) noexcept;

/// Writes as much as it can and ignores every failure: the screen must
/// never stop the file work. Safe in the handler onTerminationRequest
/// installs: on POSIX one write call at a time, as a signal handler may; on
/// Windows, where that handler runs on a thread of its own, writes to an old
/// console without escape sequences (whose few ANSI sequences are turned
/// into console calls, with state kept between calls) take turns.
void writeQuietly(FileHandle file, std::string_view bytes) noexcept;

}  // namespace kestran::sys
