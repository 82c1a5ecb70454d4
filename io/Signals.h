#pragma once

#include <string_view>

#include "io/System.h"

namespace kestran {

/// Makes Ctrl-C, Ctrl-Break, a terminal hang-up, a closed pipe, a stop from
/// the terminal and a file-size limit harmless, so that none of them stops
/// the file work half way or holds a lock for ever. A request to end the
/// process (SIGTERM, or a closed console window on Windows) still ends the
/// run, with status 0 like every other run.
void ignoreInterruptions() noexcept;

/// For the sysop's commands at a shell (the set-up check, the usage, the
/// version): a request to end (SIGTERM) ends the process as it would have
/// without Kestran, so that whatever started it sees it was ended, and a
/// killed set-up check is never taken for a good one. A host's run catches
/// it from its very start.
void endByTerminationAsInherited() noexcept;

/// While one lives, a request to end waits: it ends the run only once the object
/// is gone, so that a record being written is whole (or put back) first.
class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;
};

/// When the run is ended by such a request, writes restore (at most 63
/// bytes) to the terminal first, so that it gets its colours, cursor and
/// scroll region back.
void restoreTerminalOnTermination(sys::FileHandle terminal, std::string_view restore);

}  // namespace kestran
