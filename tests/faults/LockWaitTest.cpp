#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "io/FileFailure.h"
#include "io/System.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

// The wait for a lock, in a process of its own as a run has it, with the
// signals, mask and limits a host may start a run with. A wait that does
// not end is seen from outside and ended there.

namespace kestran::faults {
namespace {

using namespace testing;

constexpr int kStillWaiting = -2;

// Runs body in a child process; its result, or kStillWaiting when it has
// not ended within that many seconds (it is killed then).
int inChild(const std::function<int()>& body, int seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The test's own locks stay the test's: a child holding their open
        // files would keep them held after the test lets go.
        ::close_range(3, ~0U, 0);
        int result = 99;
        try {
            result = body();
        } catch (const FileFailure&) {
            result = 98;
        }
        ::_exit(result);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return kStillWaiting;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A list another node holds for good, as the test holds it.
struct HeldList {
    Sandbox board;
    std::string path = board.at("KESTRAN.DAT");
    std::unique_ptr<HeldLock> lock;
    HeldList() {
        board.write("KESTRAN.DAT", "");
        lock = std::make_unique<HeldLock>(path);
    }
    // The child's wait for it: 0 when it came out as expected.
    int waitFor(int milliseconds, sys::LockAttempt expected) const {
        const sys::FileHandle file = sys::openFile(path, sys::Access::ReadWriteCreate);
        return sys::waitForLock(file, sys::kLockOffset, sys::LockMode::Exclusive, milliseconds, path) == expected ? 0
                                                                                                                  : 1;
    }
};

// A step that finds its run's bound used up only tries once.
TEST(LockWait, NoTimeLeftOnlyTries) {
    HeldList list;
    EXPECT_EQ(inChild([&] { return list.waitFor(0, sys::LockAttempt::HeldElsewhere); }, 5), 0);
}

// A host may start a run with every signal blocked: the wait still ends
// at its bound, and the mask is the host's again after it.
TEST(LockWait, AWaitStartedWithEverySignalBlockedEndsAtItsBound) {
    HeldList list;
    EXPECT_EQ(inChild(
                  [&] {
                      sigset_t all;
                      sigfillset(&all);
                      ::sigprocmask(SIG_SETMASK, &all, nullptr);
                      ::sigprocmask(SIG_SETMASK, nullptr, &all);  // as the system keeps it
                      if (list.waitFor(100, sys::LockAttempt::HeldElsewhere) != 0) return 1;
                      sigset_t after;
                      ::sigprocmask(SIG_SETMASK, nullptr, &after);
                      for (int number = 1; number < NSIG; ++number)
                          if (sigismember(&all, number) != sigismember(&after, number)) return 2;
                      return 0;
                  },
                  10),
              0);
}

void onTestSignal(int) {}

// Whatever handlers and mask a host gave the run, a wait that ran out or
// got its byte leaves them as it found them.
TEST(LockWait, TheHandlersAndTheMaskAreGivenBack) {
    HeldList list;
    Sandbox other;
    other.write("FREE.DAT", "");
    const std::string free = other.at("FREE.DAT");
    EXPECT_EQ(inChild(
                  [&] {
                      struct sigaction handler {};
                      handler.sa_handler = onTestSignal;
                      sigemptyset(&handler.sa_mask);
                      handler.sa_flags = SA_RESTART;
                      for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) ::sigaction(number, &handler, nullptr);
                      for (int number : {SIGALRM, SIGUSR1}) ::sigaction(number, &handler, nullptr);
                      sigset_t blocked;
                      sigemptyset(&blocked);
                      for (int number = SIGRTMIN; number <= SIGRTMAX; number += 2) sigaddset(&blocked, number);
                      sigaddset(&blocked, SIGALRM);
                      ::sigprocmask(SIG_SETMASK, &blocked, nullptr);

                      struct sigaction before[NSIG] {};
                      for (int number = 1; number < NSIG; ++number) ::sigaction(number, nullptr, &before[number]);

                      if (list.waitFor(50, sys::LockAttempt::HeldElsewhere) != 0) return 1;
                      const sys::FileHandle file = sys::openFile(free, sys::Access::ReadWriteCreate);
                      if (sys::waitForLock(file, sys::kLockOffset, sys::LockMode::Exclusive, 50, free) !=
                          sys::LockAttempt::Locked)
                          return 2;
                      for (int number = 1; number < NSIG; ++number) {
                          struct sigaction now {};
                          ::sigaction(number, nullptr, &now);
                          if (now.sa_handler != before[number].sa_handler || now.sa_flags != before[number].sa_flags)
                              return 3;
                      }
                      sigset_t after;
                      ::sigprocmask(SIG_SETMASK, nullptr, &after);
                      for (int number = 1; number < NSIG; ++number)
                          if (sigismember(&blocked, number) != sigismember(&after, number)) return 4;
                      return 0;
                  },
                  10),
              0);
}

// A wait of a millisecond, again and again: each ends at its bound, the
// signal at the bound now and then coming before the blocking call has
// begun (rarely enough that this cannot make it happen at will).
TEST(LockWait, ManyShortWaitsAllEnd) {
    HeldList list;
    EXPECT_EQ(inChild(
                  [&] {
                      for (int attempt = 0; attempt < 1000; ++attempt)
                          if (list.waitFor(1, sys::LockAttempt::HeldElsewhere) != 0) return 1;
                      return 0;
                  },
                  60),
              0);
}

// With no signal to be queued (RLIMIT_SIGPENDING 0) no timer can be made:
// the wait asks again and again instead, and gets the byte once it is free.
TEST(LockWait, WithoutRoomForASignalTheWaitStillWaits) {
    HeldList list;
    std::thread releaser([&list] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        list.lock.reset();
    });
    const int result = inChild(
        [&] {
            const struct rlimit none { 0, 0 };
            if (::setrlimit(RLIMIT_SIGPENDING, &none) != 0) return 3;
            return list.waitFor(5000, sys::LockAttempt::Locked);
        },
        10);
    releaser.join();
    EXPECT_EQ(result, 0);

    HeldList held;
    EXPECT_EQ(inChild(
                  [&] {
                      const struct rlimit none { 0, 0 };
                      ::setrlimit(RLIMIT_SIGPENDING, &none);
                      return held.waitFor(200, sys::LockAttempt::HeldElsewhere);
                  },
                  10),
              0)
        << "and gives up at its bound";
}

}  // namespace
}  // namespace kestran::faults
