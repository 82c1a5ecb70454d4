#pragma once
// kestran, or any command line, run in a real terminal (a detached tmux
// pane) and the screen read back once it has exited.

#include <chrono>
#include <optional>
#include <string>

#include "tests/screen/Screen.h"
#include "tests/screen/TmuxPane.h"
#include "tests/support/Sandbox.h"

namespace kestran::testing {

// Generous: a loaded CI machine may be slow to start tmux, and a wait that
// ends early only ends in a failure with the screen shown.
inline constexpr std::chrono::seconds kTimeout{60};

struct TerminalRun {
    std::optional<int> exitStatus;
    Screen screen;
    std::optional<testing::Cell> echo;  ///< a key typed after the exit, as the terminal echoed it
};

// The terminal echoes a key typed after the exit at the cursor, in the
// attributes the program left behind: the one way to see them without the
// program writing more.
std::optional<testing::Cell> echoOfAKey(const TmuxPane& pane, const testing::PaneState& at);

// Every run ends with status 0 and leaves the terminal's default attributes.
void expectCleanExit(const TerminalRun& run);

// The shell's command line for kestran as options say: the wrapper, the
// program and the arguments, each quoted. The rest of the options are
// settings only the runs outside a terminal make.
std::string kestranCommand(const RunOptions& options = {});

// Runs kestran as options say in the board directory in a real terminal of
// that size and reads the screen back once it has exited.
TerminalRun runInTerminal(const Sandbox& board, int columns, int rows, const RunOptions& options = {});

// The same for any command line, such as kestran behind other commands.
TerminalRun runInTerminal(const Sandbox& board, int columns, int rows, const std::string& commandLine);

}  // namespace kestran::testing
