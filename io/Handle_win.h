#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/System.h"

// What the Windows files behind System.h share: the HANDLE a FileHandle
// holds, and the one loop that writes a run of bytes with its size cap.
// Used by the *_win.cpp files only.

namespace kestran::sys {

/// Throws the FileFailure of a call that failed with that GetLastError code.
[[noreturn]] void fail(const char* operation, const std::string& path, DWORD error);

/// The OVERLAPPED that places a read, a write or a lock at offset.
OVERLAPPED at(std::int64_t offset);

/// The HANDLE a FileHandle holds.
inline HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

/// The FileHandle of a HANDLE; kNoFile for none or an invalid one.
inline FileHandle fromHandle(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// A single ReadFile or WriteFile moves at most this much, which keeps the
// count within a DWORD.
inline constexpr std::size_t kMaxTransfer = 1u << 30;

/// The part of size that one ReadFile or WriteFile moves.
inline DWORD transferSize(std::size_t size) { return static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer); }

/// Writes as much of the bytes as the handle takes and ignores every
/// failure (for the screen).
inline void writeRaw(HANDLE handle, const char* bytes, std::size_t size) noexcept {
    while (size > 0) {
        DWORD put = 0;
        if (!::WriteFile(handle, bytes, transferSize(size), &put, nullptr) || put == 0) return;
        bytes += put;
        size -= put;
    }
}

}  // namespace kestran::sys
