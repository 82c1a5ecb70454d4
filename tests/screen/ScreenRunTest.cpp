/*
 * Runs kestran in a tmux pane and compares the whole screen it leaves with the lines expected of
 * that run. Most tests follow one path: write a board's files to a sandbox, run the command in a
 * terminal of a given size, check the exit, then check the screen. The termination test drives the
 * pane itself instead, because it has to look at the screen and send a signal while the program is
 * still running.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/screen/Screen.h"
#include "tests/screen/ScreenBoard.h"
#include "tests/screen/TerminalRun.h"
#include "tests/screen/TmuxPane.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::echoOfAKey;
using testing::expectCleanExit;
using testing::joined;
using testing::kestranCommand;
using testing::kTimeout;
using testing::runInTerminal;
using testing::Sandbox;
using testing::Screen;
using testing::ShownLine;
using testing::TerminalRun;
using testing::TmuxPane;
using testing::screen::boardFiles;
using testing::screen::configuration;
using testing::screen::kDuplicateRun;
using testing::screen::kKnownNumber;
using testing::screen::setUpDuplicate;
using testing::screen::withOwnRecord;
using namespace testing::shown;

TEST(ScreenRun, EveryKindOfRunShowsItsLinesInPlaceInTheirColours) {
    // The files alone choose the run: 555-0199 is not on the phone list, while 555-0100 is there
    // under another name. The missing directories stop a duplicate's run at successive steps, so
    // each of these cases shows the lines up to its failure and then the credits.
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<ShownLine> lines;
    } cases[] = {
        {"no configuration", {}, joined({kConfigurationFailure, kCredits})},
        {"no drop file", {{"KESTRAN.CFG", configuration()}}, joined({kHeader, kDropFileFailure, kCredits})},
        {"a new number", boardFiles(configuration(), "555-0199"),
         joined({kHeader, kNewNumber, kSuccessTail, kCredits})},
        {"a returning member", withOwnRecord(boardFiles(configuration(), kKnownNumber)),
         joined({kHeader, kKnownCaller, kSuccessTail, kCredits})},
        {"a duplicate", boardFiles(configuration(), kKnownNumber), kDuplicateRun},
        {"a caller without a number", boardFiles(configuration(), " - "), joined({kHeader, kNoNumber, kCredits})},
        {"the name list in a missing directory", boardFiles(configuration("MISSING\\JOKER.DAT"), kKnownNumber),
         joined({kHeader, kDuplicate, kBoxStart, kNameListFailure, kCredits})},
        {"the callers log in a missing directory",
         boardFiles(configuration("JOKER.DAT", "MISSING\\CALLERS.LOG"), kKnownNumber),
         joined({kHeader, kDuplicate, kBoxStart, kAddingReport, kCallersLogFailure, kCredits})},
        {"the sysop screen in a missing directory",
         boardFiles(configuration("JOKER.DAT", "CALLERS.LOG", "MISSING\\SYSOP.ANS"), kKnownNumber),
         joined({kHeader, kDuplicate, kBoxStart, kAddingReport, kCreatingNotice, kSysopScreenFailure, kCredits})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each case keeps the files of one run out of the next.
        Sandbox sandbox;
        for (const auto& [name, bytes] : c.files) sandbox.write(name, bytes);
        TerminalRun run = runInTerminal(sandbox, 80, 25);
        expectCleanExit(run);
        EXPECT_TRUE(showsExactly(run.screen, c.lines));
    }
}

TEST(ScreenRun, OutputTallerThanTheTextAreaScrollsAboveTheLastLine) {
    // Twenty lines in a text area of eleven: the top ones scroll away, and
    // the last line of the terminal stays blank.
    Sandbox board;
    setUpDuplicate(board);
    // The cursor ends on the row after the last line, so ten of the twenty lines remain, in rows 0
    // to 9, with the cursor on row 10 and row 11 outside the text area.
    TerminalRun run = runInTerminal(board, 80, 12);
    expectCleanExit(run);
    EXPECT_TRUE(showsExactly(run.screen, kDuplicateRun));
}

TEST(ScreenRun, TerminalsOfOtherWidthsShowTheSameLines) {
    // The expected lines are the same for each size, as showsExactly works out the wrapping: the
    // 77-character rule takes one row at 77 columns and two at 40, with 40 and then 37 characters.
    struct Case {
        const char* name;
        int columns;
        int rows;
    } cases[] = {
        {"wider and taller than a DOS screen", 132, 43},
        {"the 77-character rule fills a row exactly, with no empty row after it", 77, 25},
        {"long lines continue on the next row and the text area scrolls", 40, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpDuplicate(board);
        TerminalRun run = runInTerminal(board, c.columns, c.rows);
        expectCleanExit(run);
        EXPECT_TRUE(showsExactly(run.screen, kDuplicateRun));
    }
}

TEST(ScreenRun, ATerminalLeftInDisorderIsTakenOverWhole) {
    // What an earlier door may leave: text, a cursor in mid-screen, another
    // background, a small scroll region and a hidden cursor.
    Sandbox board;
    setUpDuplicate(board);
    // Line wrap switched off too: on a narrow terminal the long lines must
    // still continue on the next row rather than be cut.
    std::string disorder =
        "printf 'OLD TEXT\\033[12;70HMIDDLE\\033[25;70HBOTTOM\\033[44m\\033[3;8r\\033[?25l\\033[?7l'; ";
    for (int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        // The escapes reach the shell with their backslashes, and its printf turns them into
        // control codes in the same terminal just before kestran starts.
        TerminalRun run = runInTerminal(board, columns, 25, disorder + kestranCommand());
        expectCleanExit(run);
        EXPECT_TRUE(showsExactly(run.screen, kDuplicateRun));
        // Puts the input files back for the next width: with a record of the caller's own on the
        // phone list, the run would show a returning member's lines instead.
        setUpDuplicate(board);
    }
}

TEST(ScreenRedirected, TheScreenIsOnlyClearedAndTheFileHoldsPlainDosLines) {
    Sandbox board;
    setUpDuplicate(board);
    // The redirection takes standard output only, so what still reaches the pane comes by another
    // route.
    TerminalRun run = runInTerminal(board, 80, 25, kestranCommand() + " > out");
    expectCleanExit(run);
    EXPECT_TRUE(showsExactly(run.screen, {})) << "a blank screen, the cursor back at the top left";
    EXPECT_EQ(board.read("out"), testing::plainLines(kDuplicateRun));
}

TEST(ScreenTermination, SigtermDuringTheRunGivesTheTerminalBack) {
    // Holding the phone list's lock stops the run inside its scan, with the
    // header on the screen: the moment to see the run's own terminal state.
    Sandbox board;
    setUpDuplicate(board);
    testing::HeldLock lock(board.at("KESTRAN.DAT"));

    TmuxPane pane(80, 25);
    ASSERT_TRUE(pane.start(board.path(), kestranCommand())) << pane.error();
    Screen running = testing::readScreen(pane);
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    // The C in the first column of the third row tells that the header has arrived; the row count
    // is tested first, so that a short capture is not indexed past its end.
    while (running.rows.size() < 3 || running.rows[2][0].character != 'C') {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no header\n" << testing::dump(running);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        running = testing::readScreen(pane);
    }
    std::optional<pid_t> pid = pane.commandPid(kTimeout);
    ASSERT_TRUE(pid);
    // A wait of zero only polls, and an empty result means that the command has not exited.
    EXPECT_FALSE(pane.waitForExit(std::chrono::milliseconds(0))) << "the lock must hold the run";
    EXPECT_FALSE(running.pane.cursorVisible) << testing::dump(running);
    EXPECT_EQ(running.pane.scrollTop, 0);
    // Rows count from 0, so the last of 25 is row 24 and the text area ends at 23.
    EXPECT_EQ(running.pane.scrollBottom, 23) << "the text area is every row but the last";

    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    TerminalRun ended;
    // The lock is released only after this wait, so the run cannot get past its scan and end in
    // the ordinary way; the signal has to end it.
    ended.exitStatus = pane.waitForExit(kTimeout);
    lock.release();
    ended.screen = testing::readScreen(pane);
    // The key comes after the screen is read, since its echo would otherwise count as an extra
    // character there.
    ended.echo = echoOfAKey(pane, ended.screen.pane);
    expectCleanExit(ended);
    // The header alone is expected: a run ended by the signal adds no further lines, not even the
    // credits.
    EXPECT_TRUE(showsExactly(ended.screen, kHeader));
}

}  // namespace
}  // namespace kestran
