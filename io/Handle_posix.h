#pragma once

#include <cstdint>
#include <string>

#include "io/System.h"

// What the POSIX files behind System.h share. Used by the *_posix.cpp files
// only.

namespace kestran::sys {

/// The descriptor a FileHandle holds.
inline int descriptor(FileHandle file) { return static_cast<int>(file); }

/// Throws the FileFailure of a call that failed with that errno.
[[noreturn]] void fail(const char* operation, const std::string& path, int error);

/// Opens without waiting and never inherited by other programs: the
/// descriptor, or -1 with errno set.
int openOnce(const std::string& path, int flags);

/// Creates the entry name of the directory dir (AT_FDCWD for the current
/// one) as openOnce opens, with its owner's write bit whatever the umask:
/// the descriptor, or -1 with errno set.
int createAt(int dir, const std::string& name, int flags);

/// Opens as root does (flags O_RDONLY or O_RDWR; a missing file created
/// where create says so, but never where a link names it): each directory
/// on the way, and each link, root's and not open to others' changes, and
/// the file the one that was looked at; a character device only when it
/// is the null device, and no other opened at all. Throws FileFailure.
int openAsRoot(const std::string& path, int flags, bool create);

/// True for the device number of the null device.
bool isNullDevice(std::uint64_t device) noexcept;

}  // namespace kestran::sys
