#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Names on disk, the file systems they lie on and the users they belong
// to. The declarations are grouped by how they fail.

namespace kestran::sys {

/// What a name is, found without opening it.
enum class EntryKind { Missing, Regular, CharacterDevice, Directory, Other };

/// What a name is and who may write it, as the set-up check reports it.
struct EntryStatus {
    EntryKind kind = EntryKind::Missing;  ///< of what a link leads to; Missing for a dangling link
    bool isLink = false;                  ///< the name itself is a symbolic link
    std::string linkTarget;               ///< where a link leads, as written in it
    std::int64_t size = 0;
    bool anyWriteBit = false;  ///< as in FileStatus
    bool nullDevice = false;   ///< as in FileStatus
    int permissions = -1;      ///< the permission bits of the mode, -1 where there are none
    std::int64_t owner = -1;   ///< the owner's user id, -1 where there is none
    std::int64_t group = -1;   ///< the owning group's id, -1 where there is none
    std::int64_t names = 1;    ///< how many names (hard links) the file has
    bool appendOnly = false;   ///< the system lets the file only grow (chattr +a), so no run may open it to write
    bool unreachable = false;  ///< a directory on the way may not be searched, so what lies there is unknown
};

/// A directory or link on the way to a file that another user than root
/// may change, so that root does not follow it.
struct ChangeableStep {
    std::string path;         ///< the path up to it, as it was walked
    std::int64_t owner = -1;  ///< its owner's user id
    int permissions = 0;      ///< the permission bits of its mode
};

/// Whether a user may use a name as the runs do.
enum class WriteAccess { Granted, Denied, ReadOnlyFileSystem, Unsearchable };

// ---- Throws FileFailure when the call fails ----

/// Names of the entries of a directory.
std::vector<std::string> directoryEntries(const std::string& path);

// ---- Never fail; a failure leaves nothing behind ----

/// True when an entry of that exact name exists (links are not followed).
/// False as well when the system cannot tell (no search permission on a
/// directory above it, a loop of links): callers take it as missing and
/// look the name up part by part, where a directory that cannot be listed
/// fails.
bool entryExists(const std::string& path) noexcept;

/// What the name is, following a symbolic link but saying that it is one.
EntryStatus entryStatus(const std::string& path) noexcept;

/// Whether the program may open the file to read and write it, as runs do,
/// or create entries in the directory, by the system's own rules. Nothing
/// is opened.
WriteAccess writeAccess(const std::string& path) noexcept;

/// As root, the first directory or link on the way to path (the link's
/// target included) that another user may change, which root's opens
/// refuse: one of another user's, or a directory that its group or
/// everyone may write without the sticky bit. Nothing for other users,
/// whom the system's own rules bound, and where the path does not lead so
/// far.
std::optional<ChangeableStep> changeableStep(const std::string& path) noexcept;

/// The mounted file systems as Linux's /proc/self/mountinfo lists them;
/// empty where the system keeps no such table.
std::string mountTable() noexcept;

/// The device of the name's file system (a link followed) as mountTable
/// names it ("major:minor"); empty where unknown.
std::string deviceNumber(const std::string& path) noexcept;

/// The user id the program runs as, -1 where there is none.
std::int64_t currentUser() noexcept;

/// The login name of the user id, or empty where the system knows none.
std::string userName(std::int64_t user) noexcept;

/// True where the file system takes DOS names itself (drive letters,
/// backslashes, any letter case), so that they are used as they stand.
bool hostTakesDosNames() noexcept;

}  // namespace kestran::sys
