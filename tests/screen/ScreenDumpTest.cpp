/*
 * Checks the failure message of showsExactly by holding a duplicate's screen against the lines of
 * a run without configuration, then searching the message for the difference, the framed text, the
 * colour digits and tmux's capture.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/Screen.h"
#include "tests/screen/ScreenBoard.h"
#include "tests/screen/TerminalRun.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::joined;
using testing::runInTerminal;
using testing::Sandbox;
using testing::TerminalRun;
using testing::screen::setUpDuplicate;
using namespace testing::shown;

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
    // One digit stands under each character that is not blank: nine 4s for DUPLICATE, 4 being red
    // in PC order.
    EXPECT_NE(message.find("    |444444444 44444 44444444 444444 4444444 4444 44 444444444444 "), std::string::npos)
        << message;
    // The same red is 31 here, since ANSI counts it as 1.
    EXPECT_NE(message.find("\033[31mDUPLICATE PHONE NUMBER!!"), std::string::npos)
        << "tmux's capture, colour codes and all";
}

}  // namespace
}  // namespace kestran
