/*
 * Holds one byte of a file with LockFileEx, waiting until it is free, and tells whether another
 * handle holds it. Closing the handle gives the lock back. The file is opened with all sharing
 * allowed, so that a run can open it while the test holds the byte.
 */
#include "tests/support/HeldLock.h"

#include <windows.h>

#include <stdexcept>

namespace kestran::testing {

namespace {

HANDLE openShared(const std::string& path) {
    return ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

OVERLAPPED byteAt(std::int64_t offset) {
    OVERLAPPED at {};
    // LockFileEx takes the offset in two halves: kLockOffset, 1 << 62, gives Offset 0 and
    // OffsetHigh 0x40000000.
    at.Offset = static_cast<DWORD>(offset & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

HeldLock::HeldLock(const std::string& path, Mode mode, std::int64_t offset) {
    HANDLE file = openShared(path);
    OVERLAPPED at = byteAt(offset);
    const DWORD flags = mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (file == INVALID_HANDLE_VALUE || !::LockFileEx(file, flags, 0, 1, 0, &at)) {
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
        throw std::runtime_error("cannot lock " + path);
    }
    file_ = reinterpret_cast<std::intptr_t>(file);
}

HeldLock::~HeldLock() { release(); }

void HeldLock::release() {
    if (file_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = -1;
}

bool HeldLock::heldElsewhere(const std::string& path, std::int64_t offset) {
    HANDLE file = openShared(path);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    OVERLAPPED at = byteAt(offset);
    // The lock is tried without waiting instead of asked about: a shared or an exclusive holder
    // makes the try fail, and a lock gained is given back at once.
    const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (locked) ::UnlockFileEx(file, 0, 1, 0, &at);
    ::CloseHandle(file);
    return !locked;
}

}  // namespace kestran::testing
