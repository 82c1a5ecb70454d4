#include "io/System.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

// The signal that ends a blocking lock request at its bound: a real-time
// signal that only a timer of the run's own sends, never one that a host
// can have left running across exec (alarm and the interval timers send
// SIGALRM, SIGVTALRM and SIGPROF). Its handler does nothing: it is there
// only so that the request returns EINTR, which it does because the
// handler is installed without SA_RESTART.
int wakeSignal() { return SIGRTMIN + 4; }

void onWakeSignal(int) {}

// After the first signal at the bound, the timer goes on firing this often:
// a signal that came just before the request began to wait woke nothing,
// and the next one then ends the wait.
constexpr long kRepeatNanoseconds = 10'000'000;

// Where no timer can be made (no signal may be queued, as under
// RLIMIT_SIGPENDING 0), the byte is asked for this often instead.
constexpr int kPollMilliseconds = 10;

// A timer that sends the wake signal to the calling thread alone, first
// after the given time and then every kRepeatNanoseconds, with the signal
// let through to this thread meanwhile; all three are undone when it goes.
// Other threads, as a test program has, never see the signal. made() is
// false where the system cannot make a timer.
class WakeTimer {
public:
    WakeTimer(int milliseconds, const std::string& path) {
        struct sigaction action {};
        action.sa_handler = onWakeSignal;
        sigemptyset(&action.sa_mask);
        if (::sigaction(wakeSignal(), &action, &previousAction_) != 0) fail("sigaction", path, errno);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wakeSignal();
        event.sigev_notify_thread_id = static_cast<pid_t>(::gettid());
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
            ::sigaction(wakeSignal(), &previousAction_, nullptr);
            return;
        }
        made_ = true;
        // A run started with the signal blocked would otherwise wait for
        // ever.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, wakeSignal());
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &previousMask_);
        itimerspec when{};
        when.it_value = {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
        when.it_interval = {0, kRepeatNanoseconds};
        ::timer_settime(timer_, 0, &when, nullptr);
    }

    ~WakeTimer() {
        if (!made_) return;
        // Deleted first: no signal is sent after this, and one sent before
        // has already been delivered to this thread, where nothing blocks
        // it, so the handler can be put back.
        ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        ::sigaction(wakeSignal(), &previousAction_, nullptr);
    }

    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    bool made() const { return made_; }

private:
    timer_t timer_{};
    bool made_ = false;
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
};

// Asks for the byte again and again until the deadline, for want of a
// timer: fair to nobody, but bounded.
LockAttempt pollForLock(FileHandle file, std::int64_t offset, short type, std::int64_t deadline,
                        const std::string& path) {
    for (;;) {
        const LockAttempt attempt = setByteLock(file, offset, type, path);
        const std::int64_t left = deadline - steadyMilliseconds();
        if (attempt != LockAttempt::HeldElsewhere || left <= 0) return attempt;
        sleepMilliseconds(static_cast<int>(std::min<std::int64_t>(left, kPollMilliseconds)));
    }
}

}  // namespace

LockAttempt tryLockExclusive(FileHandle file, const std::string& path) {
    return setByteLock(file, kLockOffset, F_WRLCK, path);
}

LockHolder lockHolder(FileHandle file, std::int64_t offset, const std::string& path) {
    // Asked as for a write lock, which every holder conflicts with; the
    // system answers with a holder's kind and takes nothing.
    struct flock range = byteRange(offset, F_WRLCK);
    if (::fcntl(descriptor(file), F_OFD_GETLK, &range) != 0) {
        const int error = errno;
        if (refusal(error, path) == LockAttempt::Unsupported) return LockHolder::Unsupported;
        fail("lock", path, error);
    }
    if (range.l_type == F_UNLCK) return LockHolder::Nobody;
    return range.l_type == F_RDLCK ? LockHolder::Shared : LockHolder::Exclusive;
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
    if (!timer.made()) return pollForLock(file, offset, type, deadline, path);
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
