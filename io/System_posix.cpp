#include "io/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <ctime>

#include "io/Clock.h"
#include "io/FileFailure.h"
#include "io/Handle_posix.h"

namespace kestran::sys {

namespace {

[[noreturn]] void fail(const char* operation, const std::string& path, int error) {
    throw FileFailure{FileFailure::Reason::Io, operation, path, error};
}

// The descriptor, or -1 with errno set.
int openOnce(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Creates the file, keeping its owner's write bit whatever the umask: one
// created read-only would be refused on this run and every later one. The
// umask still decides every other bit. The descriptor, or -1 with errno set.
int createOnce(const std::string& path, int flags) {
    const mode_t umask = ::umask(0);
    ::umask(umask & ~mode_t{S_IWUSR});
    const int fd = openOnce(path, flags);
    const int error = errno;
    ::umask(umask);
    errno = error;
    return fd;
}

// A file root creates in another user's directory goes to that directory's
// owner and group: that is the user the host runs Kestran as, who could not
// write a root-owned list or offender file on any later run. The directory
// owner may replace the file anyway, so giving it to them grants nothing
// new. A failure leaves the file as root made it: the run itself is not
// harmed, and a file system without owners decides access otherwise.
void giveToDirectoryOwner(int fd, const std::string& path) noexcept {
    if (::geteuid() != 0) return;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0 || status.st_uid == 0) return;
    [[maybe_unused]] const int kept = ::fchown(fd, status.st_uid, status.st_gid);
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
        fd = createOnce(path, O_RDWR | O_CREAT | O_EXCL);
        if (fd >= 0) giveToDirectoryOwner(fd, path);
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

namespace {

// The byte a lock of these calls stands on.
struct flock byteRange(std::int64_t offset, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = 1;
    return range;
}

// How a lock request that did not succeed came out.
LockAttempt refusal(int error, const std::string& path) {
    if (error == EAGAIN || error == EACCES) return LockAttempt::HeldElsewhere;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return LockAttempt::Unsupported;
    fail("lock", path, error);
}

// Sets a lock of that type (F_WRLCK, F_RDLCK, or F_UNLCK to release it) on
// the byte at offset without waiting, and says how that came out. An open
// file description lock: it belongs to this open file, not to the process,
// so a second open file in the same run conflicts with it as flock's
// would; unlike flock it is a byte-range lock, which Windows (and wine, and
// network file systems) see.
LockAttempt setByteLock(FileHandle file, std::int64_t offset, short type, const std::string& path) {
    struct flock range = byteRange(offset, type);
    int result;
    do {
        result = ::fcntl(descriptor(file), F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return LockAttempt::Locked;
    return refusal(errno, path);
}

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

// The signal that ends a blocking lock request at its bound. Its handler
// does nothing: it is there only so that the request returns EINTR, which
// it does because the handler is installed without SA_RESTART.
constexpr int kWakeSignal = SIGALRM;

void onWakeSignal(int) {}

// After the first signal at the bound, the timer goes on firing this often:
// a signal that came just before the request began to wait woke nothing,
// and the next one then ends the wait.
constexpr long kRepeatNanoseconds = 10'000'000;

// A timer that sends kWakeSignal to the calling thread alone, first after
// the given time and then every kRepeatNanoseconds, with the signal let
// through to this thread meanwhile; both are undone when it goes. Other
// threads, as a test program has, never see the signal.
class WakeTimer {
public:
    WakeTimer(int milliseconds, const std::string& path) {
        struct sigaction action {};
        action.sa_handler = onWakeSignal;
        sigemptyset(&action.sa_mask);
        if (::sigaction(kWakeSignal, &action, &previousAction_) != 0) fail("sigaction", path, errno);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kWakeSignal;
        event.sigev_notify_thread_id = static_cast<pid_t>(::gettid());
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
            const int error = errno;
            ::sigaction(kWakeSignal, &previousAction_, nullptr);
            fail("timer_create", path, error);
        }
        // A run started with the signal blocked would otherwise wait for
        // ever.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, kWakeSignal);
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &previousMask_);
        itimerspec when{};
        when.it_value = {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
        when.it_interval = {0, kRepeatNanoseconds};
        ::timer_settime(timer_, 0, &when, nullptr);
    }

    ~WakeTimer() {
        // Deleted first: no signal is sent after this, and one sent before
        // has already been delivered to this thread, where nothing blocks
        // it, so the handler can be put back.
        ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        ::sigaction(kWakeSignal, &previousAction_, nullptr);
    }

    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

private:
    timer_t timer_{};
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
};

}  // namespace

LockAttempt tryLockExclusive(FileHandle file, const std::string& path) {
    return setByteLock(file, kLockOffset, F_WRLCK, path);
}

LockAttempt testLockShared(FileHandle file, const std::string& path) {
    // A read lock: it cannot take the byte from a run that holds it, and a
    // run that asks while it is held sees it as busy and asks again.
    const LockAttempt attempt = setByteLock(file, kLockOffset, F_RDLCK, path);
    if (attempt == LockAttempt::Locked) setByteLock(file, kLockOffset, F_UNLCK, path);
    return attempt;
}

LockAttempt waitForLock(FileHandle file, std::int64_t offset, LockMode mode, int milliseconds,
                        const std::string& path) {
    const short type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
    // A free byte is taken at once, without a timer.
    const LockAttempt first = setByteLock(file, offset, type, path);
    if (first != LockAttempt::HeldElsewhere || milliseconds <= 0) return first;
    // The kernel queues the request behind the holder and wakes it when the
    // byte is free, so a run that has waited long is not overtaken by runs
    // that keep asking.
    const std::int64_t deadline = steadyMilliseconds() + milliseconds;
    WakeTimer timer(milliseconds, path);
    for (;;) {
        struct flock range = byteRange(offset, type);
        if (::fcntl(descriptor(file), F_OFD_SETLKW, &range) == 0) return LockAttempt::Locked;
        if (errno != EINTR) return refusal(errno, path);
        if (steadyMilliseconds() >= deadline) return LockAttempt::HeldElsewhere;
    }
}

void releaseLock(FileHandle file, std::int64_t offset, const std::string& path) {
    setByteLock(file, offset, F_UNLCK, path);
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

bool entryExists(const std::string& path) noexcept {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

namespace {

// The inode's flags say whether the file may only grow; reading them needs
// the file open, which a regular file allows without waiting or side
// effects. A file this user cannot open counts as without the flag.
bool appendOnly(const std::string& path) noexcept {
#ifdef FS_IOC_GETFLAGS
    const int fd = openOnce(path, O_RDONLY | O_NOCTTY);
    if (fd < 0) return false;
    int flags = 0;
    const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return got && (flags & FS_APPEND_FL) != 0;
#else
    (void)path;
    return false;
#endif
}

}  // namespace

EntryStatus entryStatus(const std::string& path) noexcept {
    EntryStatus result;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        result.unreachable = errno == EACCES;
        return result;
    }
    if (S_ISLNK(status.st_mode)) {
        result.isLink = true;
        std::string target(4096, '\0');
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length > 0) result.linkTarget.assign(target.data(), static_cast<std::size_t>(length));
        if (::stat(path.c_str(), &status) != 0) {
            result.unreachable = errno == EACCES;
            return result;
        }
    }
    result.kind = S_ISREG(status.st_mode) ? EntryKind::Regular
        : S_ISCHR(status.st_mode)         ? EntryKind::CharacterDevice
        : S_ISDIR(status.st_mode)         ? EntryKind::Directory
                                          : EntryKind::Other;
    result.size = status.st_size;
    result.anyWriteBit = (status.st_mode & 0222) != 0;
    result.permissions = static_cast<int>(status.st_mode & 07777);
    result.owner = status.st_uid;
    result.group = status.st_gid;
    result.names = static_cast<std::int64_t>(status.st_nlink);
    if (result.kind == EntryKind::Regular) result.appendOnly = appendOnly(path);
    return result;
}

namespace {

// The answer of the system's own access test for the user the process is
// now: a name that cannot even be looked up lies beyond a directory that
// may not be searched.
WriteAccess accessNow(const char* path, int wanted) noexcept {
    if (::access(path, F_OK) != 0) return errno == EACCES ? WriteAccess::Unsearchable : WriteAccess::Denied;
    if (::access(path, wanted) == 0) return WriteAccess::Granted;
    return errno == EROFS ? WriteAccess::ReadOnlyFileSystem : WriteAccess::Denied;
}

// The groups the user belongs to, as a login gives them: the user's own
// group and the others the group database lists; the fallback group alone
// for a user id the system has no name for.
std::vector<gid_t> groupsOf(uid_t user, gid_t fallback) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {fallback};
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return {entry.pw_gid};
    }
    groups.resize(static_cast<std::size_t>(count));
    // The login group first: it is the one setgid takes.
    groups.insert(groups.begin(), entry.pw_gid);
    return groups;
}

}  // namespace

WriteAccess writeAccess(const std::string& path, const Identity& as) noexcept {
    struct stat status {};
    // Creating an entry in a directory needs the right to search it too;
    // runs open files to read their end before they write.
    const int wanted = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? W_OK | X_OK : R_OK | W_OK;
    if (as.user < 0 || static_cast<uid_t>(as.user) == ::geteuid()) return accessNow(path.c_str(), wanted);
    std::vector<gid_t> groups;
    try {
        groups = groupsOf(static_cast<uid_t>(as.user), static_cast<gid_t>(as.group < 0 ? as.user : as.group));
    } catch (...) {
        return WriteAccess::Denied;
    }
    // Only the child takes on the other identity, and it ends at once:
    // between fork and _exit it makes no call that could take a lock.
    const pid_t child = ::fork();
    if (child < 0) return WriteAccess::Denied;
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 ||
            ::setuid(static_cast<uid_t>(as.user)) != 0)
            ::_exit(100);
        ::_exit(static_cast<int>(accessNow(path.c_str(), wanted)));
    }
    int childStatus = 0;
    while (::waitpid(child, &childStatus, 0) < 0) {
        if (errno != EINTR) return WriteAccess::Denied;
    }
    if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) > static_cast<int>(WriteAccess::Unsearchable))
        return WriteAccess::Denied;
    return static_cast<WriteAccess>(WEXITSTATUS(childStatus));
}

DeviceWrites probeDevice(const std::string& path) noexcept {
    struct stat status {};
    // /dev/tty is whichever terminal controls the process that opens it: the
    // sysop's shell has one, a host's run none.
    if (::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && ::major(status.st_rdev) == 5 &&
        ::minor(status.st_rdev) == 0)
        return DeviceWrites::NeedsTerminal;
    const int fd = openOnce(path, O_RDWR | O_NOCTTY);
    if (fd < 0) return DeviceWrites::Refused;
    ssize_t put;
    do {
        put = ::write(fd, "", 0);
    } while (put < 0 && errno == EINTR);
    // A device with no room at the moment (EAGAIN) is waited for by runs.
    const bool refused = put < 0 && errno != EAGAIN;
    ::close(fd);
    return refused ? DeviceWrites::Refused : DeviceWrites::Taken;
}

std::int64_t currentUser() noexcept { return ::geteuid(); }

std::string userName(std::int64_t user) noexcept {
    try {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(static_cast<uid_t>(user), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            found == nullptr)
            return {};
        return entry.pw_name;
    } catch (...) {
        return {};
    }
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
