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

/// Takes the shared lock under which runs read a file side by side, once no
/// writer is waiting for it (see lockFileForWriting).
void lockFileShared(sys::FileHandle fd, const std::string& path);

/// Gives up the shared lock of lockFileShared, if held, and takes the
/// exclusive one: first the writer's byte, which keeps new readers out, then
/// the lock itself once the readers already in have finished. Runs that
/// take lockFile's exclusive lock alone still exclude this one and are
/// excluded by it.
void lockFileForWriting(sys::FileHandle fd, const std::string& path);

}  // namespace kestran
