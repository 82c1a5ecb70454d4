#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/System.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const char* kOtherRecord = "555-0199 A Calling From B\r\n";

// A node that is set up well: its configuration, a drop file for a caller
// with a number, and a list of one record.
void setUpGoodNode(const Sandbox& board) {
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", kOtherRecord);
}

// The lines of the check's output, each without its line end.
std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// True when a line of that kind ("ok", "note", "PROBLEM") holds the text.
bool hasFinding(const std::string& output, const std::string& kind, const std::string& text) {
    for (const std::string& line : linesOf(output))
        if (line.rfind(kind + " ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
}

void makeReadOnly(const Sandbox& board, const std::string& name) {
    fs::permissions(board.at(name), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

struct SetUpCase {
    const char* name;
    void (*change)(const Sandbox&);  // applied to a good node
    const char* finding;             // held by the line of the finding
    bool linuxOnly = false;          // symbolic links
    const char* kind = nullptr;      // of the finding's line, where not the table's own
};

// Checks a good node changed as the case says: the finding on a line of
// that kind, the exit status, and every file as it was before (nothing
// written, created or cut).
void expectCheck(const SetUpCase& setUp, const std::string& kind, int exitStatus) {
    SCOPED_TRACE(setUp.name);
    if (setUp.linuxOnly && kOnWindows) return;
    Sandbox board;
    setUpGoodNode(board);
    setUp.change(board);
    const auto before = board.files();

    RunResult check = runKestranWith(board.path(), {"--check"});
    EXPECT_EQ(check.exitStatus, exitStatus) << check.output;
    EXPECT_TRUE(hasFinding(check.output, setUp.kind ? setUp.kind : kind, setUp.finding)) << check.output;
    EXPECT_EQ(board.files(), before);
    EXPECT_EQ(check.errors, "");
    // Windows cannot remove a read-only file with the sandbox.
    for (const auto& [name, bytes] : before) fs::permissions(board.at(name), fs::perms::owner_write, fs::perm_options::add);
}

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
             board.write("KESTRAN.DAT", kOtherRecord + std::string("\x1a") + std::string(200, 'B'));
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
    const auto before = board.files();

    RunResult check = runKestranWith(board.path(), {"--check"});
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_EQ(linesOf(check.output).back(), "no problem found");
    EXPECT_EQ(check.output.find("PROBLEM"), std::string::npos) << check.output;
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.CFG line 1, drop file: \"TRIBBS.SYS\" is TRIBBS.SYS"));
    EXPECT_TRUE(hasFinding(check.output, "note", "caller: name \"JOHN SMITH\", place \"ANYTOWN\""));
    EXPECT_TRUE(hasFinding(check.output, "ok", "phone \"555-0100\": a number"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.DAT: 27 bytes, 1 record"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "KESTRAN.DAT: writable by this user ("));
    EXPECT_TRUE(hasFinding(check.output, "ok", "locks: the file system of KESTRAN.DAT takes Kestran's lock"));
    EXPECT_TRUE(hasFinding(check.output, "ok", "name list JOKER.DAT: not there yet"));
    EXPECT_EQ(check.output.find('\033'), std::string::npos) << "no colour, no clearing when not on a terminal";
    EXPECT_EQ(board.files(), before);

    // Before the first run the list is missing: still no problem, and still
    // nothing is created.
    fs::remove(board.at("KESTRAN.DAT"));
    check = runKestranWith(board.path(), {"--check"});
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
             board.write("NODE2/TRIBBS.SYS", "");
             fs::create_hard_link(board.at("KESTRAN.DAT"), board.at("NODE2/KESTRAN.DAT"));
         },
         "KESTRAN.DAT: a file of this directory with 2 names (hard links), a list shared through them", false,
         "note"},
        {"a list shared through a link",
         [](const Sandbox& board) {
             fs::rename(board.at("KESTRAN.DAT"), board.at("SHARED.DAT"));
             fs::create_symlink("SHARED.DAT", board.at("KESTRAN.DAT"));
         },
         "KESTRAN.DAT: 27 bytes, 1 record", true},
        {"the caller's own record on the list, behind another's",
         [](const Sandbox& board) {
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

// A caller's control bytes and at signs are shown as the report shows them.
TEST(SetupCheck, CallerDataIsDefusedOnTheScreen) {
    Sandbox board;
    setUpGoodNode(board);
    board.write("TRIBBS.SYS", dropFile("EVIL\033[2J@X0C", "555-0100", "TOWN\b"));
    RunResult check = runKestranWith(board.path(), {"--check"});
    EXPECT_TRUE(hasFinding(check.output, "note", "caller: name \"EVIL?[2J?X0C\", place \"TOWN?\"")) << check.output;
    EXPECT_EQ(check.output.find('\033'), std::string::npos);
}

// A node that is in the middle of its run holds the list's lock: the check
// says so, and the node's lock stays whole.
TEST(SetupCheck, ALockThatAnotherRunHoldsIsReportedAndKept) {
    Sandbox board;
    setUpGoodNode(board);
    HeldLock lock(board.at("KESTRAN.DAT"));
    const auto before = board.files();
    RunResult check = runKestranWith(board.path(), {"--check"});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_TRUE(hasFinding(check.output, "PROBLEM", "locks: another run holds the lock on KESTRAN.DAT now"))
        << check.output;
    EXPECT_EQ(board.files(), before);
}

// The check's test lock is shared and released at once: it never takes the
// byte from a node that holds it, and leaves it free for the next node.
TEST(SetupCheckLock, TheTestLockIsSharedAndReleasedAtOnce) {
    Sandbox board;
    board.write("KESTRAN.DAT", kOtherRecord);
    const std::string path = board.at("KESTRAN.DAT");
    const sys::FileHandle node = sys::openFile(path, sys::Access::ReadWriteCreate);
    const sys::FileHandle check = sys::openFile(path, sys::Access::ReadOnly);

    EXPECT_EQ(sys::testLockShared(check, path), sys::LockAttempt::Locked);
    EXPECT_EQ(sys::tryLockExclusive(node, path), sys::LockAttempt::Locked) << "the test lock is gone at once";
    EXPECT_EQ(sys::testLockShared(check, path), sys::LockAttempt::HeldElsewhere);
    const sys::FileHandle nextNode = sys::openFile(path, sys::Access::ReadWriteCreate);
    EXPECT_EQ(sys::tryLockExclusive(nextNode, path), sys::LockAttempt::HeldElsewhere) << "the node keeps its lock";

    sys::closeQuietly(nextNode);
    sys::closeQuietly(check);
    sys::closeQuietly(node);
}

// Asking for help or the version in a node's directory is no run: every
// file stays as it was, and the screen is not cleared.
TEST(Options, HelpAndVersionPrintTheirTextAndTouchNothing) {
    Sandbox board;
    setUpGoodNode(board);
    const auto before = board.files();

    RunResult version = runKestranWith(board.path(), {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, std::string("kestran ") + KESTRAN_VERSION + "\n");

    RunResult help = runKestranWith(board.path(), {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output.rfind("Usage: kestran\n", 0), 0u) << help.output;
    for (const char* part : {"--check", "--version", "no arguments", "node's directory", "man kestran", "README"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    EXPECT_EQ(help.output.find('\033'), std::string::npos);
    EXPECT_EQ(board.files(), before);
}

// Hosts may pass a node number or anything else: a run takes no notice,
// and an option after another argument is no option.
TEST(Options, AnyOtherArgumentsStillMakeAnOrdinaryRun) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"1"}, {"-h"}, {"--HELP"}, {"2", "--check"}, {"--version=1"}}) {
        SCOPED_TRACE(arguments.front());
        Sandbox board;
        setUpBoard(board, "555-0100");
        RunResult run = runKestranWith(board.path(), arguments);
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
        EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0100 JOHN SMITH Calling From ANYTOWN\r\n");
    }
}

}  // namespace
}  // namespace kestran
