#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>

#include "check/NoticeForm.h"
#include "tests/screen/Screen.h"
#include "tests/screen/TmuxPane.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::dosLines;
using testing::joined;
using testing::Sandbox;
using testing::Screen;
using testing::ShownLine;
using testing::TmuxPane;
using namespace testing::shown;

// Generous: a loaded CI machine may be slow to start tmux, and a wait that
// ends early only ends in a failure with the screen shown.
constexpr std::chrono::seconds kTimeout{60};

const std::vector<ShownLine> kDuplicateRun =
    joined({kHeader, kDuplicate, kBoxStart, kAddingReport, kCreatingNotice, kBoxBottom, kSuccessTail, kCredits});

const char* const kKnownNumber = "555-0100";
const std::string kPhoneList = "555-0100 MARY SMITH Calling From ANYTOWN\r\n";

std::string configuration(const std::string& nameList = "JOKER.DAT", const std::string& callersLog = "CALLERS.LOG",
                          const std::string& sysopScreen = "SYSOP.ANS") {
    return dosLines({"TRIBBS.SYS", nameList, callersLog, sysopScreen});
}

std::string dropFile(const std::string& phone) {
    return dosLines({"1", "JOHN SMITH", "3", "4", "5", "6", "7", phone, "ANYTOWN", "10"});
}

// The files of a board whose phone list holds one caller.
std::map<std::string, std::string> boardFiles(const std::string& config, const std::string& phone) {
    return {{"KESTRAN.CFG", config}, {"TRIBBS.SYS", dropFile(phone)}, {"KESTRAN.DAT", kPhoneList}};
}

// The board with the caller's own record behind the other account's.
std::map<std::string, std::string> withOwnRecord(std::map<std::string, std::string> files) {
    files["KESTRAN.DAT"] += "555-0100 JOHN SMITH Calling From ANYTOWN\r\n";
    return files;
}

// A board whose caller's number another account holds on the phone list.
void setUpDuplicate(const Sandbox& sandbox) {
    for (const auto& [name, bytes] : boardFiles(configuration(), kKnownNumber)) sandbox.write(name, bytes);
}

struct TerminalRun {
    std::optional<int> exitStatus;
    Screen screen;
    std::optional<testing::Cell> echo;  ///< a key typed after the exit, as the terminal echoed it
};

