#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace kestran::testing {

/// What tmux reports about a pane's terminal state.
struct PaneState {
    int width = 0;
    int height = 0;
    bool cursorVisible = false;
    int cursorColumn = 0;  ///< counted from 0
    int cursorRow = 0;     ///< counted from 0
    int scrollTop = 0;     ///< first row of the scroll region, from 0
    int scrollBottom = 0;  ///< last row of the scroll region, from 0
};

/// A real terminal of a fixed size: one pane of a detached tmux server of its
/// own (a private socket in a fresh directory, no configuration file read),
/// killed when the object goes. The program runs under /bin/sh in the pane;
/// when it has exited the shell puts its status in the pane's title and
/// sleeps on, so the pane keeps exactly what the program left. (tmux's remain-on-exit would
/// keep a dead pane too, but it then writes its own "Pane is dead" line,
/// which scrolls the screen, resets the scroll region and moves the cursor.)
/// No tmux client ever attaches to a terminal: the terminal of whoever runs
/// the tests is never touched.
class TmuxPane {
public:
    TmuxPane(int columns, int rows);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    /// Starts shellCommand (a /bin/sh command line) in the pane, in directory.
    /// Returns false, with the reason in error(), when tmux would not start.
    bool start(const std::string& directory, const std::string& shellCommand);

    /// Waits until the command has exited and tmux has taken in all that it
    /// wrote, and returns its status, or nothing when it is still running
    /// after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) const;

    /// The process id of the command, once the shell has started it.
    std::optional<pid_t> commandPid(std::chrono::milliseconds timeout) const;

    /// The visible screen as `capture-pane -e -p -N` gives it: one line of
    /// text per row with SGR sequences where the attributes change.
    std::string capture() const;

    /// Types the text on the pane's keyboard, as a person would.
    void type(const std::string& text) const;

    /// Cursor, scroll region and size, from tmux's own formats.
    PaneState state() const;

    /// What went wrong in the last tmux command, for failure messages.
    const std::string& error() const { return error_; }

private:
    std::string tmux(std::initializer_list<std::string> arguments) const;

    std::string directory_;  // socket, pid and status files
    std::string socket_;
    int columns_;
    int rows_;
    bool started_ = false;
    mutable std::string error_;
};

/// The text in single quotes for /bin/sh.
std::string shellQuoted(const std::string& text);

}  // namespace kestran::testing
