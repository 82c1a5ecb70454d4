#include "io/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/FileFailure.h"

namespace kestran::sys {

namespace {

[[noreturn]] void fail(const char* operation, const std::string& path, int error) {
    throw FileFailure{operation, path, error};
}

}  // namespace

int openFile(const std::string& path, int flags, unsigned mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("open", path, errno);
    return fd;
}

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
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
}

std::int64_t fileSize(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail("fstat", path, errno);
    return status.st_size;
}

void lockExclusive(int fd, const std::string& path) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail("flock", path, errno);
}

void writeQuietly(int fd, std::string_view bytes) noexcept {
    if (fd < 0) return;
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

bool isTerminal(int fd) noexcept { return ::isatty(fd) == 1; }

bool terminalSize(int fd, int& rows, int& columns) noexcept {
    struct winsize size {};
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
    if (directory == nullptr) return names;
    while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
    ::closedir(directory);
    return names;
}

}  // namespace kestran::sys
