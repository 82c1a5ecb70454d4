#pragma once

#include <string_view>

namespace kestran {

/// Makes Ctrl-C, Ctrl-Break (SIGQUIT), a terminal hang-up and a closed pipe
/// harmless, so that none of them stops the file work half way; SIGTERM
/// ends the run at once with status 0.
void ignoreInterruptions();

/// When the run is ended by SIGTERM, writes restore (at most 63 bytes) to
/// fd so the terminal gets its cursor and scroll region back, then exits
/// with status 0 like every other run. A negative fd writes nothing.
void restoreTerminalOnTermination(int fd, std::string_view restore);

}  // namespace kestran
