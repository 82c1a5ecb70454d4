/*
 * Checks how the drop file named in the configuration is read and what its phone line leads to.
 * The file name alone decides the layout: DOOR.SYS in any letter case and behind any path has its
 * own, and other names tested here are read as TRIBBS.SYS. Consecutive runs in one sandbox share
 * KESTRAN.DAT, so a later run meets the record an earlier one wrote. A phone that is no usable
 * number ends the run before the list or the other files are touched.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Board.h"
#include "tests/support/PlaceholderPhones.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

TEST(RunDropFile, EachHostFormatRecordsTheCallerKnowsHerAgainAndCatchesAnotherWithHerNumber) {
    struct Case {
        const char* name;
        std::string configured;  // line 1 of the configuration
        std::string onDisk;      // where the drop file is written
        DropLayout layout;
        // The smallest counts, 10 for TRIBBS.SYS and 12 for DOOR.SYS, are the shortest files that
        // are accepted; the larger ones show that further lines do not disturb the reading.
        int lineCount;
        const char* lineEnd;
    } cases[] = {
        {"TRIBBS.SYS of 10 lines, CR LF", "TRIBBS.SYS", "TRIBBS.SYS", kTribbsLayout, 10, "\r\n"},
        {"TRIBBS.SYS of 10 lines, LF", "TRIBBS.SYS", "TRIBBS.SYS", kTribbsLayout, 10, "\n"},
        {"TRIBBS.SYS of 19 lines, CR LF", "TRIBBS.SYS", "TRIBBS.SYS", kTribbsLayout, 19, "\r\n"},
        {"TRIBBS.SYS of 19 lines, LF", "TRIBBS.SYS", "TRIBBS.SYS", kTribbsLayout, 19, "\n"},
        {"DOOR.SYS of 12 lines, CR LF", "DOOR.SYS", "DOOR.SYS", kDoorLayout, 12, "\r\n"},
        {"DOOR.SYS of 12 lines, LF", "DOOR.SYS", "DOOR.SYS", kDoorLayout, 12, "\n"},
        {"DOOR.SYS of 31 lines, CR LF", "DOOR.SYS", "DOOR.SYS", kDoorLayout, 31, "\r\n"},
        {"DOOR.SYS of 31 lines, LF", "DOOR.SYS", "DOOR.SYS", kDoorLayout, 31, "\n"},
        {"DOOR.SYS of 52 lines, CR LF", "DOOR.SYS", "DOOR.SYS", kDoorLayout, 52, "\r\n"},
        {"DOOR.SYS of 52 lines, LF", "DOOR.SYS", "DOOR.SYS", kDoorLayout, 52, "\n"},
        {"door.sys in lower case", "door.sys", "DOOR.SYS", kDoorLayout, 52, "\n"},
        {"a DOS path to DOOR.SYS", "C:\\BBS\\NODE1\\DOOR.SYS", "BBS/NODE1/DOOR.SYS", kDoorLayout, 52, "\r\n"},
        {"a drive-relative DOOR.SYS", "C:door.sys", "DOOR.SYS", kDoorLayout, 31, "\r\n"},
        {"another name is read as TRIBBS.SYS", "DOOR.SY", "DOOR.SY", kTribbsLayout, 19, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        // A drive letter makes the name absolute, so that case runs from
        // the sandbox's root through a configuration naming it (on Windows
        // the sandbox's own drive).
        std::string configured = c.configured;
        // substr(2) drops the "C:" and keeps the rest with its backslashes. A sandbox at /tmp/a
        // would give "C:/tmp/a\BBS\NODE1\DOOR.SYS", which mixes both separators in one name.
        if (configured.starts_with("C:\\"))
            configured = (kOnWindows ? board.path() : "C:" + board.path()) + configured.substr(2);
        board.write("KESTRAN.CFG", dosLines({configured, "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
        board.write(c.onDisk, hostDropFile(c.layout, c.lineCount, c.lineEnd, "Jane Q. Caller", "555-0142", "Salem, OR"));

        auto first = runKestran(board.path());
        expectCleanRun(first);
        EXPECT_EQ(first.output, screenOf(Ending::NewNumber));
        EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0142 Jane Q. Caller Calling From Salem, OR\r\n");

        // Nothing is rewritten between the two runs, so the record from the first is the only
        // thing that can turn a new number into a returning member.
        auto again = runKestran(board.path());
        EXPECT_EQ(again.output, screenOf(Ending::ReturningMember));
        EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0142 Jane Q. Caller Calling From Salem, OR\r\n");
        EXPECT_FALSE(board.exists("JOKER.DAT"));

        // Phone and place stay the same and only the name differs, so the duplicate can come from
        // nothing but the comparison of names.
        board.write(c.onDisk, hostDropFile(c.layout, c.lineCount, c.lineEnd, "Jim Other", "555-0142", "Salem, OR"));
        auto other = runKestran(board.path());
        EXPECT_EQ(other.output, screenOf(Ending::Duplicate));
        EXPECT_EQ(board.read("JOKER.DAT"), "Jim Other\r\n");
    }
}

TEST(RunDropFile, AShortDoorSysFailsAndNamesDoorSys) {
    struct Case {
        const char* name;
        std::string drop;
    } cases[] = {
        {"eleven lines", hostDropFile(kDoorLayout, 11, "\r\n", "J", "555-0142")},
        {"eleven LF-only lines", hostDropFile(kDoorLayout, 11, "\n", "J", "555-0142")},
        {"a TRIBBS.SYS of ten lines under that name", dropFile("J", "555-0142")},
    };
    // The third case is a complete TRIBBS.SYS, yet it fails: the configured name asks for a
    // DOOR.SYS, and ten lines are fewer than its twelve. The contents are not used to guess the
    // format.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        board.write("KESTRAN.CFG", dosLines({"DOOR.SYS", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
        board.write("DOOR.SYS", c.drop);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kDoorSysFailure + kCredits);
        EXPECT_FALSE(board.exists("KESTRAN.DAT"));
    }
    // A list that cannot be read names DOOR.SYS as well.
    Sandbox board;
    board.write("KESTRAN.CFG", dosLines({"DOOR.SYS", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
    board.write("DOOR.SYS", hostDropFile(kDoorLayout, 52, "\n", "J", "555-0142"));
    // The drop file is good here, so the failure comes from the list alone, whose single line is
    // over the limit.
    board.write("KESTRAN.DAT", std::string(40000, 'x'));
    EXPECT_EQ(runKestran(board.path()).output, kHeader + kDoorSysFailure + kCredits);
}

TEST(RunDropFile, APhoneWithoutALetterOrDigitChecksNothing) {
    // The lines " " and "- X" are bait. A plain search for an empty phone, a space or a dash would
    // match one of them and report a duplicate.
    const std::string list = "555-0100 A Calling From B\r\n \r\n- X\r\n";
    // Nothing to look for, or the constant a host writes for every caller;
    // one letter, two different digits, or a near form of a placeholder
    // make a number to check.
    for (const PlaceholderCase& c : kPlaceholderCases) {
        SCOPED_TRACE("phone \"" + c.phone + "\"");
        // The counterpart to the placeholders: these phones must go through the ordinary lookup,
        // and with no list on the board that ends as a new number.
        if (c.kind == PhoneKind::Number) {
            Sandbox one;
            setUpBoard(one, c.phone);
            EXPECT_EQ(runKestran(one.path()).output, screenOf(Ending::NewNumber));
            continue;
        }
        Sandbox board;
        setUpBoard(board, c.phone);
        board.write("KESTRAN.DAT", list);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kNoNumber + kCredits);
        EXPECT_EQ(board.read("KESTRAN.DAT"), list) << "the list stays byte for byte";
        EXPECT_FALSE(board.exists("JOKER.DAT") || board.exists("CALLERS.LOG") || board.exists("SYSOP.ANS"));

        // A second board without a list is needed because the first could only show that an
        // existing one is left alone.
        Sandbox noList;
        setUpBoard(noList, c.phone);
        EXPECT_EQ(runKestran(noList.path()).output, kHeader + kNoNumber + kCredits);
        EXPECT_FALSE(noList.exists("KESTRAN.DAT")) << "no list is created";
    }
    Sandbox door;
    door.write("KESTRAN.CFG", dosLines({"DOOR.SYS", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
    // The same empty phone in the other layout, where the message has to name DOOR.SYS.
    door.write("DOOR.SYS", hostDropFile(kDoorLayout, 52, "\n", "J", ""));
    EXPECT_EQ(runKestran(door.path()).output, kHeader + kNoNumberInDoorSys + kCredits);
}

}  // namespace
}  // namespace kestran
