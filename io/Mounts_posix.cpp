/*
 * Reads the kernel's mount table as text and gives a file's device as major:minor, the form
 * mountinfo uses for each mount, so the two can be matched; a failure gives an empty string.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

#include "io/System.h"

// Where a shared file lives, for the set-up check.

namespace kestran::sys {

std::string mountTable() noexcept {
    try {
        std::ifstream in("/proc/self/mountinfo");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    } catch (...) {
        return {};
    }
}

std::string deviceNumber(const std::string& path) noexcept {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
}

}  // namespace kestran::sys
