// A second injector preloaded (LD_PRELOAD) into kestran by the fault tests:
// the first write to the file whose path ends with KESTRAN_THROW_PATH throws
// an exception that is not a file failure, as a fault in the program itself
// would, so that a test sees what the run makes of it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

bool throwsFor(int fd) {
    static bool thrown = false;
    const char* wanted = std::getenv("KESTRAN_THROW_PATH");
    if (thrown || wanted == nullptr) return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0) return false;
    thrown = std::string_view(path, static_cast<std::size_t>(length)).ends_with(wanted);
    return thrown;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    if (throwsFor(fd)) throw std::logic_error("a fault planted in the middle of a step");
    void* found = ::dlsym(RTLD_NEXT, "write");
    ssize_t (*next)(int, const void*, size_t);
    std::memcpy(&next, &found, sizeof next);
    return next(fd, buffer, size);
}
