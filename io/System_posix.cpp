#include "io/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "io/FileFailure.h"

namespace kestran::sys {

namespace {

// The locked byte: far past any data, the same byte that the Windows build
// locks, since Windows locks are mandatory and must never cover the data.
constexpr off_t kLockOffset = off_t{1} << 62;

[[noreturn]] void fail(const char* operation, const std::string& path, int error) {
    throw FileFailure{operation, path, error};
}

int descriptor(FileHandle file) { return static_cast<int>(file); }

// The terminating signal, held back while a record is being written.
void setTerminationBlocked(int how) {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    ::sigprocmask(how, &termination, nullptr);
}

void setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

void (*terminationHandler)() = nullptr;

void onTerminationSignal(int) {
    if (terminationHandler != nullptr) terminationHandler();
    ::_exit(0);
}

// The descriptor, or -1 with errno set.
int openOnce(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

FileHandle openFile(const std::string& path, Access access) {
    if (access == Access::ReadOnly) {
        const int fd = openOnce(path, O_RDONLY);
        if (fd < 0) fail("open", path, errno);
        return fd;
    }
    // A missing file is created under its own name only: O_EXCL refuses a
    // symbolic link in its place, even one whose target is missing, so that
    // a mistyped link fails rather than making a second, empty file where
    // it points. A file another node created meanwhile is opened after all.
    int fd = openOnce(path, O_RDWR);
    if (fd < 0 && errno == ENOENT) {
        fd = openOnce(path, O_RDWR | O_CREAT | O_EXCL);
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

void writeAllAt(FileHandle file, std::string_view bytes, std::int64_t offset, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t put = ::pwrite(descriptor(file), bytes.data(), bytes.size(), offset);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail("pwrite", path, errno);
        // A write that makes no progress would loop for ever; a full disk
        // normally reports ENOSPC, but treat zero the same way.
        if (put == 0) fail("pwrite", path, ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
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

LockAttempt tryLockExclusive(FileHandle file, const std::string& path) {
    // An open file description lock: it belongs to this open file, not to
    // the process, so a second open file in the same run conflicts with it
    // as flock's would; unlike flock it is a byte-range lock, which Windows
    // (and wine, and network file systems) see.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockOffset;
    lock.l_len = 1;
    int result;
    do {
        result = ::fcntl(descriptor(file), F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return LockAttempt::Locked;
    if (errno == EAGAIN || errno == EACCES) return LockAttempt::HeldElsewhere;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return LockAttempt::Unsupported;
    fail("lock", path, errno);
}

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) fail("opendir", path, errno);
    // A listing cut short by an error would look like a missing entry.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) break;
        names.emplace_back(entry->d_name);
    }
    int error = errno;
    ::closedir(directory);
    if (error != 0) fail("readdir", path, error);
    return names;
}
void closeQuietly(FileHandle file) noexcept {
    if (file != kNoFile) ::close(descriptor(file));
}

void writeQuietly(FileHandle file, std::string_view bytes) noexcept {
    if (file == kNoFile) return;
    while (!bytes.empty()) {
        ssize_t put = ::write(descriptor(file), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

bool entryExists(const std::string& path) noexcept {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool hostTakesDosNames() noexcept { return false; }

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

FileHandle standardOutput() noexcept { return STDOUT_FILENO; }

FileHandle openTerminal() noexcept {
    int fd;
    do {
        fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNoFile : fd;
}

bool isTerminal(FileHandle file) noexcept { return ::isatty(descriptor(file)) == 1; }

bool terminalSize(FileHandle file, int& rows, int& columns) noexcept {
    struct winsize size {};
    if (::ioctl(descriptor(file), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

// A terminal speaks ANSI already.
void prepareTerminal(FileHandle) noexcept {}

void releaseTerminal(FileHandle) noexcept {}

void ignoreInterruptions() noexcept {
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE}) setHandler(signalNumber, SIG_IGN);
}

void onTerminationRequest(void (*handler)()) noexcept {
    terminationHandler = handler;
    setHandler(SIGTERM, onTerminationSignal);
}

void holdTermination() noexcept { setTerminationBlocked(SIG_BLOCK); }

// A SIGTERM that came meanwhile is delivered here and ends the run.
void releaseTermination() noexcept { setTerminationBlocked(SIG_UNBLOCK); }

void exitNow(int status) noexcept { ::_exit(status); }

}  // namespace kestran::sys
