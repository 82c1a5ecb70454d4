/*
 * Runs the program against missing, short, oddly named and LF-ended configurations and checks the
 * screen and the files. Four names are needed before a run goes on to the drop file and the list;
 * with fewer it stops without writing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

TEST(RunConfiguration, MissingOrShortConfigurationShowsOnlyTheRedLineAndCredits) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
    } cases[] = {
        {"no configuration", {}},
        {"three lines", {{"KESTRAN.CFG", dosLines({"A", "B", "C"})}}},
        {"three LF-only lines", {{"KESTRAN.CFG", "A\nB\nC\n"}}},
        {"a directory of that name", {{"KESTRAN.CFG/x", "x"}}},
    };
    // "A\nB\nC\n" counts as three lines, because the last LF ends the third line and does not
    // begin an empty fourth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        for (const auto& [name, bytes] : c.files) board.write(name, bytes);
        // The snapshot includes the configuration itself, so a run that rewrote it would fail too.
        auto before = board.files();
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::Configuration));
        EXPECT_EQ(board.files(), before) << "nothing is created";
    }
}

TEST(RunConfiguration, IsFoundWhateverItsLetterCaseAndExtraLinesAreIgnored) {
    Sandbox board;
    board.write("kestran.cfg", kGoodConfig + dosLines({"ignored", "lines"}));
    board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "555-0100"));
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
}

TEST(RunConfiguration, AUnixEditorsLineEndsWork) {
    Sandbox board;
    board.write("KESTRAN.CFG", "TRIBBS.SYS\nJOKER.DAT\nCALLERS.LOG\nSYSOP.ANS");
    board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "555-0100"));
    board.write("KESTRAN.DAT", "555-0100 A Calling From B\r\n");
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, screenOf(Ending::Duplicate));
    // Nine bytes are the clear-screen sequence (4), the cursor-home sequence (3) and CR LF (2).
    EXPECT_EQ(board.read("SYSOP.ANS").substr(0, 9), "\033[2J\033[H\r\n") << "the fourth name has no line end after it";
}

}  // namespace
}  // namespace kestran
