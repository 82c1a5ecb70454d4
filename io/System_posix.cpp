#include "io/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

int openFlags(OpenMode mode) {
    switch (mode) {
    case OpenMode::Read:
        return O_RDONLY;
    case OpenMode::ReadWriteCreate:
        return O_RDWR | O_CREAT;
    case OpenMode::Lock:
        // A byte-range write lock needs a descriptor open for writing.
        return O_RDWR;
    }
    return O_RDONLY;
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

}  // namespace

FileHandle openFile(const std::string& path, OpenMode mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), openFlags(mode) | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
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

std::int64_t fileSize(FileHandle file, const std::string& path) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) fail("fstat", path, errno);
    return status.st_size;
}

void lockExclusive(FileHandle file, const std::string& path) {
    // An open file description lock: it belongs to this open file, not to
    // the process, so a second open file in the same run conflicts with it
    // as flock's would; unlike flock it is a byte-range lock, which Windows
    // (and wine, and network file systems) see.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kLockOffset;
    range.l_len = 1;
    int result;
    do {
        result = ::fcntl(descriptor(file), F_OFD_SETLKW, &range);
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail("fcntl(F_OFD_SETLKW)", path, errno);
}

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return names;
    while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
    ::closedir(directory);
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

void exitNow(int status) noexcept { ::_exit(status); }

}  // namespace kestran::sys
