#include "io/FileLock.h"

#include <cstdint>

#include "io/FileFailure.h"
#include "io/System.h"

namespace kestran {

namespace {

// Short at first, so that a run behind another one's quick append goes on
// almost at once; longer later, so that a long wait costs little.
int pauseBefore(int attempt) { return attempt < 10 ? 2 : attempt < 40 ? 10 : 50; }

}  // namespace

void lockFile(sys::FileHandle fd, const std::string& path) {
    const std::int64_t deadline = sys::steadyMilliseconds() + kLockWaitMilliseconds;
    for (int attempt = 0;; ++attempt) {
        if (sys::tryLockExclusive(fd, path) != sys::LockAttempt::HeldElsewhere) return;
        if (sys::steadyMilliseconds() >= deadline) throw FileFailure{"lock wait", path, 0};
        sys::sleepMilliseconds(pauseBefore(attempt));
    }
}

}  // namespace kestran
