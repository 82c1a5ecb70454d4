/*
 * Each test fills a fresh Sandbox with a configuration, a drop file and sometimes a list, lets
 * runKestran work in that directory, and compares the screen and the files left behind. Together
 * they pin how the caller's phone is looked up in KESTRAN.DAT. No match appends a record, the
 * caller's own record makes a returning member, and a match in another line makes a duplicate. A
 * list or drop file that cannot be read ends in one shared failure screen. Files must be written
 * before the run, because the program sees nothing but the directory it is given.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "io/TextFile.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

TEST(RunCallerAndList, NamesAreUsedExactlyAsConfiguredAndTheLastLineNeedsNoCrLf) {
    KESTRAN_LINUX_ONLY("Windows drops trailing spaces from file names");
    Sandbox board;
    // The trailing space is part of the name, so only the second file fits.
    board.write("KESTRAN.CFG", dosLines({"c:Node1\\tribbs.sys ", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
    // This is the decoy. The configured "c:Node1\tribbs.sys " reaches the NODE1 directory without
    // its drive letter and in another letter case, so trimming the trailing space would pick this
    // file and record WRONG with phone 1.
    board.write("NODE1/TRIBBS.SYS", dropFile("WRONG", "1"));
    std::string drop = dropFile("JOHN SMITH", "555-0100");
    // The last two bytes, the final CR LF, are taken off, so the drop file's last line ends at the
    // end of the file and must still count as a line.
    board.write("NODE1/TRIBBS.SYS ", drop.substr(0, drop.size() - 2));
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
    EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0100 JOHN SMITH Calling From ANYTOWN\r\n");
}

TEST(RunCallerAndList, AMissingShortOrUnnamedDropFileFailsAndLeavesNoList) {
    struct Case {
        const char* name;
        std::string config;
        // Maps a path inside the sandbox to the bytes written there. An entry such as
        // "TRIBBS.SYS/x" puts a directory where the drop file should be.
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
        EXPECT_EQ(run.output, screenOf(Ending::CallerAndList));
        // The list must not come into being when no caller could be read, or a failed run would
        // leave an empty or nameless list for the next one.
        EXPECT_FALSE(board.exists("KESTRAN.DAT"));
    }
}

TEST(RunCallerAndList, ANewNumberIsRecorded) {
    struct Case {
        const char* name;
        std::string listBefore;  // "-" for no list at all
        std::string phone;
        // The whole file is compared, so old bytes have to survive as well. With "555-0199 A\r\n"
        // and a Ctrl-Z the mark sits at offset 12, and the new record starts at that same offset.
        // With the Ctrl-Z at offset 3 and 140 bytes behind it, those bytes stay and the record
        // goes to the end of the file, although the number hidden there was not found.
        std::string listAfter;
    } cases[] = {
        {"no list yet", "-", "555-0100", "555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"behind existing records", "555-0199 A Calling From B\r\n", "555-0100",
         "555-0199 A Calling From B\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"punctuation is not normalised", "555 0100 A Calling From B\r\n", "555-0100",
         "555 0100 A Calling From B\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a list of only empty lines", "\r\n\n\r\r\n", "555-0100",
         "\r\n\n\r\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a final Ctrl-Z is overwritten", "555-0199 A\r\n\x1a", "555-0100",
         "555-0199 A\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a record behind an early Ctrl-Z is never read", "X\r\n\x1a" + std::string(130, '7') + "555-0100\r\n",
         "555-0100", "X\r\n\x1a" + std::string(130, '7') + "555-0100\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"behind LF-only records", "1\n2\n", "555-0100", "1\n2\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
        {"a LF inside a number ends its line", "555-\n0100 A\r\n", "555-0100",
         "555-\n0100 A\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, c.phone);
        // Without this condition the first case would start from a file holding a lone "-" instead
        // of from a missing list.
        if (c.listBefore != "-") board.write("KESTRAN.DAT", c.listBefore);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
        EXPECT_EQ(board.read("KESTRAN.DAT"), c.listAfter);
        // The name list is written for a caught caller, so its absence shows that a new number was
        // not treated as one.
        EXPECT_FALSE(board.exists("JOKER.DAT"));
    }
}

TEST(RunCallerAndList, AKnownNumberIsADuplicateAndLeavesTheListAlone) {
    struct Case {
        const char* name;
        // The case with a NUL gives the length 11 (4 + 1 + 4 + 2 bytes), since the constructor
        // would otherwise stop at the NUL. Its literal is split in two because "\0" followed
        // directly by "0100" would be read as the octal escape \001.
        std::string list;
        std::string phone;
    } cases[] = {
        {"part of a number", "555-0100 JOHN SMITH Calling From ANYTOWN\r\n", "0100"},
        {"letter case does not matter", "AB12 X Calling From Y\r\n", "ab12"},
        {"a match in the name", "1 Jo Smith Calling From Y\r\n", "SMITH"},
        {"in a list with LF-only ends", "555-0199 A\n555-0100 B\n", "555-0100"},
        {"in a list of mixed ends", "1\r\n2\r3\n555-0100 B\r\n", "555-0100"},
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
        EXPECT_EQ(run.output, screenOf(Ending::Duplicate));
        // A duplicate adds no record and repairs no line ends. The case with 40,000 bytes behind
        // the match also shows that an overlong line does no harm once the number has been found
        // before it.
        EXPECT_EQ(board.read("KESTRAN.DAT"), c.list);
    }
}

// A member logs on again and again: only a line that begins as the record a
// run writes for her (phone, name, " Calling From ", letters in any case)
// is hers; every other line holding the number is another account's.
TEST(RunCallerAndList, OnlyTheCallersOwnRecordMakesAReturningMember) {
    const std::string name = "John Smith";
    const std::string phone = "555-0100";
    const std::string mary = "555-0100 MARY SMITH Calling From SALEM";
    const std::string own = "555-0100 John Smith Calling From ANYTOWN";
    // The length is chosen so that the cut falls inside the phrase. "555-0100 " takes 9 bytes and
    // the name the limit less 20, which leaves 11 bytes for the 14 of " Calling From ", so the
    // record ends in " Calling Fr".
    const std::string longName(TextFile::kMaxLineLength - 20, 'N');
    const std::string cutRecord = ("555-0100 " + longName + " Calling From ANYTOWN").substr(0, TextFile::kMaxLineLength);
    struct Case {
        const char* what;
        std::string list;
        std::string callerName;
        std::string callerPhone;
        std::string listedBefore;  // empty for a returning member
    } cases[] = {
        {"the record as a run writes it", own + "\r\n", name, phone, ""},
        {"letters in another case", "ab-0100 JOHN SMITH calling from ANYTOWN\r\n", name, "AB-0100", ""},
        {"another place", "555-0100 John Smith Calling From PORTLAND, OR\r\n", name, phone, ""},
        {"no place, last line unended", "1\r\n555-0100 John Smith Calling From ", name, phone, ""},
        {"NULs in the record are dropped", "555-01" + std::string(1, '\0') + "00 John Smith" + std::string(1, '\0') + " Calling From X\n", name, phone,
         ""},
        {"after another account's line", mary + "\r\n" + own + "\r\n", name, phone, ""},
        {"a name that is a prefix of hers", "555-0100 John Smit Calling From ANYTOWN\r\n" + own + "\r\n" , name,
         phone, ""},
        {"a name the caller's is a prefix of", "555-0100 John Smithson Calling From ANYTOWN\r\n", name, phone,
         "555-0100 John Smithson Calling From ANYTOWN"},
        {"another name only", mary + "\r\n", name, phone, mary},
        {"a name that ends like hers", "555-0100 Big John Smith Calling From ANYTOWN\r\n", name, phone,
         "555-0100 Big John Smith Calling From ANYTOWN"},
        {"an extra space", "555-0100 John  Smith Calling From ANYTOWN\r\n", name, phone,
         "555-0100 John  Smith Calling From ANYTOWN"},
        {"Calling  From", "555-0100 John Smith Calling  From ANYTOWN\r\n", name, phone,
         "555-0100 John Smith Calling  From ANYTOWN"},
        {"the number with a prefix", "1-555-0100 John Smith Calling From ANYTOWN\r\n", name, phone,
         "1-555-0100 John Smith Calling From ANYTOWN"},
        {"the first match names the evidence", mary + "\r\n555-0100 X Calling From Y\r\n", name, phone, mary},
        {"her record behind an early Ctrl-Z is not read", mary + "\r\n\x1a" + std::string(130, '7') + own + "\r\n",
         name, phone, mary},
        {"a line over the limit after the first match", mary + "\r\n" + std::string(40000, 'x') + "\r\n" + own + "\r\n",
         name, phone, mary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox board;
        board.write("KESTRAN.CFG", kGoodConfig);
        board.write("TRIBBS.SYS", dropFile(c.callerName, c.callerPhone));
        board.write("KESTRAN.DAT", c.list);
        // Taken after the set-up and before the run, so that the expected state below can start
        // from it and name just the files a run adds.
        const std::map<std::string, std::string> before = maskedFiles(board);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        std::map<std::string, std::string> expected = before;
        // For a returning member the expected map stays as it was, which means the run may write
        // nothing: no second record, no name list, no report and no notice.
        if (c.listedBefore.empty()) {
            EXPECT_EQ(run.output, screenOf(Ending::ReturningMember));
        } else {
            EXPECT_EQ(run.output, screenOf(Ending::Duplicate));
            expected["JOKER.DAT"] = dosLines({c.callerName});
            // The report and the notice both quote the first list line that holds the number. When
            // MARY SMITH's line comes before one for X, hers is the one expected.
            expected["CALLERS.LOG"] = maskedReport(c.callerName, c.callerPhone, c.listedBefore);
            expected["SYSOP.ANS"] = maskedNotice(c.callerName, c.callerPhone, c.listedBefore);
        }
        // Comparing the complete map also catches an unexpected extra file or a changed
        // KESTRAN.DAT, which checks on single files would miss.
        EXPECT_EQ(maskedFiles(board), expected);
    }

    // A caller so long that his record was cut short of " Calling From "
    // has no own record: the cut line is another account's as far as the
    // list can tell, and the run catches him.
    Sandbox board;
    board.write("KESTRAN.CFG", kGoodConfig);
    board.write("TRIBBS.SYS", dropFile(longName, phone));
    board.write("KESTRAN.DAT", cutRecord + "\r\n");
    EXPECT_EQ(runKestran(board.path()).output, screenOf(Ending::Duplicate));
    EXPECT_EQ(board.read("KESTRAN.DAT"), cutRecord + "\r\n");
    // The limit on a list line does not apply here: the name list gets the name in full.
    EXPECT_EQ(board.read("JOKER.DAT"), dosLines({longName}));
}

TEST(RunCallerAndList, AnUnreadableListFailsWithTheDropFileMessage) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    // The line holds no "555-0100", so no match can end the search before the overlong line is
    // met.
    board.write("KESTRAN.DAT", std::string(40000, 'x') + "\r\n");
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, screenOf(Ending::CallerAndList));
    EXPECT_EQ(board.read("KESTRAN.DAT"), std::string(40000, 'x') + "\r\n");

    Sandbox directoryBoard;
    setUpBoard(directoryBoard, "555-0100");
    // Writing a file below KESTRAN.DAT makes that name a directory, a second way for the list to
    // be unreadable.
    directoryBoard.write("KESTRAN.DAT/x", "x");
    EXPECT_EQ(runKestran(directoryBoard.path()).output, screenOf(Ending::CallerAndList));
}

TEST(RunCallerAndList, AnOverlongRecordIsCutSoThatTheListStaysReadable) {
    // A caller's name and place of 20,000 bytes each would make a line no
    // later run could read; the record is cut at the longest line instead.
    Sandbox board;
    board.write("KESTRAN.CFG", kGoodConfig);
    board.write("TRIBBS.SYS", dropFile(std::string(20000, 'N'), "555-0100", std::string(20000, 'P')));
    EXPECT_EQ(runKestran(board.path()).output, screenOf(Ending::NewNumber));
    // Uncut, the record would be 9 + 20,000 + 14 + 20,000 = 40,023 bytes. The limit covers the
    // text alone, and the CR LF is added after the cut.
    const std::string record = ("555-0100 " + std::string(20000, 'N') + " Calling From " + std::string(20000, 'P'))
                                   .substr(0, TextFile::kMaxLineLength);
    EXPECT_EQ(board.read("KESTRAN.DAT"), record + "\r\n");

    // The same board goes on with a new caller. This run has to read past the cut record to append
    // its own, so it would show the failure screen if the cut had left the line too long.
    setUpBoard(board, "555-0199");
    EXPECT_EQ(runKestran(board.path()).output, screenOf(Ending::NewNumber));
    EXPECT_EQ(board.read("KESTRAN.DAT"), record + "\r\n555-0199 JOHN SMITH Calling From ANYTOWN\r\n");
    // The number still stands at the head of the cut record, but under another name than JOHN
    // SMITH, so the run finds a duplicate and not a returning member.
    setUpBoard(board, "555-0100");
    EXPECT_EQ(runKestran(board.path()).output, screenOf(Ending::Duplicate));
}

}  // namespace
}  // namespace kestran
