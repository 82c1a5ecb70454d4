#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/Landed.h"

// The program's only doorway to the operating system; each platform
// implements it in files of its own, named *_posix.cpp and *_win.cpp, and
// nothing else in the program calls the system or needs its headers. Every
// wrapper retries an interrupted call and, for writes, loops over short
// writes, so callers see either the whole job done or a FileFailure. The
// declarations are grouped by how they fail.

namespace kestran {
struct ClockReading;
}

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

/// The byte that runs lock a shared file on: far past any data, so that the
/// lock never keeps anyone from the data itself, even where locks are
/// mandatory, as on Windows. Every platform locks this same byte, so Linux
/// and Windows nodes sharing one list wait for each other.
inline constexpr std::int64_t kLockOffset = std::int64_t{1} << 62;

/// The byte a run that is about to write a file that other runs read under
/// a shared lock takes first, beside kLockOffset: while a writer holds it
/// new readers hold back for a while, so a stream of readers cannot keep
/// the writer out.
inline constexpr std::int64_t kWriterOffset = kLockOffset + 1;

/// The byte a writer holds shared once the readers in have kept it waiting
/// far longer than a scan takes (one is stopped or hung): while anyone
/// holds it, new readers do not hold back for writers.
inline constexpr std::int64_t kStalledOffset = kLockOffset + 2;

/// How an attempt to lock came out.
enum class LockAttempt { Locked, HeldElsewhere, Unsupported };

/// How a lock is held: shared by any number of readers, or by one alone.
enum class LockMode { Shared, Exclusive };

/// Who holds a byte's lock, seen from an open file that holds none of it.
enum class LockHolder { Nobody, Shared, Exclusive, Unsupported };

/// What a name is, found without opening it.
enum class EntryKind { Missing, Regular, CharacterDevice, Directory, Other };

/// What a name is and who may write it, as the set-up check reports it.
struct EntryStatus {
    EntryKind kind = EntryKind::Missing;  ///< of what a link leads to; Missing for a dangling link
    bool isLink = false;                  ///< the name itself is a symbolic link
    std::string linkTarget;               ///< where a link leads, as written in it
    std::int64_t size = 0;
    bool anyWriteBit = false;  ///< as in FileStatus
    bool nullDevice = false;   ///< as in FileStatus
    int permissions = -1;      ///< the permission bits of the mode, -1 where there are none
    std::int64_t owner = -1;   ///< the owner's user id, -1 where there is none
    std::int64_t group = -1;   ///< the owning group's id, -1 where there is none
    std::int64_t names = 1;    ///< how many names (hard links) the file has
    bool appendOnly = false;   ///< the system lets the file only grow (chattr +a), so no run may open it to write
    bool unreachable = false;  ///< a directory on the way may not be searched, so what lies there is unknown
};

/// A directory or link on the way to a file that another user than root
/// may change, so that root does not follow it.
struct ChangeableStep {
    std::string path;         ///< the path up to it, as it was walked
    std::int64_t owner = -1;  ///< its owner's user id
    int permissions = 0;      ///< the permission bits of its mode
};

/// Whom the program acts as, once actAsNodeOwner has chosen.
enum class NodeUser {
    Own,        ///< the user who started it, who is not root (always on Windows)
    NodeOwner,  ///< started as root; now, for good, the owner of the node directory
    Root,       ///< root, in a node directory of root's own
    Failed,     ///< started as root, and the owner's identity could not be taken
};

/// Whether a user may use a name as the runs do.
enum class WriteAccess { Granted, Denied, ReadOnlyFileSystem, Unsearchable };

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
std::size_t readAt(FileHandle file, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path);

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

/// Tries once, without waiting, to take the exclusive lock that runs share
/// files under: a lock on the byte at kLockOffset, held by the open file
/// rather than the process, so that two opens conflict even within one
/// process. Unsupported when the file system cannot lock at all.
LockAttempt tryLockExclusive(FileHandle file, const std::string& path);

/// Which kind of lock other open files hold on the byte at offset, taking
/// nothing that a run asking meanwhile would meet (a file opened only for
/// reading may ask); Unsupported when the file system cannot lock at all.
LockHolder lockHolder(FileHandle file, std::int64_t offset, const std::string& path);

/// Takes a lock of that mode on the byte at offset (kLockOffset or one
/// beside it), held by the open file as tryLockExclusive's is, waiting
/// in the system's own blocking call, in turn with the other waiters, for at
/// most that many milliseconds (HeldElsewhere then; 0 only tries), with no
/// signal that the host may send or block: on POSIX a timer and a signal
/// of its own, or asking again and again where no timer can be made.
/// Unsupported when the file system cannot lock at all. Only for a byte this open file does not
/// hold: a mode is changed by releasing the byte first, since Windows would
/// wait on the file's own lock and POSIX would not change it atomically.
LockAttempt waitForLock(FileHandle file, std::int64_t offset, LockMode mode, int milliseconds, const std::string& path);

