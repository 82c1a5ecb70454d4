#pragma once

#include <cstdint>
#include <string>

namespace kestran::testing {

/// The lock a node takes on a shared file, held by the test until it is
/// released: the one byte at kLockOffset, taken the way the platform's own
/// programs take byte-range locks, so that a run that waits for it proves
/// the run locks that same byte.
class HeldLock {
public:
    static constexpr std::int64_t kLockOffset = std::int64_t{1} << 62;

    explicit HeldLock(const std::string& path);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release();

private:
    std::intptr_t file_ = -1;
};

}  // namespace kestran::testing
