#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/CheckReport.h"

namespace kestran {

/// One mounted file system, as a line of Linux's mountinfo gives it.
struct Mount {
    std::string device;      ///< "major:minor"
    std::string mountPoint;  ///< with its escapes (\040 for a space) undone
    std::string type;        ///< "ext4", "nfs4", "fuse.glusterfs", ...
    std::string source;      ///< "server:/export", "//server/share", ...
    std::string options;     ///< the mount's and the file system's options, comma-separated
};

/// The mount that holds a file of that device number at that path: of the
/// lines with the device, the one with the longest mount point that the
/// path starts with (or the last, for a relative path); nothing where no
/// line has the device.
std::optional<Mount> mountOf(std::string_view mountTable, std::string_view device, std::string_view path);

/// How the set-up check judges a file system for files that nodes on
/// several machines share.
struct FileSystemVerdict {
    enum class Kind { Local, Ok, Note, Problem } kind = Kind::Local;
    std::string text;  ///< what the finding says after the file's name, with the setting to change
};

/// The verdict on the mount: a PROBLEM where records are known to be lost
/// (NFS with nolock or local_lock, CIFS with nobrl, a FUSE file system that
/// keeps locks to one machine), a note where it cannot be known, ok where
/// locks reach the server and runs can ask it past the client's caches.
FileSystemVerdict judgeFileSystem(const Mount& mount);

/// Reports the file system of a shared file (label: what the findings call
/// it) where it is not a local disk's; says nothing for a local one.
void checkFileSystem(CheckReport& report, const std::string& label, const std::string& path);

}  // namespace kestran
