#include "io/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "io/Clock.h"
#include "io/FileFailure.h"
#include "io/Handle_posix.h"

namespace kestran::sys {

void fail(const char* operation, const std::string& path, int error) {
    throw FileFailure{FileFailure::Reason::Io, operation, path, error};
}

int openOnce(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Keeps the owner's write bit whatever the umask: a file created read-only
// would be refused on this run and every later one. The umask still decides
// every other bit.
int createAt(int dir, const std::string& name, int flags) {
    const mode_t umask = ::umask(0);
    ::umask(umask & ~mode_t{S_IWUSR});
    int fd;
    do {
        fd = ::openat(dir, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    const int error = errno;
    ::umask(umask);
    errno = error;
    return fd;
}

FileHandle openFile(const std::string& path, Access access) {
    // Root keeps its own identity only in a node directory of its own, and
    // there it follows no path that another user could turn elsewhere.
    if (::geteuid() == 0)
        return openAsRoot(path, access == Access::ReadOnly ? O_RDONLY : O_RDWR, access != Access::ReadOnly);
    if (access == Access::ReadOnly) {
        const int fd = openOnce(path, O_RDONLY);
        if (fd < 0) fail("open", path, errno);
        return fd;
    }
    // A missing file is created under its own name only: O_EXCL refuses a
    // symbolic link in its place, even one whose target is missing, so that
    // a mistyped link fails rather than making a second, empty file where
    // it points. A file another node created meanwhile is opened after all.
    // On a network file system the other node may be another machine, of
    // whose file this client's cache still knows nothing: the open that
    // follows a lost create can fail as missing, and is tried again.
    int fd = openOnce(path, O_RDWR);
    for (int tries = 0; fd < 0 && errno == ENOENT && tries < 3; ++tries) {
        fd = createAt(AT_FDCWD, path, O_RDWR | O_CREAT | O_EXCL);
        if (fd < 0 && errno == EEXIST) fd = openOnce(path, O_RDWR);
    }
    if (fd < 0) fail("open", path, errno);
    return fd;
}

void closeFile(FileHandle file, const std::string& path) {
    // close is never retried: on Linux the descriptor is gone even when it
    // reports EINTR, and a retry could close a descriptor reused meanwhile.
    if (::close(descriptor(file)) != 0 && errno != EINTR) fail("close", path, errno);
}

std::size_t readSome(FileHandle file, char* buffer, std::size_t size, const std::string& path) {
    ssize_t got;
    do {
        got = ::read(descriptor(file), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) fail("read", path, errno);
    return static_cast<std::size_t>(got);
}

std::size_t readAt(FileHandle file, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(descriptor(file), buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("pread", path, errno);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

DataRange dataFrom(FileHandle file, std::int64_t offset, std::int64_t size) noexcept {
    const off_t start = ::lseek(descriptor(file), static_cast<off_t>(offset), SEEK_DATA);
    // ENXIO: only a hole follows; another error: no holes are known here.
    if (start < 0) return errno == ENXIO ? DataRange{size, size} : DataRange{offset, size};
    const off_t hole = ::lseek(descriptor(file), start, SEEK_HOLE);
    const std::int64_t end = hole < 0 ? size : std::min<std::int64_t>(hole, size);
    return {std::min<std::int64_t>(start, size), end};
}

void seekTo(FileHandle file, std::int64_t offset, const std::string& path) {
    if (::lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET) < 0) fail("lseek", path, errno);
}

void writeAllAt(FileHandle file, std::string_view bytes, std::int64_t offset, Landed& landed, const std::string& path) {
    landed = {offset, offset};
    while (!bytes.empty()) {
        ssize_t put = ::pwrite(descriptor(file), bytes.data(), bytes.size(), landed.end);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail("pwrite", path, errno);
        // A write that makes no progress would loop for ever; a full disk
        // normally reports ENOSPC, but treat zero the same way.
        if (put == 0) fail("pwrite", path, ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(put));
        landed.addPart(put, landed.end + put);
    }
}

bool appendAll(FileHandle file, std::string_view bytes, Landed& landed, const std::string& path) {
    landed = {-1, -1};
    bool onePiece = true;
    // O_APPEND only for these writes: a positioned write on a file opened
    // with it would land at the end as well.
    const int flags = ::fcntl(descriptor(file), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor(file), F_SETFL, flags | O_APPEND) != 0) fail("fcntl", path, errno);
    int error = 0;
    while (!bytes.empty()) {
        // The rest of a short write follows only where the file, as its
        // server holds it, still ends at the part that landed: after
        // another writer's bytes it would be a fragment.
        if (landed.end >= 0 && serverStatus(file, path).size != landed.end) {
            onePiece = false;
            break;
        }
        ssize_t put = ::write(descriptor(file), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // No progress is a full disk, as in writeAllAt.
        if (put <= 0) {
            error = put < 0 ? errno : ENOSPC;
            break;
        }
        // The file position follows the bytes just written, wherever the
        // end was at that moment.
        const off_t end = ::lseek(descriptor(file), 0, SEEK_CUR);
        if (end < 0) {
            error = errno;
            break;
        }
        // Bytes that another writer put between two parts: the rest is not
        // written after them, where it would be a fragment.
        onePiece = landed.addPart(put, end);
        bytes.remove_prefix(static_cast<std::size_t>(put));
        if (!onePiece) break;
    }
    ::fcntl(descriptor(file), F_SETFL, flags);
    if (error != 0) fail("write", path, error);
    return onePiece;
}

FileStatus fileStatus(FileHandle file, const std::string& path) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) fail("fstat", path, errno);
    FileStatus result;
    result.size = status.st_size;
    result.kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                  : S_ISCHR(status.st_mode) ? FileKind::CharacterDevice
                                            : FileKind::Other;
    result.anyWriteBit = (status.st_mode & 0222) != 0;
    result.nullDevice = S_ISCHR(status.st_mode) && isNullDevice(status.st_rdev);
    return result;
}

void clearNonBlocking(FileHandle file, const std::string& path) {
    int flags = ::fcntl(descriptor(file), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor(file), F_SETFL, flags & ~O_NONBLOCK) != 0) fail("fcntl", path, errno);
}

void truncateFile(FileHandle file, std::int64_t size, const std::string& path) {
    int result;
    do {
        result = ::ftruncate(descriptor(file), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail("ftruncate", path, errno);
}

void closeQuietly(FileHandle file) noexcept {
    if (file != kNoFile) ::close(descriptor(file));
}

bool hostTakesDosNames() noexcept { return false; }

ClockReading localClock() noexcept {
    timespec now {};
    tm local {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::localtime_r(&now.tv_sec, &local) == nullptr) return {};
    return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::int64_t steadyMilliseconds() noexcept {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void sleepMilliseconds(int milliseconds) noexcept {
    timespec pause {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace kestran::sys
