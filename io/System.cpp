/*
 * Turns POSIX calls on plain descriptors into results the caller can use directly, or into a
 * thrown FileFailure that carries the operation, the path and the errno value. A descriptor from
 * openFile stays non-blocking until clearNonBlocking is called on it. Of the transfers, readSome
 * and writeQuietly move the file position, while readAt and writeAllAt carry their own offset and
 * leave it alone. The noexcept functions report trouble through their result or not at all.
 */
#include "io/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "io/FileFailure.h"

namespace kestran::sys {

namespace {

// The error comes in as an argument so that a caller can save errno before clean-up that may
// change it, as directoryEntries does.
[[noreturn]] void fail(const char* operation, const std::string& path, int error) {
    throw FileFailure{operation, path, error};
}

}  // namespace

int openFile(const std::string& path, Access access) {
    // Without O_TRUNC or O_EXCL an existing file is opened with its contents kept.
    const int flags = access == Access::ReadOnly ? O_RDONLY : O_RDWR | O_CREAT;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("open", path, errno);
    return fd;
}

// Leaves a failure to the caller as -1 with errno set. No mode is passed to open, so flags must
// not contain O_CREAT.
int tryOpenFile(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(int fd, const std::string& path) {
    // close is never retried: on Linux the descriptor is gone even when it
    // reports EINTR, and a retry could close a descriptor reused meanwhile.
    if (::close(fd) != 0 && errno != EINTR) fail("close", path, errno);
}

void closeQuietly(int fd) noexcept { ::close(fd); }

// Makes one successful read, so a short count is normal. A size of 0 also gives 0, which then says
// nothing about the end of the file.
std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) fail("read", path, errno);
    return static_cast<std::size_t>(got);
}

std::size_t readAt(int fd, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("pread", path, errno);
        // End of file: asking for 100 bytes at offset 50 of a 120-byte file gets 70, then 0, and
        // returns 70.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void writeAllAt(int fd, std::string_view bytes, std::int64_t offset, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail("pwrite", path, errno);
        // A write that makes no progress would loop for ever; a full disk
        // normally reports ENOSPC, but treat zero the same way.
        if (put == 0) fail("pwrite", path, ENOSPC);
        // If 4 of 10 bytes at offset 100 were taken, the next round writes the other 6 at 104.
        // Parts already written stay in the file when a later one fails.
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
}

FileStatus fileStatus(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail("fstat", path, errno);
    FileStatus result;
    result.size = status.st_size;
    result.kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                  : S_ISCHR(status.st_mode) ? FileKind::CharacterDevice
                                            : FileKind::Other;
    // Set if owner, group or others have a write bit, which does not mean that this process may
    // write.
    result.anyWriteBit = (status.st_mode & 0222) != 0;
    return result;
}

void clearNonBlocking(int fd, const std::string& path) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) fail("fcntl", path, errno);
}

void truncateFile(int fd, std::int64_t size, const std::string& path) {
    int result;
    do {
        result = ::ftruncate(fd, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail("ftruncate", path, errno);
}

LockAttempt tryLockExclusive(int fd, const std::string& path) {
    // One byte at 2^62: never data, so a lock that a system enforces (as
    // Windows does) cannot get in the way of the program's own reads.
    struct flock lock {};
    // The zeroed struct leaves l_pid at 0, which F_OFD_SETLK requires. A write lock also needs a
    // descriptor open for writing.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t{1} << 62;
    lock.l_len = 1;
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return LockAttempt::Locked;
    // POSIX allows either error for a conflicting lock.
    if (errno == EAGAIN || errno == EACCES) return LockAttempt::HeldElsewhere;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return LockAttempt::Unsupported;
    fail("lock", path, errno);
}

std::int64_t steadyMilliseconds() noexcept {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250,999,999 ns give 5250. Only differences between two readings mean anything.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void sleepMilliseconds(int milliseconds) noexcept {
    timespec pause {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    // An interrupted nanosleep stores the time left in pause, so the next round sleeps only the
    // remainder.
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void writeQuietly(int fd, std::string_view bytes) noexcept {
    if (fd < 0) return;
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // Gives up on zero as well as on an error, dropping the rest, so that the loop cannot
        // spin.
        if (put <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

bool isTerminal(int fd) noexcept { return ::isatty(fd) == 1; }

bool terminalSize(int fd, int& rows, int& columns) noexcept {
    struct winsize size {};
    // A size of zero counts as unknown, and rows and columns then keep their old values.
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

bool entryExists(const std::string& path) noexcept {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) fail("opendir", path, errno);
    // A listing cut short by an error would look like a missing entry.
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) break;
        names.emplace_back(entry->d_name);
    }
    // Saved before closedir, which may overwrite it.
    int error = errno;
    ::closedir(directory);
    if (error != 0) fail("readdir", path, error);
    return names;
}

}  // namespace kestran::sys
