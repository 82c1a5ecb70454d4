#pragma once

#include <string>

#include "check/Config.h"

namespace kestran {

/// The caller on line, from the host's drop file, each field exactly as read.
struct CallerInfo {
    std::string name;      ///< line 2
    std::string phone;     ///< line 8
    std::string location;  ///< line 9
};

/// Reads the first ten lines of the drop file named by the configuration;
/// throws FileFailure when it is missing, unreadable or shorter.
CallerInfo readCallerInfo(const Config& config);

}  // namespace kestran
