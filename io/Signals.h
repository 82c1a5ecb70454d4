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

/// While one lives, a request to end waits: it ends the run only once the object
/// is gone, so that a record being written is whole (or put back) first.
class TerminationHold {
public:
    TerminationHold() { sys::holdTermination(); }
    /// A request to end that came meanwhile takes effect here and ends the run.
    ~TerminationHold() { sys::releaseTermination(); }
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;
};

/// While one lives, Ctrl-Z at a terminal and a background job meeting the
/// terminal do not stop the process: a sysop's command stopped while it
/// waits for or holds a lock would hold up every node.
class TerminalStopsIgnored {
public:
    TerminalStopsIgnored() { sys::setTerminalStopsIgnored(true); }
    ~TerminalStopsIgnored() { sys::setTerminalStopsIgnored(false); }
    TerminalStopsIgnored(const TerminalStopsIgnored&) = delete;
    TerminalStopsIgnored& operator=(const TerminalStopsIgnored&) = delete;
};

/// When the run is ended by such a request, writes restore (at most 63
/// bytes) to the terminal first, so that it gets its colours, cursor and
/// scroll region back.
void restoreTerminalOnTermination(sys::FileHandle terminal, std::string_view restore);

}  // namespace kestran
