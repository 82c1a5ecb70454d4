#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>

#include "io/FileFailure.h"
#include "io/Handle_posix.h"
#include "io/System.h"

// How root reaches a file on POSIX: one directory at a time, each opened
// without following a link and looked at through its own descriptor, so
// that no other user can steer root's open into a file of root's own by
// changing a directory or a link on the way, before the open or during it.

namespace kestran::sys {

namespace {

// A descriptor of the walk's own, closed when it is left behind.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(-1); }
    void reset(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// A directory is only looked through, never read: that needs no right to
// read it, where the system can open one for its place alone.
#ifdef O_PATH
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// The kernel's own limit on links followed in one name.
constexpr int kMostLinks = 40;

// Another user may change an entry of his own, a link his own, and a
// directory that his group or everyone may write, unless its sticky bit
// keeps each user to his own entries.
bool changeable(const struct stat& status) {
    if (status.st_uid != 0) return true;
    return S_ISDIR(status.st_mode) && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
}

ChangeableStep stepOf(const std::string& path, const struct stat& status) {
    return {path, static_cast<std::int64_t>(status.st_uid), static_cast<int>(status.st_mode & 07777)};
}

void splitInto(std::deque<std::string>& parts, const std::string& path) {
    std::deque<std::string> added;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        added.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    parts.insert(parts.begin(), added.begin(), added.end());
}

// Where a walk ended: the directory that holds the last entry, or the step
// another user may change, or the error that stopped it.
struct Walk {
    Descriptor directory;
    std::string name;     // the last entry's name in that directory
    bool exists = false;  // and its status, when there is one
    struct stat entry {};
    bool namedByLink = false;  // the last entry is a link's target, never to be created
    std::optional<ChangeableStep> changeableStep;
    int error = 0;
};

// Opens the starting directory of a path and looks at it; false, with the
// walk's reason, where it may not be used.
bool startAt(Walk& walk, const std::string& shown) {
    walk.directory.reset(::open(shown.empty() ? "." : "/", kDirectoryFlags));
    struct stat status {};
    if (walk.directory.get() < 0 || ::fstat(walk.directory.get(), &status) != 0) {
        walk.error = errno;
        return false;
    }
    if (changeable(status)) walk.changeableStep = stepOf(shown.empty() ? "." : "/", status);
    return !walk.changeableStep;
}

void walkPath(Walk& walk, const std::string& path) {
    std::deque<std::string> parts;
    splitInto(parts, path);
    std::string shown = path.starts_with('/') ? "/" : "";  // the directory reached, as the findings name it
    if (!startAt(walk, shown)) return;
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part.empty() && !last) continue;
        const std::string name = part.empty() ? "." : part;
        std::string here = shown;
        if (!here.empty() && !here.ends_with('/')) here += '/';
        here += name;
        struct stat status {};
        if (::fstatat(walk.directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            walk.error = errno;
            if (last && errno == ENOENT) walk.name = name;
            return;
        }
        if (S_ISLNK(status.st_mode)) {
            if (changeable(status)) {
                walk.changeableStep = stepOf(here, status);
                return;
            }
            std::string target(4096, '\0');
            const ssize_t length = ::readlinkat(walk.directory.get(), name.c_str(), target.data(), target.size());
            if (++links > kMostLinks || length <= 0 || static_cast<std::size_t>(length) == target.size()) {
                walk.error = length < 0 ? errno : ELOOP;
                return;
            }
            target.resize(static_cast<std::size_t>(length));
            walk.namedByLink = walk.namedByLink || last;
            const bool absolute = target.starts_with('/');
            splitInto(parts, absolute ? target.substr(1) : target);
            if (absolute) {
                shown.assign(1, '/');
                if (!startAt(walk, shown)) return;
            }
            continue;
        }
        if (last) {
            walk.name = name;
            walk.exists = true;
            walk.entry = status;
            return;
        }
        walk.directory.reset(::openat(walk.directory.get(), name.c_str(), kDirectoryFlags));
        if (walk.directory.get() < 0 || ::fstat(walk.directory.get(), &status) != 0) {
            walk.error = errno;
            return;
        }
        if (changeable(status)) {
            walk.changeableStep = stepOf(here, status);
            return;
        }
        shown = here;
    }
}

}  // namespace

std::optional<ChangeableStep> changeableStep(const std::string& path) noexcept {
    if (::geteuid() != 0) return std::nullopt;
    try {
        Walk walk;
        walkPath(walk, path);
        return walk.changeableStep;
    } catch (...) {
        return std::nullopt;
    }
}

bool isNullDevice(std::uint64_t device) noexcept {
    // Linux's and the BSDs' numbers differ: the one /dev/null has here.
    struct stat null {};
    return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == device;
}

int openAsRoot(const std::string& path, int flags, bool create) {
    // A file another node creates between the look and the create is
    // looked at again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Walk walk;
        walkPath(walk, path);
        if (walk.changeableStep) throw FileFailure{FileFailure::Reason::Changeable, "open", path};
        if (walk.exists && S_ISCHR(walk.entry.st_mode) && !isNullDevice(walk.entry.st_rdev))
            throw FileFailure{FileFailure::Reason::NotRegularFile, "open", path};
        if (walk.error != 0 && !(walk.error == ENOENT && !walk.name.empty())) fail("open", path, walk.error);
        int fd;
        if (walk.exists) {
            fd = ::openat(walk.directory.get(), walk.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        } else if (create && !walk.namedByLink) {
            fd = createAt(walk.directory.get(), walk.name, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
            if (fd < 0 && errno == EEXIST) continue;
        } else {
            fail("open", path, ENOENT);
        }
        if (fd < 0) fail("open", path, errno);
        // The entry the walk looked at, not one put in its place since.
        struct stat opened {};
        if (walk.exists &&
            (::fstat(fd, &opened) != 0 || opened.st_dev != walk.entry.st_dev || opened.st_ino != walk.entry.st_ino)) {
            ::close(fd);
            throw FileFailure{FileFailure::Reason::Changeable, "open", path};
        }
        return fd;
    }
    fail("open", path, EEXIST);
}

}  // namespace kestran::sys
