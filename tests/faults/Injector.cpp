#include "tests/faults/Injector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace kestran::faults {

namespace {

std::vector<std::string> preloadedInjector(const char* library = KESTRAN_FAIL_CALLS_LIBRARY) {
    // An ASan build checks that its runtime comes first among the loaded
    // libraries; the injector has to come before it.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    std::string asan = std::string(asanOptions != nullptr ? asanOptions : "") + ":verify_asan_link_order=0";
    return {std::string("LD_PRELOAD=") + library, "ASAN_OPTIONS=" + asan};
}

}  // namespace

std::vector<std::string> failCall(const std::string& call, const std::string& pathEnd, int skip, int times) {
    std::vector<std::string> entries = preloadedInjector();
    entries.push_back("KESTRAN_FAIL_CALL=" + call);
    entries.push_back("KESTRAN_FAIL_PATH=" + pathEnd);
    entries.push_back("KESTRAN_FAIL_SKIP=" + std::to_string(skip));
    if (times >= 0) entries.push_back("KESTRAN_FAIL_TIMES=" + std::to_string(times));
    return entries;
}

std::vector<std::string> atMain(const std::string& action, int fd) {
    std::vector<std::string> entries = preloadedInjector();
    entries.push_back("KESTRAN_AT_MAIN=" + action);
    entries.push_back("KESTRAN_AT_MAIN_FD=" + std::to_string(fd));
    return entries;
}

std::vector<std::string> throwFromWrite(const std::string& pathEnd) {
    std::vector<std::string> entries = preloadedInjector(KESTRAN_THROW_CALL_LIBRARY);
    entries.push_back("KESTRAN_THROW_PATH=" + pathEnd);
    return entries;
}

std::vector<std::string> holdCall(const std::string& call, const std::string& pathEnd, const CallGate& gate, int skip) {
    std::vector<std::string> entries = preloadedInjector();
    entries.push_back("KESTRAN_WAIT_CALL=" + call);
    entries.push_back("KESTRAN_WAIT_PATH=" + pathEnd);
    entries.push_back("KESTRAN_WAIT_FIFO=" + gate.fifo());
    entries.push_back("KESTRAN_WAIT_SKIP=" + std::to_string(skip));
    return entries;
}

CallGate::CallGate() {
    char pattern[] = "/tmp/kestran-gate-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    fifo_ = directory_ + "/gate";
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

CallGate::~CallGate() {
    release();
    ::unlink(fifo_.c_str());
    ::rmdir(directory_.c_str());
}

void CallGate::waitUntilReached() {
    // Opening a FIFO for writing waits for its reader: the held call.
    while (writeEnd_ < 0) {
        writeEnd_ = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
        if (writeEnd_ < 0 && errno != EINTR) throw std::runtime_error("the gate's FIFO cannot be opened");
    }
}

void CallGate::release() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
}

}  // namespace kestran::faults
