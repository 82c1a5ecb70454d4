/*
 * Holds an exclusive lock on one byte of an existing file through an open handle, waiting if
 * another holder has it.
 */
#include "tests/support/HeldLock.h"

#include <windows.h>

#include <stdexcept>

namespace kestran::testing {

HeldLock::HeldLock(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED at {};
    // The 64-bit offset is split in halves: 1 << 62 gives Offset 0 and OffsetHigh 0x40000000.
    at.Offset = static_cast<DWORD>(kLockOffset & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
    if (file == INVALID_HANDLE_VALUE || !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
        throw std::runtime_error("cannot lock " + path);
    }
    file_ = reinterpret_cast<std::intptr_t>(file);
}

HeldLock::~HeldLock() { release(); }

// Closing the handle drops the lock; -1 turns the destructor's later call into a no-op.
void HeldLock::release() {
    if (file_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = -1;
}

}  // namespace kestran::testing
