#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

// The sysop's options and the arguments hosts pass: which make a run and
// which do not.

namespace kestran {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A node with a caller who has a number and a list of one record, so that a
// run that should not have happened leaves its mark.
void setUpGoodNode(const Sandbox& board) {
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", "555-0199 A Calling From B\r\n");
}

// Asking for help or the version in a node's directory is no run: every
// file stays as it was, and the screen is not cleared.
TEST(Options, HelpAndVersionPrintTheirTextAndTouchNothing) {
    Sandbox board;
    setUpGoodNode(board);
    const auto before = board.files();

    // The version is the changelog's newest entry, "kestran (1.2.3) ...",
    // read here rather than taken from the macro the program prints.
    const std::string changelog = fileBytes(fs::absolute(KESTRAN_CHANGELOG).string());
    const std::size_t open = changelog.find('(');
    ASSERT_EQ(changelog.rfind("kestran (", 0), 0u) << KESTRAN_CHANGELOG;
    const std::string newest = changelog.substr(open + 1, changelog.find(')') - open - 1);
    RunResult version = runKestran(board.path(), {.arguments = {"--version"}});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, "kestran " + newest + "\n");

    RunResult help = runKestran(board.path(), {.arguments = {"--help"}});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output.rfind("Usage: kestran\n", 0), 0u) << help.output;
    for (const char* part : {"--check", "--version", "no arguments", "node's directory", "man kestran", "README"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    EXPECT_EQ(help.output.find('\033'), std::string::npos);
    EXPECT_EQ(board.files(), before);
}

// A first argument with a dash is a sysop's option: one mistyped shows the
// usage and names it on standard error, and nothing is run (no record of
// the sysop's test lands in the files); the status stays 0 for hosts.
TEST(Options, AnUnknownOptionShowsTheUsageAndTouchesNothing) {
    for (const char* option : {"--chek", "-h", "--Check", "-1", "--HELP", "--version=1", "-"}) {
        SCOPED_TRACE(option);
        Sandbox board;
        setUpGoodNode(board);
        const auto before = board.files();
        RunResult run = runKestran(board.path(), {.arguments = {option}});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors.rfind("Usage: kestran\n", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(std::string("kestran: unknown option \"") + option + "\"; nothing was run\n"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(board.files(), before);
    }
}

// Hosts may pass a node number or anything else: a run takes no notice,
// and an option after another argument is no option.
TEST(Options, AnyOtherArgumentsStillMakeAnOrdinaryRun) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"1"}, {"check"}, {"2", "--check"}, {"1", "-h"}}) {
        SCOPED_TRACE(arguments.front());
        Sandbox board;
        setUpBoard(board, "555-0100");
        RunResult run = runKestran(board.path(), {.arguments = arguments});
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
        EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0100 JOHN SMITH Calling From ANYTOWN\r\n");
    }
}

}  // namespace
}  // namespace kestran
