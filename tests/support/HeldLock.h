#pragma once

#include <cstdint>
#include <string>

namespace kestran::testing {

/// The lock a node takes on a shared file, held by the test until it is
/// released: by default the one byte at kLockOffset exclusively, as nodes
/// of every version take it to write, taken the way the platform's own
/// programs take byte-range locks, so that a run that waits for it proves
/// the run locks that same byte.
class HeldLock {
public:
    static constexpr std::int64_t kLockOffset = std::int64_t{1} << 62;
    /// The byte a run about to write takes first, keeping new readers out
    /// for a while.
    static constexpr std::int64_t kWriterOffset = kLockOffset + 1;
    /// The byte a run waiting to write holds once readers have kept it
    /// waiting too long.
    static constexpr std::int64_t kStalledOffset = kLockOffset + 2;

    enum class Mode { Exclusive, Shared };

    explicit HeldLock(const std::string& path, Mode mode = Mode::Exclusive, std::int64_t offset = kLockOffset);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release();

    /// True when another open file holds the byte at offset, shared or
    /// exclusively.
    static bool heldElsewhere(const std::string& path, std::int64_t offset);

private:
    std::intptr_t file_ = -1;
};

}  // namespace kestran::testing
