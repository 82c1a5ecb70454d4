#pragma once

#include <string>
#include <utility>

#include "io/System.h"

namespace kestran {

/// An open file that is closed, quietly, when its owner goes; a move hands
/// it on, so that an owner's own moves can be the defaulted ones.
class OwnedFile {
public:
    OwnedFile() = default;
    explicit OwnedFile(sys::FileHandle handle) noexcept : handle_(handle) {}
    OwnedFile(OwnedFile&& other) noexcept : handle_(other.release()) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            sys::closeQuietly(handle_);
            handle_ = other.release();
        }
        return *this;
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { sys::closeQuietly(handle_); }

    /// The handle, kNoFile once released or moved away.
    sys::FileHandle get() const noexcept { return handle_; }

    /// Gives the handle up without closing it: the caller closes it now.
    sys::FileHandle release() noexcept { return std::exchange(handle_, sys::kNoFile); }

private:
    sys::FileHandle handle_ = sys::kNoFile;
};

/// A file opened read-only only to look at it (throws as sys::openFile
/// does), closed quietly however the look ends.
inline OwnedFile openToLookAt(const std::string& path) { return OwnedFile(sys::openFile(path, sys::Access::ReadOnly)); }

}  // namespace kestran
