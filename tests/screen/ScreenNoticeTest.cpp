#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "check/NoticeForm.h"
#include "tests/screen/Screen.h"
#include "tests/screen/ScreenBoard.h"
#include "tests/screen/TerminalRun.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::expectCleanExit;
using testing::runInTerminal;
using testing::Sandbox;
using testing::TerminalRun;
using testing::screen::kKnownNumber;
using testing::screen::setUpDuplicate;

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

}  // namespace
}  // namespace kestran
