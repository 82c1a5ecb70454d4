/*
 * Opens a file and holds a blocking exclusive lock on its single byte at kLockOffset, until
 * release or destruction closes the descriptor.
 */
#include "tests/support/HeldLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace kestran::testing {

HeldLock::HeldLock(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // The zeroed l_pid is required for locks owned by the open file description.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kLockOffset;
    range.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot lock " + path);
    }
    file_ = fd;
}

HeldLock::~HeldLock() { release(); }

void HeldLock::release() {
    if (file_ >= 0) ::close(static_cast<int>(file_));
    file_ = -1;
}

}  // namespace kestran::testing
