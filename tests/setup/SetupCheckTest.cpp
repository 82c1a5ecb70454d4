#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/System.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"
#include "tests/setup/CheckFindings.h"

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

// Set-ups whose fields look like some other field than the caller's: a
// DOOR.SYS under the TRIBBS.SYS name is a problem; a phone or a name that
// may be taken from the wrong line is a note, since some callers do give
// such, and the check goes on.
TEST(SetupCheck, FieldsThatLookMisplacedAreFound) {
    const SetUpCase problems[] = {
        {"a DOOR.SYS of 52 lines under the TRIBBS.SYS name",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", doorSys(52)); },
         "drop file TRIBBS.SYS: line 1 \"COM1:\" names a port, as a DOOR.SYS begins"},
        {"a DOOR.SYS of 16 lines for a local logon",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", doorSys(16, "COM0:")); },
         "end line 1 of KESTRAN.CFG in DOOR.SYS"},
    };
    for (const SetUpCase& setUp : problems) expectCheck(setUp, "PROBLEM", 1);

    const SetUpCase notes[] = {
        {"phone Y", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "Y")); },
         "phone \"Y\": no digit in it, yet checked against the list"},
        {"phone N/A", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "N/A")); },
         "phone \"N/A\": no digit in it"},
        {"phone NONE", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "NONE")); },
         "phone \"NONE\": no digit in it"},
        {"phone 12", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "12")); },
         "phone \"12\": fewer than five letters and digits in it"},
        {"name 38400", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("38400", "555-0100")); },
         "name \"38400\": no letter in it"},
        {"a trailing space on line 1",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS ", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
             if (!kOnWindows) board.write("TRIBBS.SYS ", board.read("TRIBBS.SYS"));
         },
         "line 1, drop file: ends in spaces or dots, which Windows drops from a name: it opens and reads "
         "\"TRIBBS.SYS\""},
    };
    for (const SetUpCase& setUp : notes) expectCheck(setUp, "note", 0);

    // Ordinary callers give no such note.
    for (const char* phone : {"555-0100", "1-800-FLOWERS", "JK5-0100"}) {
        SCOPED_TRACE(phone);
        Sandbox board;
        setUpGoodNode(board);
        board.write("TRIBBS.SYS", dropFile("O'NEIL", phone));
        const RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
        EXPECT_EQ(check.exitStatus, 0);
        EXPECT_TRUE(hasFinding(check.output, "ok", "a number, checked against the list")) << check.output;
        EXPECT_EQ(check.output.find("note    name"), std::string::npos) << check.output;
    }
}

// A line longer than the runs' reader takes is named as such, not as a
// file this user cannot read.
TEST(SetupCheck, AnOverLongLineIsNamedForWhatItIs) {
    const SetUpCase cases[] = {
        {"in KESTRAN.CFG",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", std::string(40000, 'A') + "\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.ANS\r\n");
         },
         "KESTRAN.CFG: line 1 is longer than 32766 bytes"},
        {"in the drop file",
         [](const Sandbox& board) {
             board.write("TRIBBS.SYS", "1\r\n" + std::string(40000, 'N') + "\r\n" + dropFile("X", "555-0100"));
         },
         "drop file TRIBBS.SYS: line 2 is longer than 32766 bytes"},
    };
    for (const SetUpCase& setUp : cases) expectCheck(setUp, "PROBLEM", 1);
}

// The check's output goes to a shell: every byte of a caller's or a file's
// outside printable ASCII is written as \xNN, UTF-8 encoded C1 controls
// and raw ones alike.
TEST(SetupCheck, BytesFromFilesAreShownAsHexEscapes) {
    Sandbox board;
    setUpGoodNode(board);
    board.write("TRIBBS.SYS",
                dropFile("EVIL\033[2J\xC2\x9B"
                         "2J@X0C",
                         "555-0100\x9B", "TOWN\b\x7F"));
    RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
    EXPECT_TRUE(
        hasFinding(check.output, "note", "caller: name \"EVIL\\x1B[2J\\xC2\\x9B2J@X0C\", place \"TOWN\\x08\\x7F\""))
        << check.output;
    EXPECT_TRUE(hasFinding(check.output, "ok", "phone \"555-0100\\x9B\": a number")) << check.output;
    for (const char c : check.output) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 32 && byte <= 126)) << "byte " << int{byte};
    }
}

// The check's lines with what differs between machines masked: the note
// on whom a check as root tests for, and the list's permissions and owner
// (or on Windows its read-only attribute).
std::vector<std::string> maskedFindings(const std::string& output) {
    static const std::regex access(R"(\((mode [0-7]{4}, owner [^,]+, checked as [^)]*\)?|not read-only)\))");
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(output)) {
        if (line.rfind("note    run as root: ", 0) == 0) continue;
        lines.push_back(std::regex_replace(line, access, "(ACCESS)"));
    }
    return lines;
}

