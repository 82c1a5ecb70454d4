#pragma once

#include <string_view>

namespace kestran {

/// Makes Ctrl-C, Ctrl-Break (SIGQUIT), a terminal hang-up and a closed pipe
/// harmless, so that none of them stops the file work half way. A SIGTERM
/// still ends the run, with status 0 like every other run.
void ignoreInterruptions();

/// While one lives, a SIGTERM waits: it ends the run only once the object
/// is gone, so that a record being written is whole (or put back) first.
class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;
};

/// When the run is ended by SIGTERM, writes restore (at most 63 bytes) to
/// fd first, so the terminal gets its cursor and scroll region back.
void restoreTerminalOnTermination(int fd, std::string_view restore);

}  // namespace kestran
