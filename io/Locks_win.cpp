#include "io/System.h"

#include <windows.h>

#include "io/Handle_win.h"

// The locks that runs share files under, on Windows.

namespace kestran::sys {

namespace {

// Tries once, without waiting, to lock the byte at offset in the way flags
// say.
LockAttempt lockByte(FileHandle file, std::int64_t offset, DWORD flags, const std::string& path) {
    OVERLAPPED byte = at(offset);
    if (::LockFileEx(handleOf(file), flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte)) return LockAttempt::Locked;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockAttempt::HeldElsewhere;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return LockAttempt::Unsupported;
    fail("LockFileEx", path, error);
}

// A waiting lock request, made on a thread of its own so that the run can
// stop waiting at the bound even where cancelling the request does not work
// (wine cannot cancel it). Whoever of the two finishes with it last frees it.
// A request the run has given up on may still get its byte later: the
// thread lets it go at once then, so that the run's next request for the
// byte, or a reader's pass through it, is not held up by a lock nobody
// knows of.
struct LockRequest {
    HANDLE file;
    DWORD flags;
    OVERLAPPED byte;
    BOOL locked = FALSE;
    DWORD error = 0;
    LONG users = 2;
    LONG state = kWaiting;
    static constexpr LONG kWaiting = 0, kAnswered = 1, kAbandoned = 2;
};

void letGo(LockRequest* request) {
    if (::InterlockedDecrement(&request->users) == 0) delete request;
}

DWORD WINAPI waitOnThread(void* argument) {
    auto* request = static_cast<LockRequest*>(argument);
    // Without the fail-immediately flag the call waits in the system's
    // queue of lock requests until the byte is free.
    request->locked = ::LockFileEx(request->file, request->flags, 0, 1, 0, &request->byte);
    request->error = request->locked ? 0 : ::GetLastError();
    const LONG before = ::InterlockedCompareExchange(&request->state, LockRequest::kAnswered, LockRequest::kWaiting);
    if (before == LockRequest::kAbandoned && request->locked) {
        OVERLAPPED byte = request->byte;
        ::UnlockFileEx(request->file, 0, 1, 0, &byte);
    }
    letGo(request);
    return 0;
}

}  // namespace

LockAttempt tryLockExclusive(FileHandle file, const std::string& path) {
    return lockByte(file, kLockOffset, LOCKFILE_EXCLUSIVE_LOCK, path);
}

LockHolder lockHolder(FileHandle file, std::int64_t offset, const std::string& path) {
    // Windows cannot say who holds a byte: the test locks it for an
    // instant, exclusively (which any holder refuses), then shared (which
    // only an exclusive holder refuses), and lets go at once.
    LockAttempt attempt = lockByte(file, offset, LOCKFILE_EXCLUSIVE_LOCK, path);
    if (attempt == LockAttempt::Unsupported) return LockHolder::Unsupported;
    if (attempt == LockAttempt::Locked) {
        releaseLock(file, offset, path);
        return LockHolder::Nobody;
    }
    attempt = lockByte(file, offset, 0, path);
    if (attempt != LockAttempt::Locked) return LockHolder::Exclusive;
    releaseLock(file, offset, path);
    return LockHolder::Shared;
}

LockAttempt waitForLock(FileHandle file, std::int64_t offset, LockMode mode, int milliseconds,
                        const std::string& path) {
    const DWORD flags = mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    // A free byte is taken at once, without a thread.
    const LockAttempt first = lockByte(file, offset, flags, path);
    if (first != LockAttempt::HeldElsewhere || milliseconds <= 0) return first;

    auto* request = new LockRequest{handleOf(file), flags, at(offset)};
    HANDLE thread = ::CreateThread(nullptr, 0, waitOnThread, request, 0, nullptr);
    if (thread == nullptr) {
        const DWORD error = ::GetLastError();
        delete request;
        fail("CreateThread", path, error);
    }
    if (::WaitForSingleObject(thread, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) {
        // At the bound the request is cancelled, and given a moment to say
        // whether the byte came just then. A request that goes on waiting
        // is left behind: the run fails and closes the file, which ends it.
        ::CancelSynchronousIo(thread);
        ::WaitForSingleObject(thread, 100);
    }
    ::CloseHandle(thread);
    const bool done = ::InterlockedCompareExchange(&request->state, LockRequest::kAbandoned, LockRequest::kWaiting) ==
        LockRequest::kAnswered;
    const BOOL locked = done && request->locked;
    const DWORD error = done ? request->error : ERROR_LOCK_VIOLATION;
    letGo(request);
    if (locked) return LockAttempt::Locked;
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_OPERATION_ABORTED) return LockAttempt::HeldElsewhere;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return LockAttempt::Unsupported;
    fail("LockFileEx", path, error);
}

void releaseLock(FileHandle file, std::int64_t offset, const std::string& path) {
    OVERLAPPED byte = at(offset);
    if (::UnlockFileEx(handleOf(file), 0, 1, 0, &byte)) return;
    // Not holding it, or a file system without locks, is no failure: the
    // byte is free either way.
    const DWORD error = ::GetLastError();
    if (error != ERROR_NOT_LOCKED && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
        fail("UnlockFileEx", path, error);
}

}  // namespace kestran::sys
