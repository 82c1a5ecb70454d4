#include "io/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>

#include "io/Handle_posix.h"

// What a name is and who may use it, on POSIX: directory listings, entries,
// access tests and user names.

namespace kestran::sys {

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
    result.nullDevice = result.kind == EntryKind::CharacterDevice && isNullDevice(status.st_rdev);
    result.permissions = static_cast<int>(status.st_mode & 07777);
    result.owner = status.st_uid;
    result.group = status.st_gid;
    result.names = static_cast<std::int64_t>(status.st_nlink);
    if (result.kind == EntryKind::Regular) result.appendOnly = appendOnly(path);
    return result;
}

namespace {

// The answer of the system's own access test for the user the process is:
// a name that cannot even be looked up lies beyond a directory that may not
// be searched.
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

WriteAccess writeAccess(const std::string& path) noexcept {
    struct stat status {};
    // Creating an entry in a directory needs the right to search it too;
    // runs open files to read their end before they write.
    const int wanted = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? W_OK | X_OK : R_OK | W_OK;
    return accessNow(path.c_str(), wanted);
}

NodeUser actAsNodeOwner() noexcept {
    if (::geteuid() != 0) return NodeUser::Own;
    struct stat directory {};
    if (::stat(".", &directory) != 0) return NodeUser::Failed;
    if (directory.st_uid == 0) return NodeUser::Root;
    const uid_t user = directory.st_uid;
    std::vector<gid_t> groups;
    try {
        groups = groupsOf(user, directory.st_gid);
    } catch (...) {
        return NodeUser::Failed;
    }
    const gid_t group = groups.front();
    // The groups first and the user last: once the user is given up, so is
    // the right to change the others. Real, effective and saved ids alike,
    // so that no way back to root is left.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(group, group, group) != 0 ||
        ::setresuid(user, user, user) != 0)
        return NodeUser::Failed;
    uid_t real, effective, saved;
    gid_t realGroup, effectiveGroup, savedGroup;
    if (::getresuid(&real, &effective, &saved) != 0 || ::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 ||
        real != user || effective != user || saved != user || realGroup != group || effectiveGroup != group ||
        savedGroup != group || ::setuid(0) == 0)
        return NodeUser::Failed;
    return NodeUser::NodeOwner;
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

}  // namespace kestran::sys
