#pragma once

#include <string_view>

#include "io/System.h"

namespace kestran {

/// The exclusive lock of an existing file, held until the object is
/// destroyed. The lock belongs to the file itself, so runs on other nodes
/// that reach it through a symbolic or hard link wait for it too. Opening
/// the same file again under this lock must not lock again: two locks
/// through two open files conflict even within one process.
class FileLock {
public:
    /// Waits for the lock; throws FileFailure when the file cannot be opened.
    explicit FileLock(std::string_view name);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    sys::FileHandle fd_ = sys::kNoFile;
};

}  // namespace kestran