// The terminal echoes a key typed after the exit at the cursor, in the
// attributes the program left behind: the one way to see them without the
// program writing more.
std::optional<testing::Cell> echoOfAKey(const TmuxPane& pane, const testing::PaneState& at) {
    pane.type("X");
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Screen screen = testing::readScreen(pane);
        if (static_cast<int>(screen.rows.size()) > at.cursorRow &&
            static_cast<int>(screen.rows[0].size()) > at.cursorColumn) {
            const testing::Cell& cell = screen.rows[static_cast<std::size_t>(at.cursorRow)]
                                                   [static_cast<std::size_t>(at.cursorColumn)];
            if (cell.character == 'X') return cell;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Every run ends with status 0 and leaves the terminal's default attributes.
void expectCleanExit(const TerminalRun& run) {
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(run.echo) << "a key typed after the exit was not echoed at the cursor\n" << testing::dump(run.screen);
    EXPECT_TRUE(run.echo->foreground == testing::kDefaultColour && run.echo->background == testing::kDefaultColour &&
                !run.echo->otherAttributes)
        << "the terminal is not left in its default attributes: a key typed after the exit is echoed in colour "
        << run.echo->foreground << " on " << run.echo->background;
}

std::string kestranCommand() { return testing::shellQuoted(KESTRAN_BINARY); }

// Runs the command line (kestran, as a sysop would type it) in the board
// directory in a real terminal of that size and reads the screen back once
// it has exited.
TerminalRun runInTerminal(const Sandbox& board, int columns, int rows,
                          const std::string& commandLine = kestranCommand()) {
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

TEST(ScreenRun, EveryKindOfRunShowsItsLinesInPlaceInTheirColours) {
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
    TerminalRun run = runInTerminal(board, 80, 12);
    expectCleanExit(run);
    EXPECT_TRUE(showsExactly(run.screen, kDuplicateRun));
}

TEST(ScreenRun, TerminalsOfOtherWidthsShowTheSameLines) {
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
        TerminalRun run = runInTerminal(board, columns, 25, disorder + kestranCommand());
        expectCleanExit(run);
        EXPECT_TRUE(showsExactly(run.screen, kDuplicateRun));
        setUpDuplicate(board);
    }
}

TEST(ScreenRedirected, TheScreenIsOnlyClearedAndTheFileHoldsPlainDosLines) {
    Sandbox board;
    setUpDuplicate(board);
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
    while (running.rows.size() < 3 || running.rows[2][0].character != 'C') {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no header\n" << testing::dump(running);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        running = testing::readScreen(pane);
    }
    std::optional<pid_t> pid = pane.commandPid(kTimeout);
    ASSERT_TRUE(pid);
    EXPECT_FALSE(pane.waitForExit(std::chrono::milliseconds(0))) << "the lock must hold the run";
    EXPECT_FALSE(running.pane.cursorVisible) << testing::dump(running);
    EXPECT_EQ(running.pane.scrollTop, 0);
    EXPECT_EQ(running.pane.scrollBottom, 23) << "the text area is every row but the last";

    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    TerminalRun ended;
    ended.exitStatus = pane.waitForExit(kTimeout);
    lock.release();
    ended.screen = testing::readScreen(pane);
    ended.echo = echoOfAKey(pane, ended.screen.pane);
    expectCleanExit(ended);
    EXPECT_TRUE(showsExactly(ended.screen, kHeader));
}

// The PC colour a cell shows on an ANSI terminal, where the bright half of
// the foreground is bold and that of the background blink.
int pcForeground(const testing::Cell& cell) { return cell.foreground + (cell.bold ? 8 : 0); }
int pcBackground(const testing::Cell& cell) { return cell.background + (cell.blink ? 8 : 0); }

TEST(ScreenNotice, TheAnsiNoticeShowsInItsColoursWhenTypedOut) {
    Sandbox board;
    setUpDuplicate(board);
    ASSERT_EQ(testing::runKestran(board.path()).output, testing::screenOf(testing::Ending::Duplicate));

    // What the terminal held before is cleared by the notice itself.
    TerminalRun run = runInTerminal(board, 80, 25, "printf 'OLD TEXT\\n'; cat SYSOP.ANS");
    expectCleanExit(run);  // the notice's last line gives the terminal its own colours back
    ASSERT_EQ(run.screen.rows.size(), 25u);

    // Its text is the plain form's, line for line, with no code left.
    const std::vector<std::string> text =
        testing::noticeLines(NoticeForm::Plain, "JOHN SMITH", kKnownNumber,
                             "555-0100 MARY SMITH Calling From ANYTOWN", "MM-DD-YYYY", "HH:MM:SS");
    for (std::size_t row = 0; row < 25; ++row) {
        const std::string shown = testing::masked(testing::rowText(run.screen.rows[row]));
        EXPECT_EQ(shown, row < text.size() ? text[row] : "") << "row " << row << "\n" << testing::dump(run.screen);
    }
    EXPECT_EQ(run.screen.pane.cursorRow, 17);
    EXPECT_EQ(run.screen.pane.cursorColumn, 0);

    // Each piece in the colours its code names, on black unless the code
    // gives a bright background.
    struct Piece {
        std::size_t row;
        std::size_t column;
        std::string text;
        int foreground;
        int background;
    };
    std::vector<Piece> pieces = {
        {2, 31, "ATTENTION SYSOP!", 4, 8},
        {7, 0, "Found JOHN SMITH Trying To Gain A Second Account On", 15, 0},
        {8, 0, "Using The Phone Number 555-0100 And Added This Account To JOKER.DAT!!", 15, 0},
        {9, 0, "Listed Before As: 555-0100 MARY SMITH Calling From ANYTOWN", 15, 0},
        {10, 0, "Time Was", 15, 0},
        {15, 28, "Press Enter To Continue", 8, 0},
    };
    for (std::size_t bannerRow : {5u, 12u}) {
        pieces.push_back({bannerRow, 5, "----------", 11, 0});
        pieces.push_back({bannerRow, 15, "==========", 13, 0});
        pieces.push_back({bannerRow, 25, "*", 8, 0});
        pieces.push_back({bannerRow, 26, " Kestran V1.1 Kestran Team ", 1, 0});
        pieces.push_back({bannerRow, 53, "*", 8, 0});
        pieces.push_back({bannerRow, 54, "==========", 13, 0});
        pieces.push_back({bannerRow, 64, "----------", 11, 0});
    }
    for (const Piece& piece : pieces) {
        SCOPED_TRACE("row " + std::to_string(piece.row) + ": " + piece.text);
        for (std::size_t i = 0; i < piece.text.size(); ++i) {
            const testing::Cell& cell = run.screen.rows[piece.row][piece.column + i];
            ASSERT_EQ(cell.character, piece.text[i]) << testing::dump(run.screen);
            EXPECT_EQ(pcForeground(cell), piece.foreground) << "column " << piece.column + i;
            EXPECT_EQ(pcBackground(cell), piece.background) << "column " << piece.column + i;
        }
    }
}

// The set-up check on a terminal: the lines before it stay (no clearing),
// each finding's kind is in colour, and the terminal is left as it was.
TEST(ScreenSetupCheck, TheCheckClearsNothingAndColoursOnlyTheKindOfFinding) {
    Sandbox board;
    TerminalRun run = runInTerminal(board, 80, 25, "echo BEFORE THE CHECK; " + kestranCommand() + " --check");
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_GE(run.screen.rows.size(), 4u) << testing::dump(run.screen);
    EXPECT_EQ(testing::rowText(run.screen.rows.at(0)), "BEFORE THE CHECK") << testing::dump(run.screen);
    EXPECT_EQ(testing::rowText(run.screen.rows.at(1)).rfind("PROBLEM KESTRAN.CFG: not found in this directory", 0), 0u)
        << testing::dump(run.screen);
    for (std::size_t column = 0; column < 7; ++column)
        EXPECT_EQ(run.screen.rows[1][column].foreground, kLightRed) << "column " << column;
    EXPECT_EQ(run.screen.rows[1][8].foreground, testing::kDefaultColour) << "the finding itself is plain";
    EXPECT_EQ(testing::rowText(run.screen.rows.at(3)), "1 problem found") << testing::dump(run.screen);
    ASSERT_TRUE(run.echo);
    EXPECT_EQ(run.echo->foreground, testing::kDefaultColour);
}

TEST(ScreenDump, AFailingCheckShowsTheScreenWithItsColours) {
    Sandbox board;
    setUpDuplicate(board);
    TerminalRun run = runInTerminal(board, 80, 25);
    ::testing::AssertionResult wrong = showsExactly(run.screen, joined({kConfigurationFailure, kCredits}));
    ASSERT_FALSE(wrong);
    std::string message = wrong.message();
    EXPECT_NE(message.find("row 0: expected \"KESTRAN.CFG NOT FOUND"), std::string::npos) << message;
    EXPECT_NE(message.find("  4 |DUPLICATE PHONE NUMBER!! SECOND ACCOUNT WILL BE TERMINATED!!"), std::string::npos)
        << message;
    EXPECT_NE(message.find("    |444444444 44444 44444444 444444 4444444 4444 44 444444444444 "), std::string::npos)
        << message;
    EXPECT_NE(message.find("\033[31mDUPLICATE PHONE NUMBER!!"), std::string::npos)
        << "tmux's capture, colour codes and all";
}

}  // namespace
}  // namespace kestran
