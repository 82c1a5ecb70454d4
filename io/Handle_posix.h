#pragma once

#include "io/System.h"

// What the POSIX files behind System.h share. Used by the *_posix.cpp files
// only.

namespace kestran::sys {

/// The descriptor a FileHandle holds.
inline int descriptor(FileHandle file) { return static_cast<int>(file); }

}  // namespace kestran::sys
