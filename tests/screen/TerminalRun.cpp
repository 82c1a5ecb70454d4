/*
 * Runs a command line in a fresh tmux pane, reads the screen back once it has exited, then types
 * one key to see which attributes it left behind. The screen is read before the key is typed, so
 * the X is not part of the returned screen, and the cursor position read with it tells where the
 * echo must appear. A run that cannot start or does not exit is recorded as a test failure and
 * still returned, with its optionals empty.
 */
#include "tests/screen/TerminalRun.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestran::testing {

std::optional<testing::Cell> echoOfAKey(const TmuxPane& pane, const testing::PaneState& at) {
    pane.type("X");
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Screen screen = testing::readScreen(pane);
        // Rows and columns count from 0, so a cursor on row 23 needs at least 24 rows read back.
        if (static_cast<int>(screen.rows.size()) > at.cursorRow &&
            static_cast<int>(screen.rows[0].size()) > at.cursorColumn) {
            const testing::Cell& cell = screen.rows[static_cast<std::size_t>(at.cursorRow)]
                                                   [static_cast<std::size_t>(at.cursorColumn)];
            if (cell.character == 'X') return cell;
        }
        // The echo reaches the screen some time after the key is sent, so the screen is read again
        // until it shows.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void expectCleanExit(const TerminalRun& run) {
    // An empty status never equals 0, so a run that timed out fails here too.
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(run.echo) << "a key typed after the exit was not echoed at the cursor\n" << testing::dump(run.screen);
    EXPECT_TRUE(run.echo->foreground == testing::kDefaultColour && run.echo->background == testing::kDefaultColour &&
                !run.echo->otherAttributes)
        << "the terminal is not left in its default attributes: a key typed after the exit is echoed in colour "
        << run.echo->foreground << " on " << run.echo->background;
}

std::string kestranCommand(const RunOptions& options) {
    std::string line;
    for (const std::string& word : options.wrapper) line += testing::shellQuoted(word) + " ";
    line += testing::shellQuoted(options.program.empty() ? KESTRAN_BINARY : options.program);
    for (const std::string& word : options.arguments) line += " " + testing::shellQuoted(word);
    return line;
}

TerminalRun runInTerminal(const Sandbox& board, int columns, int rows, const RunOptions& options) {
    return runInTerminal(board, columns, rows, kestranCommand(options));
}

TerminalRun runInTerminal(const Sandbox& board, int columns, int rows, const std::string& commandLine) {
    TmuxPane pane(columns, rows);
    TerminalRun run;
    if (!pane.start(board.path(), commandLine)) {
        ADD_FAILURE() << pane.error();
        return run;
    }
    run.exitStatus = pane.waitForExit(kTimeout);
    run.screen = testing::readScreen(pane);
    if (!run.exitStatus) ADD_FAILURE() << "kestran did not exit\n" << testing::dump(run.screen);
    else run.echo = echoOfAKey(pane, run.screen.pane);
    if (run.screen.pane.width != columns || run.screen.pane.height != rows)
        ADD_FAILURE() << "the pane is " << run.screen.pane.width << "x" << run.screen.pane.height << ", not "
                      << columns << "x" << rows << "\n" << pane.error();
    return run;
}

}  // namespace kestran::testing