// Every line of the check of the good node, masked.
const std::vector<std::string> kGoodNodeFindings = {
    "ok      KESTRAN.CFG: four lines or more, CR LF line ends",
    "ok      KESTRAN.CFG line 1, drop file: \"TRIBBS.SYS\" is TRIBBS.SYS",
    "ok      KESTRAN.CFG line 2, name list: \"JOKER.DAT\" is JOKER.DAT",
    "ok      KESTRAN.CFG line 3, callers log: \"CALLERS.LOG\" is CALLERS.LOG",
    "ok      KESTRAN.CFG line 4, sysop screen: \"SYSOP.ANS\" is SYSOP.ANS",
    "ok      drop file TRIBBS.SYS: found, a TRIBBS.SYS of 10 lines or more",
    "note    caller: name \"JOHN SMITH\", place \"ANYTOWN\"",
    "ok      phone \"555-0100\": a number, checked against the list",
    "note    KESTRAN.DAT: a file of this directory, shared with no other directory",
    "ok      KESTRAN.DAT: writable by this user (ACCESS)",
    "ok      KESTRAN.DAT: 27 bytes, 1 record",
    "ok      locks: the file system of KESTRAN.DAT takes Kestran's lock, and no run holds it now",
    "ok      name list JOKER.DAT: not there yet; the first offence creates it",
    "ok      callers log CALLERS.LOG: not there yet; the first offence creates it",
    "ok      sysop screen SYSOP.ANS: not there yet; the first offence creates it",
    "no problem found",
};

// The good node's lines with each line that starts with a key replaced by
// the lines given for it (none: the line is gone).
std::vector<std::string> goodNodeWith(const std::vector<std::pair<std::string, std::vector<std::string>>>& changes) {
    std::vector<std::string> lines;
    for (const std::string& line : kGoodNodeFindings) {
        bool changed = false;
        for (const auto& [key, replacement] : changes) {
            if (line.rfind(key, 0) != 0) continue;
            lines.insert(lines.end(), replacement.begin(), replacement.end());
            changed = true;
        }
        if (!changed) lines.push_back(line);
    }
    return lines;
}

const std::string kListFacts = "ok      KESTRAN.DAT: 27 bytes, 1 record";
const std::string kSummary = "no problem found";

