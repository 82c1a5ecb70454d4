#pragma once

#include <string>

#include "io/System.h"

namespace kestran {

/// The longest a run waits for another run's lock: long enough for any
/// run's file work, short enough that a stopped or hung node cannot hold up
/// the logons of every other node.
inline constexpr int kLockWaitMilliseconds = 10'000;

/// Takes the exclusive lock that runs share a file under, on the open file
/// fd, waiting for it in turn at most kLockWaitMilliseconds; throws
/// FileFailure when it is still held elsewhere then. Where the file system
/// cannot lock at all the file is used unlocked, as a single-node board
/// always did. The lock lasts until the descriptor is closed.
void lockFile(sys::FileHandle fd, const std::string& path);

}  // namespace kestran
