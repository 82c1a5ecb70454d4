/*
 * Runs Kestran with --check on sandbox boards and compares its findings and exit status with what
 * is expected. Two tables pair a change to a board with one line of output, and expectCheck walks
 * them: the first must give a PROBLEM and status 1, the second status 0. The test between them
 * does its runs by hand, because it reads many lines of one output. The offset 27 and the size 28
 * in the expected lines come from kOtherRecord, which is 27 bytes long with its CR LF.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "io/System.h"
#include "tests/setup/CheckFindings.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Each broken set-up gives its finding and status 1.
TEST(SetupCheck, EachBrokenSetUpGivesItsFindingAndLeavesEveryFileAsItWas) {
    const SetUpCase cases[] = {
        {"no KESTRAN.CFG", [](const Sandbox& board) { fs::remove(board.at("KESTRAN.CFG")); },
         "KESTRAN.CFG: not found in this directory"},
        {"a configuration of three lines",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "JOKER.DAT", "CALLERS.LOG"}));
         },
         "KESTRAN.CFG: 3 lines; it needs four"},
        {"an empty name list line",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "", "CALLERS.LOG", "S.ANS"}));
         },
         "KESTRAN.CFG line 2, name list: empty"},
        {"no drop file", [](const Sandbox& board) { fs::remove(board.at("TRIBBS.SYS")); },
         "drop file TRIBBS.SYS: not found"},
        {"a drop file of nine lines",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "555-0100", "ANYTOWN", 9)); },
         "9 lines, a TRIBBS.SYS has at least 10"},
        {"a placeholder phone",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "000-000-0000")); },
         "phone \"000-000-0000\": the fixed number a host writes"},
        {"an empty phone", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "")); },
         "phone \"\": no number in it"},
        {"a format without a phone line",
         [](const Sandbox& board) {
             // No DOOR32.SYS is put on the board here, yet the finding is about the format: the
             // name in the configuration is enough for it.
             board.write("KESTRAN.CFG", dosLines({"DOOR32.SYS", "J.DAT", "C.LOG", "S.ANS"}));
         },
         "drop file: a DOOR32.SYS holds no phone number"},
        {"a list line over the limit",
         [](const Sandbox& board) {
             board.write("KESTRAN.DAT", kOtherRecord + std::string(32767, 'X') + "\r\n" + kOtherRecord);
         },
         "KESTRAN.DAT: line 2 is longer than 32766 bytes"},
        {"an early Ctrl-Z",
         [](const Sandbox& board) {
             // Offsets count from 0: the record fills bytes 0 to 26, so the Ctrl-Z is byte 27, and
             // the 198 letters with their CR LF are the 200 bytes behind it.
             board.write("KESTRAN.DAT", kOtherRecord + std::string("\x1a") + std::string(198, 'B') + "\r\n");
         },
         "KESTRAN.DAT: a Ctrl-Z at byte 27 hides the 200 bytes behind it"},
        {"an unterminated last line",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", kOtherRecord + std::string("555-0198 B")); },
         "KESTRAN.DAT: the last line has no line end"},
        {"a zero-filled region",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", kOtherRecord + std::string(512, '\0') + kOtherRecord); },
         "KESTRAN.DAT: 512 zero bytes from byte 27"},
        {"a read-only list", [](const Sandbox& board) { makeReadOnly(board, "KESTRAN.DAT"); },
         "KESTRAN.DAT: not writable"},
        {"a read-only name list",
         [](const Sandbox& board) {
             // The file must be there before it can be made read-only; without one the check
             // reports the name list as not there yet.
             board.write("JOKER.DAT", "ANOTHER CALLER\r\n");
             makeReadOnly(board, "JOKER.DAT");
         },
         "name list JOKER.DAT: not writable"},
        {"a name list in a missing directory",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "GONE\\J.DAT", "C.LOG", "S.ANS"}));
         },
         "name list GONE/J.DAT: its directory GONE does not exist", true},
        {"a dangling link as the list",
         [](const Sandbox& board) {
             // create_symlink fails when the name is taken, so the list goes first. The target is
             // relative to the link's own directory, so it lies outside the board, one level up.
             fs::remove(board.at("KESTRAN.DAT"));
             fs::create_symlink("../kestran.dat", board.at("KESTRAN.DAT"));
         },
         "KESTRAN.DAT: a link to \"../kestran.dat\", which does not exist", true},
        {"a dangling link as the callers log",
         [](const Sandbox& board) { fs::create_symlink("LOGS/CALLERS.LOG", board.at("CALLERS.LOG")); },
         "callers log CALLERS.LOG: a link to \"LOGS/CALLERS.LOG\", which does not exist", true},
    };
    for (const SetUpCase& setUp : cases) expectCheck(setUp, "PROBLEM", 1);
}

TEST(SetupCheck, AGoodNodeHasNoProblemAndTheScreenIsLeftAlone) {
    Sandbox board;
    setUpGoodNode(board);
    // Names and bytes of the files before the run; the comparison further down shows that the
    // check added, changed and removed nothing.
    const auto before = board.files();

    RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_EQ(linesOf(check.output).back(), "no problem found");
    EXPECT_EQ(check.output.find("PROBLEM"), std::string::npos) << check.output;
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.CFG line 1, drop file: \"TRIBBS.SYS\" is TRIBBS.SYS"));
    EXPECT_TRUE(hasFinding(check.output, "note", "caller: name \"JOHN SMITH\", place \"ANYTOWN\""));
    EXPECT_TRUE(hasFinding(check.output, "ok", "phone \"555-0100\": a number"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.DAT: 27 bytes, 1 record"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.DAT: writable by this user ("));
    if (!kOnWindows) {
        // Owners by name, as the root note names them, where there is one.
        const std::int64_t me = sys::currentUser();
        const std::string name = sys::userName(me);
        // With a name the text is "sysop (1000)", without one just "1000". The same text stands
        // for owner and user, since the test's own user made the list.
        const std::string who = (name.empty() ? "" : name + " (") + std::to_string(me) + (name.empty() ? "" : ")");
        EXPECT_NE(check.output.find(", owner " + who + ", checked as user " + who + ")"), std::string::npos)
            << check.output;
    }
    EXPECT_TRUE(hasFinding(check.output, "ok", "locks: the file system of KESTRAN.DAT takes Kestran's lock"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "name list JOKER.DAT: not there yet"));
    EXPECT_EQ(check.output.find('\033'), std::string::npos) << "no colour, no clearing when not on a terminal";
    EXPECT_EQ(board.files(), before);

    // Before the first run the list is missing: still no problem, and still
    // nothing is created.
    fs::remove(board.at("KESTRAN.DAT"));
    // The same sandbox is checked again with the list gone. The locks line now names this
    // directory and not the list, as there is no list file to lock.
    check = runKestran(board.path(), {.arguments = {"--check"}});
    EXPECT_EQ(check.exitStatus, 0) << check.output;
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.DAT: not there yet; the first run creates it"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "locks: the file system of this directory takes Kestran's lock"));
    EXPECT_FALSE(board.exists("KESTRAN.DAT"));
}

// Set-ups that look odd but work give no problem: each only its line.
TEST(SetupCheck, SetUpsThatWorkAsTheyAreGiveNoProblem) {
    const SetUpCase cases[] = {
        {"a DOS editor's Ctrl-Z at the end of the list",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", kOtherRecord + std::string("\x1a")); },
         "KESTRAN.DAT: 28 bytes, 1 record"},
        {"a configuration with LF line ends",
         [](const Sandbox& board) { board.write("KESTRAN.CFG", "TRIBBS.SYS\nJOKER.DAT\nCALLERS.LOG\nSYSOP.ANS\n"); },
         "KESTRAN.CFG: four lines or more, LF line ends"},
        {"a DOOR.SYS in another letter case",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"door.sys", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
             board.write("door.sys", hostDropFile(kDoorLayout, 52, "\r\n", "JOHN SMITH", "555-0100"));
         },
         "drop file door.sys: found, a DOOR.SYS of 12 lines or more"},
        {"a list shared through hard links",
         [](const Sandbox& board) {
             // An empty file written for the sake of its directory: create_hard_link needs NODE2
             // to exist.
             board.write("NODE2/TRIBBS.SYS", "");
             fs::create_hard_link(board.at("KESTRAN.DAT"), board.at("NODE2/KESTRAN.DAT"));
         },
         "KESTRAN.DAT: a file of this directory with 2 names (hard links), a list shared through them", false,
         "note"},
        {"a list shared through a link",
         [](const Sandbox& board) {
             // The record moves to the new name before the link takes the old one, so the 27 bytes
             // expected are those read through the link, not the size of the link itself.
             fs::rename(board.at("KESTRAN.DAT"), board.at("SHARED.DAT"));
             fs::create_symlink("SHARED.DAT", board.at("KESTRAN.DAT"));
         },
         "KESTRAN.DAT: 27 bytes, 1 record", true},
        {"the caller's own record on the list, behind another's",
         [](const Sandbox& board) {
             // Both lines hold the caller's number. The first belongs to another name, the second
             // to the caller in other letter case, so the check must look past the first match and
             // ignore case.
             board.write("KESTRAN.DAT", "555-0100 MARY SMITH Calling From X\r\n555-0100 john smith Calling From Y\r\n");
         },
         "caller: a returning member, the caller's own record is on the list; a run writes nothing"},
        {"another account's record holding the number",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", "555-0100 MARY SMITH Calling From X\r\n"); },
         "caller: the number is on the list in another account's line, \"555-0100 MARY SMITH Calling From X\"; a "
         "run catches this caller",
         false, "note"},
    };
    for (const SetUpCase& setUp : cases) expectCheck(setUp, "ok", 0);
}

}  // namespace
}  // namespace kestran
