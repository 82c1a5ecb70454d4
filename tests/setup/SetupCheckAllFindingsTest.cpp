#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/setup/CheckFindings.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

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
