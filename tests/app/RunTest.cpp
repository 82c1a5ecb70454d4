/*
 * Runs the program in a fresh sandbox for each case and compares its screen with one put together
 * from the text pieces of the support header, then looks at the files it left. The pieces are
 * joined in the order they appear on the screen, so a missing, extra or misplaced part fails the
 * comparison. The cases lead from the configuration over the drop file to the list, the order in
 * which a run depends on them: a failure at one stage keeps the later ones from being reached.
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
        // An empty map leaves the sandbox bare. A key with a slash, such as "KESTRAN.CFG/x", makes
        // the part before it a directory.
        std::map<std::string, std::string> files;
    } cases[] = {
        {"no configuration", {}},
        {"three lines", {{"KESTRAN.CFG", dosLines({"A", "B", "C"})}}},
        {"LF-only lines read as one", {{"KESTRAN.CFG", "A\nB\nC\nD\n"}}},
        {"a directory of that name", {{"KESTRAN.CFG/x", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        for (const auto& [name, bytes] : c.files) board.write(name, bytes);
        // This has to come after the case's own files are written, or they would show up as
        // changes made by the run.
        auto before = board.files();
        auto run = runKestran(board.path());
        expectCleanRun(run);
        // kHeader is absent on purpose: a run without a usable configuration shows its failure
        // line and the credits, while failures that come later do print the header first.
        EXPECT_EQ(run.output, kConfigFailure + kCredits);
        EXPECT_EQ(board.files(), before) << "nothing is created";
    }
}

TEST(RunConfiguration, IsFoundWhateverItsLetterCaseAndExtraLinesAreIgnored) {
    Sandbox board;
    // Two things are tried at once: the lower-case file name must be found, and lines five and six
    // must not alter the meaning of the first four.
    board.write("kestran.cfg", kGoodConfig + dosLines({"ignored", "lines"}));
    board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "555-0100"));
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, kHeader + kNewNumber + kSuccessTail + kCredits);
}

TEST(RunCallerAndList, NamesAreUsedExactlyAsConfiguredAndTheLastLineNeedsNoCrLf) {
    Sandbox board;
    // The trailing space is part of the name, so only the second file fits.
    board.write("KESTRAN.CFG", dosLines({"c:Node1\\tribbs.sys ", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
    // Holds a different caller, so that opening the name without its trailing space shows up as a
    // wrong record and not as a pass.
    board.write("NODE1/TRIBBS.SYS", dropFile("WRONG", "1"));
    std::string drop = dropFile("JOHN SMITH", "555-0100");
    // Cutting two bytes removes the CR LF of the last line and leaves its text whole.
    board.write("NODE1/TRIBBS.SYS ", drop.substr(0, drop.size() - 2));
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, kHeader + kNewNumber + kSuccessTail + kCredits);
    EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0100 JOHN SMITH Calling From ANYTOWN\r\n");
}

TEST(RunCallerAndList, AMissingShortOrUnnamedDropFileFailsAndLeavesNoList) {
    struct Case {
        const char* name;
        // Kept per case because the last one changes the configuration instead of the drop file:
        // its first line is empty, and the good TRIBBS.SYS on the board must not be used in its
        // place.
        std::string config;
        std::map<std::string, std::string> files;
    } cases[] = {
        {"no drop file", kGoodConfig, {}},
        {"nine lines", kGoodConfig, {{"TRIBBS.SYS", dropFile("J", "1", "X", 9)}}},
        {"a directory", kGoodConfig, {{"TRIBBS.SYS/x", "x"}}},
        {"an empty name", dosLines({"", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}),
         {{"TRIBBS.SYS", dropFile("J", "1")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        board.write("KESTRAN.CFG", c.config);
        for (const auto& [name, bytes] : c.files) board.write(name, bytes);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kDropFileFailure + kCredits);
        // Reading the caller comes before creating the list, so a failed drop file must leave no
        // KESTRAN.DAT.
        EXPECT_FALSE(board.exists("KESTRAN.DAT"));
    }
}

TEST(RunCallerAndList, ANewNumberIsRecorded) {
    struct Case {
        const char* name;
        std::string listBefore;  // "-" for no list at all
        std::string phone;
        // Holds the complete file and not just the new record, so that damage to earlier lines is
        // noticed. Behind "555-0199 A Calling From B\r\n" the new record begins at byte 27,
        // directly after the old CR LF.
        std::string listAfter;
    } cases[] = {
        {"no list yet", "-", "555-0100", "555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"behind existing records", "555-0199 A Calling From B\r\n", "555-0100",
         "555-0199 A Calling From B\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"punctuation is not normalised", "555 0100 A Calling From B\r\n", "555-0100",
         "555 0100 A Calling From B\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"an empty phone with an empty list", "", "", " JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a list of only empty lines", "\r\n\r\n\r\n", "", "\r\n\r\n\r\n JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a final Ctrl-Z is overwritten", "555-0199 A\r\n\x1a", "555-0100",
         "555-0199 A\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a record behind an early Ctrl-Z is never read", "X\r\n\x1a" + std::string(130, '7') + "555-0100\r\n",
         "555-0100", "X\r\n\x1a" + std::string(130, '7') + "555-0100\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"LF-only lines are one line", "1\n2\n", "555-0100", "1\n2\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, c.phone);
        // An empty string here would create an empty list, which is a different start from having
        // no list, so "-" serves as the mark for none.
        if (c.listBefore != "-") board.write("KESTRAN.DAT", c.listBefore);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kNewNumber + kSuccessTail + kCredits);
        EXPECT_EQ(board.read("KESTRAN.DAT"), c.listAfter);
        // Guards against a run that appends the record and yet treats the caller as caught.
        EXPECT_FALSE(board.exists("JOKER.DAT"));
    }
}

TEST(RunCallerAndList, AKnownNumberIsADuplicateAndLeavesTheListAlone) {
    struct Case {
        const char* name;
        std::string list;
        std::string phone;
    } cases[] = {
        {"the same record", "555-0100 JOHN SMITH Calling From ANYTOWN\r\n", "555-0100"},
        {"part of a number", "555-0100 JOHN SMITH Calling From ANYTOWN\r\n", "0100"},
        {"letter case does not matter", "AB12 X Calling From Y\r\n", "ab12"},
        {"a match in the name", "1 Jo Smith Calling From Y\r\n", "SMITH"},
        {"an empty phone and a non-empty line", "\r\nx\r\n", ""},
        {"the last line without CR LF", "1\r\n2\r\n555-0100", "555-0100"},
        {"NULs inside the record are dropped", std::string("555-\0" "0100\r\n", 11), "555-0100"},
        {"a line longer than the limit after the match", "555-0100\r\n" + std::string(40000, 'x'), "555-0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, c.phone);
        board.write("KESTRAN.DAT", c.list);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kDuplicate + kBoxStart + kBoxRest + kSuccessTail + kCredits);
        // The comparison is byte for byte: a last line without CR LF stays without one, and NULs
        // that were skipped while matching are still in the file.
        EXPECT_EQ(board.read("KESTRAN.DAT"), c.list);
    }
}

TEST(RunCallerAndList, AnUnreadableListFailsWithTheDropFileMessage) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    // One line of 40,000 bytes without the number in it. The search cannot stop early, so it runs
    // into the line it is unable to read.
    board.write("KESTRAN.DAT", std::string(40000, 'x') + "\r\n");
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, kHeader + kDropFileFailure + kCredits);
    // The failed run must not shorten or extend the list it could not read.
    EXPECT_EQ(board.read("KESTRAN.DAT"), std::string(40000, 'x') + "\r\n");

    Sandbox directoryBoard;
    setUpBoard(directoryBoard, "555-0100");
    directoryBoard.write("KESTRAN.DAT/x", "x");
    // A directory in place of the list gives the same screen as an overlong line, and that is also
    // the screen for a bad drop file.
    EXPECT_EQ(runKestran(directoryBoard.path()).output, kHeader + kDropFileFailure + kCredits);
}

}  // namespace
}  // namespace kestran
