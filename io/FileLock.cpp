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

// How long a writer keeps new readers out while it waits for the readers
// already in, which hold the lock only while they take the file's end: far
// longer than that takes even on a network file system. A reader that
// holds it longer is stopped or hung, and no reader should wait behind a
// writer that waits for it.
constexpr int kPreferenceMilliseconds = std::min(1000, kWaitMilliseconds / 4);

// What the run's waits have taken so far: all of them together stay within
// kWaitMilliseconds, however many files and steps the run waits for.
std::int64_t waitedMilliseconds = 0;

// One lock step of the run, waiting within what is left of the run's bound.
class LockWait {
public:
    LockWait(sys::FileHandle fd, const std::string& path) : fd_(fd), path_(path), start_(sys::steadyMilliseconds()) {}
    ~LockWait() { waitedMilliseconds += sys::steadyMilliseconds() - start_; }
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    // Takes the byte in that mode, waiting at most bound milliseconds of
    // what is left.
    sys::LockAttempt attempt(std::int64_t offset, sys::LockMode mode, int bound = kWaitMilliseconds) {
        const std::int64_t left = kWaitMilliseconds - waitedMilliseconds - (sys::steadyMilliseconds() - start_);
        const auto milliseconds = static_cast<int>(std::clamp<std::int64_t>(left, 0, bound));
        return sys::waitForLock(fd_, offset, mode, milliseconds, path_);
    }

    // Takes the byte in that mode within what is left, or throws; false
    // where the file system cannot lock.
    bool take(std::int64_t offset, sys::LockMode mode) {
        const sys::LockAttempt result = attempt(offset, mode);
        if (result == sys::LockAttempt::HeldElsewhere)
            throw FileFailure{FileFailure::Reason::LockWaitRanOut, "lock", path_};
        return result == sys::LockAttempt::Locked;
    }

private:
    sys::FileHandle fd_;
    const std::string& path_;
    std::int64_t start_;
};

}  // namespace

void lockFile(sys::FileHandle fd, const std::string& path) {
    LockWait(fd, path).take(sys::kLockOffset, sys::LockMode::Exclusive);
}

void lockFileShared(sys::FileHandle fd, const std::string& path) {
    LockWait wait(fd, path);
    // A writer waiting for the readers already in holds the writer's byte:
    // a new reader lets it go first, so that a stream of readers never
    // keeps it out, but only for a while, and not at all once a writer has
    // found the readers in stuck. The byte is let go again before the
    // shared lock is asked for: a reader waiting for that while holding the
    // byte could hold up a writer that holds the lock it waits for.
    const sys::LockHolder stalled = sys::lockHolder(fd, sys::kStalledOffset, path);
    if (stalled == sys::LockHolder::Unsupported) return;
    if (stalled == sys::LockHolder::Nobody &&
        wait.attempt(sys::kWriterOffset, sys::LockMode::Shared, kPreferenceMilliseconds) == sys::LockAttempt::Locked)
        sys::releaseLock(fd, sys::kWriterOffset, path);
    // Held against a reader only by a writer appending its record.
    wait.take(sys::kLockOffset, sys::LockMode::Shared);
}

void unlockFile(sys::FileHandle fd, const std::string& path) { sys::releaseLock(fd, sys::kLockOffset, path); }

void lockFileForWriting(sys::FileHandle fd, const std::string& path) {
    // No shared lock of this file is held here: two readers that both want
    // to write would otherwise each wait for the other's, and a writer
    // holding the writer's byte waits for every shared lock.
    LockWait wait(fd, path);
    const sys::LockAttempt preferred =
        wait.attempt(sys::kWriterOffset, sys::LockMode::Exclusive, kPreferenceMilliseconds);
    if (preferred == sys::LockAttempt::Unsupported) return;
    if (preferred == sys::LockAttempt::Locked) {
        if (wait.attempt(sys::kLockOffset, sys::LockMode::Exclusive, kPreferenceMilliseconds) ==
            sys::LockAttempt::Locked)
            return;
        // The readers in have held the lock far longer than taking the
        // file's end takes: one of them is stopped or hung there. New readers go in beside it from
        // now on, marked so for them and for the writers after this one,
        // while this run goes on waiting in turn.
        wait.attempt(sys::kStalledOffset, sys::LockMode::Shared, kPreferenceMilliseconds);
        sys::releaseLock(fd, sys::kWriterOffset, path);
    }
    // A writer that held the byte longer than its preference lasts is
    // stopped itself; this one waits in turn without it.
    wait.take(sys::kLockOffset, sys::LockMode::Exclusive);
    sys::releaseLock(fd, sys::kStalledOffset, path);
}

}  // namespace kestran
