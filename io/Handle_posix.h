#pragma once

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

}  // namespace kestran::sys
