#include "io/FileLock.h"

#include <algorithm>
#include <cstdint>

#include "io/FileFailure.h"
#include "io/System.h"

namespace kestran {

namespace {

// The bound a run waits with. A test copy of the program, built for the
// tests that wait a held lock out, is compiled with a shorter one; the
// program itself always waits kLockWaitMilliseconds.
#ifdef KESTRAN_LOCK_WAIT_MS
constexpr int kWaitMilliseconds = KESTRAN_LOCK_WAIT_MS;
#else
constexpr int kWaitMilliseconds = kLockWaitMilliseconds;
#endif

// The locks of one step are waited for within one bound.
class LockWait {
public:
    LockWait(sys::FileHandle fd, const std::string& path)
        : fd_(fd), path_(path), deadline_(sys::steadyMilliseconds() + kWaitMilliseconds) {}

    // Takes the byte in that mode; false where the file system cannot lock.
    bool take(std::int64_t offset, sys::LockMode mode) {
        const auto left = static_cast<int>(std::max<std::int64_t>(0, deadline_ - sys::steadyMilliseconds()));
        const sys::LockAttempt attempt = sys::waitForLock(fd_, offset, mode, left, path_);
        if (attempt == sys::LockAttempt::HeldElsewhere)
            throw FileFailure{FileFailure::Reason::LockWaitRanOut, "lock", path_};
        return attempt == sys::LockAttempt::Locked;
    }

private:
    sys::FileHandle fd_;
    const std::string& path_;
    std::int64_t deadline_;
};

}  // namespace

void lockFile(sys::FileHandle fd, const std::string& path) {
    LockWait(fd, path).take(sys::kLockOffset, sys::LockMode::Exclusive);
}

void lockFileShared(sys::FileHandle fd, const std::string& path) {
    LockWait wait(fd, path);
    // Passing through the writer's byte: a reader waits here while a writer
    // holds it, and holds it only for a moment, so that a stream of readers
    // never keeps a writer from it. The shared lock is asked for only after
    // the byte is let go again: a reader waiting for it while holding the
    // byte could hold up a writer that holds the lock it waits for.
    if (!wait.take(sys::kWriterOffset, sys::LockMode::Shared)) return;
    sys::releaseLock(fd, sys::kWriterOffset, path);
    wait.take(sys::kLockOffset, sys::LockMode::Shared);
}

void lockFileForWriting(sys::FileHandle fd, const std::string& path) {
    // The shared lock goes first: two readers that both want to write would
    // otherwise each wait for the other's, and a writer holding the
    // writer's byte waits for every shared lock.
    sys::releaseLock(fd, sys::kLockOffset, path);
    LockWait wait(fd, path);
    if (!wait.take(sys::kWriterOffset, sys::LockMode::Exclusive)) return;
    wait.take(sys::kLockOffset, sys::LockMode::Exclusive);
}

}  // namespace kestran
