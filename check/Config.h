#pragma once

#include <string>

namespace kestran {

/// The configuration file, always in the current directory.
inline constexpr const char* kConfigurationName = "KESTRAN.CFG";

/// The four file names of "KESTRAN.CFG", each exactly as read.
struct Config {
    std::string dropFilePath;     ///< line 1: the host's caller drop file
    std::string nameListPath;     ///< line 2: the name list of offenders
    std::string callersLogPath;   ///< line 3: the callers log
    std::string sysopScreenPath;  ///< line 4: the sysop logon screen file
};

/// Reads the first four lines of "KESTRAN.CFG" in the current directory;
/// throws FileFailure when it is missing, unreadable or shorter.
Config loadConfig();

}  // namespace kestran
