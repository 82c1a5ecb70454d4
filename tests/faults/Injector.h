#pragma once

#include <string>
#include <vector>

// The environment entries that preload a fault injector into a run and
// steer it, and the gate where it holds a run's call for the test.

namespace kestran::faults {

/// Where the fault injector holds a run's call until the test lets it go.
class CallGate {
public:
    CallGate();
    ~CallGate();
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    /// Returns once the run has reached the held call.
    void waitUntilReached();
    /// Lets the held call go on.
    void release();

    const std::string& fifo() const { return fifo_; }

private:
    std::string directory_;
    std::string fifo_;
    int writeEnd_ = -1;
};

/// The environment entries that preload the fault injector and make the
/// call fail for the file whose path ends with pathEnd, after skip
/// matching calls have gone through; times limits the failures (-1: all).
std::vector<std::string> failCall(const std::string& call, const std::string& pathEnd, int skip = 0,
                                  int times = -1);

/// The environment entries that preload the fault injector and, at the first
/// instant of main, raise SIGTERM ("term") or write a byte to fd and close
/// it ("tell").
std::vector<std::string> atMain(const std::string& action, int fd = -1);

/// The environment entries that preload the injector that makes the first
/// write to the file whose path ends with pathEnd throw an exception that is
/// not a file failure.
std::vector<std::string> throwFromWrite(const std::string& pathEnd);

/// The environment entries that preload the fault injector and hold the
/// first call of that kind ("read" or "write") on the file whose path ends
/// with pathEnd at the gate, or the one after skip such calls; they go with
/// failCall's entries too.
std::vector<std::string> holdCall(const std::string& call, const std::string& pathEnd, const CallGate& gate,
                                  int skip = 0);

}  // namespace kestran::faults
