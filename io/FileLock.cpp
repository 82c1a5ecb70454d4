#include "io/FileLock.h"

#include "io/FileFailure.h"
#include "io/System.h"

namespace kestran {

void lockFile(sys::FileHandle fd, const std::string& path) {
    const sys::LockAttempt attempt =
        sys::waitForLock(fd, sys::kLockOffset, sys::LockMode::Exclusive, kLockWaitMilliseconds, path);
    if (attempt == sys::LockAttempt::HeldElsewhere) throw FileFailure{"lock wait", path, 0};
}

}  // namespace kestran