// Rows whose every line is compared, so that a finding that goes missing,
// or a problem more than the one the row is about, fails: the good node
// itself, list bytes at the edges of their rules, a device as a record
// file, and files the runs' reader gives up on or reads short.
TEST(SetupCheck, EachSetUpGivesExactlyItsFindings) {
    const std::string otherRecords = "555-0198 B Calling From C\r\n" + std::string(kOtherRecord);
    std::string loneCrRecords;
    for (int record = 10; record < 16; ++record)
        loneCrRecords += "555-01" + std::to_string(record) + " CALLER " + std::to_string(record) + " Calling From X\r";
    const std::string dropFileLines = dropFile("JOHN SMITH", "555-0100");
    struct Case {
        const char* what;
        std::function<void(const Sandbox&)> change;
        std::vector<std::string> findings;
        int exitStatus;
        bool linuxOnly = false;
    } cases[] = {
        {"the good node", [](const Sandbox&) {}, kGoodNodeFindings, 0},
        // Records are written over the first Ctrl-Z among the last 128
        // bytes: one exactly that far from the end hides nothing, one a
        // byte further hides what follows.
        {"a Ctrl-Z 128 bytes from the end",
         [](const Sandbox& board) {
             board.write("KESTRAN.DAT", kOtherRecord + std::string("\x1a") + std::string(125, 'B') + "\r\n");
         },
         goodNodeWith({{kListFacts, {"ok      KESTRAN.DAT: 155 bytes, 1 record"}}}), 0},
        {"a Ctrl-Z 129 bytes from the end",
         [](const Sandbox& board) {
             board.write("KESTRAN.DAT", kOtherRecord + std::string("\x1a") + std::string(126, 'B') + "\r\n");
         },
         goodNodeWith({{kListFacts,
                        {"ok      KESTRAN.DAT: 156 bytes, 1 record",
                         "PROBLEM KESTRAN.DAT: a Ctrl-Z at byte 27 hides the 128 bytes behind it; no run reads "
                         "them, nor the records added there: remove that byte"}},
                       {kSummary, {"1 problem found"}}}),
         1},
        // A lone CR ends a line as the runs read it, in the list's
        // wide loop and in its last bytes alike, and so in the count of
        // lines that names a line too long.
        {"records ended by lone CRs",
         [=](const Sandbox& board) { board.write("KESTRAN.DAT", loneCrRecords + otherRecords); },
         goodNodeWith({{kListFacts,
                        {"ok      KESTRAN.DAT: " + std::to_string(loneCrRecords.size() + otherRecords.size()) +
                         " bytes, 8 records"}}}),
         0},
        {"a line too long after lines ended by lone CRs",
         [=](const Sandbox& board) {
             board.write("KESTRAN.DAT", loneCrRecords + std::string(32767, 'X') + "\r\n" + kOtherRecord);
         },
         goodNodeWith(
             {{kListFacts,
               {"ok      KESTRAN.DAT: " + std::to_string(loneCrRecords.size() + 32769 + 27) + " bytes, 6 records",
                "PROBLEM KESTRAN.DAT: line 7 is longer than 32766 bytes; every run fails until that line "
                "is split or shortened"}},
              {kSummary, {"1 problem found"}}}),
         1},
        // Stray NULs are dropped by every run; only a region of them is a
        // lost record.
        {"one NUL in a record",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", std::string("555-0199 A\0 Calling From B\r\n", 28)); },
         goodNodeWith({{kListFacts,
                        {"ok      KESTRAN.DAT: 28 bytes, 1 record",
                         "note    KESTRAN.DAT: 1 zero bytes in runs shorter than 512, the first at byte 10; the "
                         "runs drop them and read the records around them"}}}),
         0},
        {"511 NULs between records",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", kOtherRecord + std::string(511, '\0') + kOtherRecord); },
         goodNodeWith({{kListFacts,
                        {"ok      KESTRAN.DAT: 565 bytes, 2 records",
                         "note    KESTRAN.DAT: 511 zero bytes in runs shorter than 512, the first at byte 27; the "
                         "runs drop them and read the records around them"}}}),
         0},
        {"512 NULs between records",
         [](const Sandbox& board) { board.write("KESTRAN.DAT", kOtherRecord + std::string(512, '\0') + kOtherRecord); },
         goodNodeWith({{kListFacts,
                        {"ok      KESTRAN.DAT: 566 bytes, 2 records",
                         "PROBLEM KESTRAN.DAT: 512 zero bytes from byte 27; what stood there is lost (a crash or a "
                         "full disk while writing): look at it and remove them"}},
                       {kSummary, {"1 problem found"}}}),
         1},
        // The records may go to a character device: a run writes them
        // there as to a file.
        {"the callers log on /dev/null",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "JOKER.DAT", "/dev/null", "SYSOP.ANS"}));
         },
         goodNodeWith(
             {{"ok      KESTRAN.CFG line 3", {"ok      KESTRAN.CFG line 3, callers log: \"/dev/null\" is /dev/null"}},
              {"ok      callers log", {"ok      callers log /dev/null: a device, writable"}}}),
         0, true},
        // A readable file the reader gives up on or reads no line of is
        // named for what it holds, not as one this user cannot read.
        {"a configuration that is one Ctrl-Z",
         [](const Sandbox& board) { board.write("KESTRAN.CFG", "\x1a"); },
         {"PROBLEM KESTRAN.CFG: 0 lines; it needs four: the drop file, the name list, the callers log, the sysop "
          "screen",
          "note    KESTRAN.DAT: a file of this directory, shared with no other directory",
          "ok      KESTRAN.DAT: writable by this user (ACCESS)", kListFacts,
          "ok      locks: the file system of KESTRAN.DAT takes Kestran's lock, and no run holds it now",
          "1 problem found"},
         1},
        {"a configuration whose line 2 is 40000 bytes",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG",
                         "TRIBBS.SYS\r\n" + std::string(40000, 'A') + "\r\nCALLERS.LOG\r\nSYSOP.ANS\r\n");
         },
         {"PROBLEM KESTRAN.CFG: line 2 is longer than 32766 bytes, more than the runs read; every run fails: write "
          "the four file names, one a line",
          "note    KESTRAN.DAT: a file of this directory, shared with no other directory",
          "ok      KESTRAN.DAT: writable by this user (ACCESS)", kListFacts,
          "ok      locks: the file system of KESTRAN.DAT takes Kestran's lock, and no run holds it now",
          "1 problem found"},
         1},
        {"a drop file whose line 2 is 40000 bytes",
         [=](const Sandbox& board) {
             board.write("TRIBBS.SYS", "1\r\n" + std::string(40000, 'N') + "\r\n" + dropFileLines);
         },
         goodNodeWith({{"ok      drop file",
                        {"PROBLEM drop file TRIBBS.SYS: line 2 is longer than 32766 bytes, more than the runs read; "
                         "every run fails: it is another kind of file"}},
                       {"note    caller", {}},
                       {"ok      phone", {}},
                       {kSummary, {"1 problem found"}}}),
         1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        if (test.linuxOnly && kOnWindows) continue;
        const RunResult check = checkChangedNode(test.change);
        EXPECT_EQ(check.exitStatus, test.exitStatus);
        EXPECT_EQ(maskedFindings(check.output), test.findings) << check.output;
    }
}

}  // namespace
}  // namespace kestran
