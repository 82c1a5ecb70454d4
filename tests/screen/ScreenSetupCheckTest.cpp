#include <gtest/gtest.h>

#include <cstddef>

#include "tests/screen/Screen.h"
#include "tests/screen/TerminalRun.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::kestranCommand;
using testing::runInTerminal;
using testing::Sandbox;
using testing::TerminalRun;
using namespace testing::shown;

// The set-up check on a terminal: the lines before it stay (no clearing),
// each finding's kind is in colour, and the terminal is left as it was.
TEST(ScreenSetupCheck, TheCheckClearsNothingAndColoursOnlyTheKindOfFinding) {
    Sandbox board;
    TerminalRun run =
        runInTerminal(board, 80, 25, "echo BEFORE THE CHECK; " + kestranCommand({.arguments = {"--check"}}));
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

}  // namespace
}  // namespace kestran