/// Releases this open file's lock on the byte at offset, if it holds one.
void releaseLock(FileHandle file, std::int64_t offset, const std::string& path);

/// Names of the entries of a directory.
std::vector<std::string> directoryEntries(const std::string& path);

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

/// True when an entry of that exact name exists (links are not followed).
/// False as well when the system cannot tell (no search permission on a
/// directory above it, a loop of links): callers take it as missing and
/// look the name up part by part, where a directory that cannot be listed
/// fails.
bool entryExists(const std::string& path) noexcept;

/// What the name is, following a symbolic link but saying that it is one.
EntryStatus entryStatus(const std::string& path) noexcept;

/// Whether the program may open the file to read and write it, as runs do,
/// or create entries in the directory, by the system's own rules. Nothing
/// is opened.
WriteAccess writeAccess(const std::string& path) noexcept;

/// As root, the first directory or link on the way to path (the link's
/// target included) that another user may change, which root's opens
/// refuse: one of another user's, or a directory that its group or
/// everyone may write without the sticky bit. Nothing for other users,
/// whom the system's own rules bound, and where the path does not lead so
/// far.
std::optional<ChangeableStep> changeableStep(const std::string& path) noexcept;

/// The mounted file systems as Linux's /proc/self/mountinfo lists them;
/// empty where the system keeps no such table.
std::string mountTable() noexcept;

/// The device of the name's file system (a link followed) as mountTable
/// names it ("major:minor"); empty where unknown.
std::string deviceNumber(const std::string& path) noexcept;

/// The user id the program runs as, -1 where there is none.
std::int64_t currentUser() noexcept;

/// The login name of the user id, or empty where the system knows none.
std::string userName(std::int64_t user) noexcept;

/// True where the file system takes DOS names itself (drive letters,
/// backslashes, any letter case), so that they are used as they stand.
bool hostTakesDosNames() noexcept;

/// The local date and time of day to the hundredth of a second; all zeros
/// when the system cannot tell them (a clock that cannot be read, a date
/// that local time cannot express).
ClockReading localClock() noexcept;

/// A steady clock in milliseconds, for bounding waits.
std::int64_t steadyMilliseconds() noexcept;

/// Sleeps for about that many milliseconds.
void sleepMilliseconds(int milliseconds) noexcept;

// ---- The screen: each answers what it can, kNoFile or false for nothing ----

/// The program's standard output, or kNoFile when it has none.
FileHandle standardOutput() noexcept;

/// The program's standard error, or kNoFile when it has none.
FileHandle standardError() noexcept;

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

/// Started as root in a node directory (the current one) of another user's,
/// takes on that user's identity for good: the user, the groups the system
/// lists for him (the directory's group where it knows no such user), and
/// no way back to root. Called before any file is opened, so that root
/// reaches nothing there that the owner could not reach himself.
NodeUser actAsNodeOwner() noexcept;

/// Makes Ctrl-C, Ctrl-Break (or SIGQUIT), a hang-up, a closed pipe, a stop
/// from the terminal (SIGTSTP, SIGTTIN, SIGTTOU) and a file-size limit
/// (SIGXFSZ, so that the write fails instead) harmless.
void ignoreInterruptions() noexcept;

/// Calls handler when the process is asked to end (SIGTERM, SIGUSR1 and the
/// other ending signals nothing in a run asks for, or a closed console
/// window, a log-off or a shut-down on Windows). It runs as a signal
/// handler or on a thread of its own, so it may only write with
/// writeQuietly and must end with exitNow.
void onTerminationRequest(void (*handler)()) noexcept;

/// A request to end (or a hangup or interrupt before the run ignores those)
/// ends the process with status 0 from before any other code of the
/// program runs, and calls the handler given to onTerminationRequest once
/// there is one; the host's timers (SIGALRM, SIGVTALRM, SIGPROF) are
/// ignored from then on. restoreInheritedTermination gives all of these
/// back the effect they had when the process was started, as a command
/// typed at a shell needs.
void restoreInheritedTermination() noexcept;

/// While true, the terminal's stop signals (Ctrl-Z, a background job
/// meeting the terminal) are ignored; false gives back what they did.
void setTerminalStopsIgnored(bool ignored) noexcept;

/// From holdTermination to releaseTermination a request to end (any of the
/// signals above) waits; it takes effect at releaseTermination. Not nested.
void holdTermination() noexcept;
void releaseTermination() noexcept;

/// Ends the process at once with that status, running no clean-up.
[[noreturn]] void exitNow(int status) noexcept;

}  // namespace kestran::sys
