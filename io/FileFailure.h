#pragma once

#include <string>

namespace kestran {

/// The one kind of failure of the program's file work. It is raised where a
/// file operation fails and carried up unchanged; only the run sequence
/// catches it, and it chooses the words by phase, never from these fields,
/// which are kept for tests and debugging.
struct FileFailure {
    std::string operation;  ///< the call or rule that failed, e.g. "open"
    std::string path;       ///< the host path involved, when there is one
    int error = 0;          ///< the failed call's error code, in the platform's one
                            ///< kind: errno on POSIX, GetLastError on Windows;
                            ///< 0 for a rule no call reported (a wait that ran
                            ///< out, a name that cannot be a file's)
};

}  // namespace kestran
