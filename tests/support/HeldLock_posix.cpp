/*
 * Holds one byte of a file with an open file description lock, and asks whether another
 * description holds one. The lock lives as long as its descriptor, so closing that is the release.
 */
#include "tests/support/HeldLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace kestran::testing {

namespace {

struct flock byteAt(std::int64_t offset, short type) {
    // The braces also zero l_pid, which the F_OFD commands require.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = 1;
    return range;
}

}  // namespace

HeldLock::HeldLock(const std::string& path, Mode mode, std::int64_t offset) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock range = byteAt(offset, mode == Mode::Exclusive ? F_WRLCK : F_RDLCK);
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

bool HeldLock::heldElsewhere(const std::string& path, std::int64_t offset) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    // A write lock conflicts with shared and exclusive locks alike, so asking for one finds both;
    // fcntl sets F_UNLCK when nothing stands in its way.
    struct flock range = byteAt(offset, F_WRLCK);
    const int result = ::fcntl(fd, F_OFD_GETLK, &range);
    ::close(fd);
    if (result != 0) throw std::runtime_error("cannot test the lock of " + path);
    return range.l_type != F_UNLCK;
}

}  // namespace kestran::testing
