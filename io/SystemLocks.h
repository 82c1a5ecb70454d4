#pragma once

#include <cstdint>
#include <string>

#include "io/SystemFiles.h"

// The locks that runs share files under. Every call throws FileFailure
// when it fails.

namespace kestran::sys {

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

}  // namespace kestran::sys
