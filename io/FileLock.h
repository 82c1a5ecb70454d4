#pragma once

#include <string>

#include "io/System.h"

namespace kestran {

/// The longest a run waits for another run's lock: long enough for any
/// run's file work, short enough that a stopped or hung node cannot hold up
/// the logons of every other node.
inline constexpr int kLockWaitMilliseconds = 10'000;

// Every wait below is in turn with the other waiters, in the system's own
// blocking call, and throws FileFailure when the lock is still held
// elsewhere after kLockWaitMilliseconds. Where the file system cannot lock
// at all the file is used unlocked, as a single-node board always did. A
// lock lasts until it is traded or the descriptor is closed.

/// Takes the exclusive lock that runs share a file under, on the open file
/// fd: for a file that runs only write.
void lockFile(sys::FileHandle fd, const std::string& path);

/// Takes the shared lock that readers hold side by side, once no writer is
/// waiting for it (see lockFileForWriting): held by a reader only while it
/// takes the file's end, with no record half-written, and then let go.
void lockFileShared(sys::FileHandle fd, const std::string& path);

/// Lets go of the lock of lockFile or lockFileShared, if held.
void unlockFile(sys::FileHandle fd, const std::string& path);

/// Takes the exclusive lock on a file whose shared lock of lockFileShared
/// has been let go: first the writer's byte, which keeps new readers out, then
/// the lock itself once the readers in it have let go. Runs that take
/// lockFile's exclusive lock alone still exclude this one and are excluded
/// by it.
void lockFileForWriting(sys::FileHandle fd, const std::string& path);

}  // namespace kestran
