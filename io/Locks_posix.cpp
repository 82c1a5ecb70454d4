#include "io/System.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "io/Handle_posix.h"

// The locks that runs share files under, on POSIX.

namespace kestran::sys {

namespace {

// The byte a lock of these calls stands on.
struct flock byteRange(std::int64_t offset, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = 1;
    return range;
}

// How a lock request that did not succeed came out.
LockAttempt refusal(int error, const std::string& path) {
    if (error == EAGAIN || error == EACCES) return LockAttempt::HeldElsewhere;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return LockAttempt::Unsupported;
    fail("lock", path, error);
}

// Sets a lock of that type (F_WRLCK, F_RDLCK, or F_UNLCK to release it) on
// the byte at offset without waiting, and says how that came out. An open
// file description lock: it belongs to this open file, not to the process,
// so a second open file in the same run conflicts with it as flock's
// would; unlike flock it is a byte-range lock, which Windows (and wine, and
// network file systems) see.
LockAttempt setByteLock(FileHandle file, std::int64_t offset, short type, const std::string& path) {
    struct flock range = byteRange(offset, type);
    int result;
    do {
        result = ::fcntl(descriptor(file), F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return LockAttempt::Locked;
    return refusal(errno, path);
}

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

// The signal that ends a blocking lock request at its bound. Its handler
// does nothing: it is there only so that the request returns EINTR, which
// it does because the handler is installed without SA_RESTART.
constexpr int kWakeSignal = SIGALRM;

void onWakeSignal(int) {}

// After the first signal at the bound, the timer goes on firing this often:
// a signal that came just before the request began to wait woke nothing,
// and the next one then ends the wait.
constexpr long kRepeatNanoseconds = 10'000'000;

// A timer that sends kWakeSignal to the calling thread alone, first after
// the given time and then every kRepeatNanoseconds, with the signal let
// through to this thread meanwhile; both are undone when it goes. Other
// threads, as a test program has, never see the signal.
class WakeTimer {
public:
    WakeTimer(int milliseconds, const std::string& path) {
        struct sigaction action {};
        action.sa_handler = onWakeSignal;
        sigemptyset(&action.sa_mask);
        if (::sigaction(kWakeSignal, &action, &previousAction_) != 0) fail("sigaction", path, errno);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kWakeSignal;
        event.sigev_notify_thread_id = static_cast<pid_t>(::gettid());
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
            const int error = errno;
            ::sigaction(kWakeSignal, &previousAction_, nullptr);
            fail("timer_create", path, error);
        }
        // A run started with the signal blocked would otherwise wait for
        // ever.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, kWakeSignal);
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &previousMask_);
        itimerspec when{};
        when.it_value = {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
        when.it_interval = {0, kRepeatNanoseconds};
        ::timer_settime(timer_, 0, &when, nullptr);
    }

    ~WakeTimer() {
        // Deleted first: no signal is sent after this, and one sent before
        // has already been delivered to this thread, where nothing blocks
        // it, so the handler can be put back.
        ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        ::sigaction(kWakeSignal, &previousAction_, nullptr);
    }

    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

private:
    timer_t timer_{};
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
};

}  // namespace

LockAttempt tryLockExclusive(FileHandle file, const std::string& path) {
    return setByteLock(file, kLockOffset, F_WRLCK, path);
}

LockAttempt testLockShared(FileHandle file, const std::string& path) {
    // A read lock: it cannot take the byte from a run that holds it, and a
    // run that asks while it is held sees it as busy and asks again.
    const LockAttempt attempt = setByteLock(file, kLockOffset, F_RDLCK, path);
    if (attempt == LockAttempt::Locked) setByteLock(file, kLockOffset, F_UNLCK, path);
    return attempt;
}

LockAttempt waitForLock(FileHandle file, std::int64_t offset, LockMode mode, int milliseconds,
                        const std::string& path) {
    const short type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
    // A free byte is taken at once, without a timer.
    const LockAttempt first = setByteLock(file, offset, type, path);
    if (first != LockAttempt::HeldElsewhere || milliseconds <= 0) return first;
    // The kernel queues the request behind the holder and wakes it when the
    // byte is free, so a run that has waited long is not overtaken by runs
    // that keep asking.
    const std::int64_t deadline = steadyMilliseconds() + milliseconds;
    WakeTimer timer(milliseconds, path);
    for (;;) {
        struct flock range = byteRange(offset, type);
        if (::fcntl(descriptor(file), F_OFD_SETLKW, &range) == 0) return LockAttempt::Locked;
        if (errno != EINTR) return refusal(errno, path);
        if (steadyMilliseconds() >= deadline) return LockAttempt::HeldElsewhere;
    }
}

void releaseLock(FileHandle file, std::int64_t offset, const std::string& path) {
    setByteLock(file, offset, F_UNLCK, path);
}

}  // namespace kestran::sys
