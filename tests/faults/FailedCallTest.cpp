#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "io/TextFile.h"
#include "tests/faults/Expect.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// A system call that fails, or answers as a file system without locks or a
// directory that cannot be listed does, for one file of one phase.

namespace kestran::faults {
namespace {

using namespace testing;

struct InjectedCase {
    const char* what;
    Files board;
    std::vector<std::string> fault;
    Ending ending;
    Files left;
};

// Each phase's own file fails in one system call; the run ends with that
// phase's lines and no file holds more than reached it before the failure.
TEST(Faults, AFailedSystemCallEndsTheRunInThePhaseOfItsFile) {
    const Files known = boardFiles();
    const Files unknown = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false);
    const Files nameLeft = with(known, {{"JOKER.DAT", kNameLine}});
    const Files reportLeft = with(nameLeft, {{"CALLERS.LOG", maskedReport(kName, kPhone)}});
    const Files devices = boardFiles("/dev/null", "/dev/null", "/dev/null");
    std::string longList;
    while (longList.size() < 3 * TextFile::kReadBufferSize)
        longList += recordOf("OTHER CALLER", "777-" + std::to_string(1000 + longList.size() % 9000));
    const Files longKnown = with(known, {{"KESTRAN.DAT", longList + recordOf("OTHER NAME", kPhone)}});
    const Files anotherListed = with(unknown, {{"KESTRAN.DAT", recordOf("OTHER CALLER", "555-0199")}});
    const Files caught = with(reportLeft, {{"SYSOP.ANS", maskedNotice(kName, kPhone)}});
    const Files returning = with(unknown, {{"KESTRAN.DAT", recordOf(kName, kPhone)}});
    const InjectedCase cases[] = {
        {"configuration unreadable", known, failCall("read", "/KESTRAN.CFG"), Ending::Configuration, known},
        {"drop file unreadable", unknown, failCall("read", "/TRIBBS.SYS"), Ending::CallerAndList, unknown},
        {"phone list unreadable", known, failCall("read", "/KESTRAN.DAT"), Ending::CallerAndList, known},
        // A read error is never taken for the end of the list, which would
        // make a known number new: neither the scan's first read nor one
        // after several buffers of it, with the caller's record behind it.
        {"phone list unreadable from the scan's first read", known, failCall("read-through", "/KESTRAN.DAT"),
         Ending::CallerAndList, known},
        {"phone list unreadable part-way through the scan", longKnown, failCall("read-through", "/KESTRAN.DAT", 2),
         Ending::CallerAndList, longKnown},
        // Nor is one in what a new number reads after its scan (one read
        // of a short list), of the records other runs appended meanwhile.
        {"phone list unreadable after the scan, at what came since", anotherListed,
         failCall("read-through", "/KESTRAN.DAT", 1), Ending::CallerAndList, anotherListed},
        {"phone list cannot be opened", unknown, failCall("open", "KESTRAN.DAT"), Ending::CallerAndList, unknown},
        {"new record cannot be written", unknown, failCall("write", "/KESTRAN.DAT"), Ending::CallerAndList,
         with(unknown, {{"KESTRAN.DAT", ""}})},
        {"name fails once at close", known, failCall("write", "/JOKER.DAT", 0, 1), Ending::NameList,
         with(known, {{"JOKER.DAT", ""}})},
        {"name list cannot be opened", known, failCall("open", "JOKER.DAT"), Ending::NameList, known},
        // A record reaches its file in one write, whole or not at all: a
        // failure part-way takes out what landed.
        {"the disk fills up part-way through the report", known, failCall("write-part", "/CALLERS.LOG"),
         Ending::CallersLog, with(nameLeft, {{"CALLERS.LOG", ""}})},
        {"the disk fills up part-way through the notice", known, failCall("write-part", "/SYSOP.ANS"),
         Ending::SysopScreen, with(reportLeft, {{"SYSOP.ANS", ""}})},
        // Failed output is dropped: a later write that would succeed does
        // not bring it back, not even when the file is closed at exit.
        {"report fails once", known, failCall("write", "/CALLERS.LOG", 0, 1), Ending::CallersLog,
         with(nameLeft, {{"CALLERS.LOG", ""}})},
        {"notice fails once", known, failCall("write", "/SYSOP.ANS", 0, 1), Ending::SysopScreen,
         with(reportLeft, {{"SYSOP.ANS", ""}})},
        {"sysop screen cannot be created", known, failCall("open", "SYSOP.ANS"), Ending::SysopScreen, reportLeft},
        // A device is opened without waiting, as every file is, but it is
        // written waiting: a busy printer takes the records once it has
        // room, rather than failing the run at once.
        {"the records on a busy device", devices, failCall("write-busy", "/dev/null"), Ending::Duplicate, devices},
        // A close that fails may have lost what was written (a network
        // file system, a quota): the step fails, whatever the file holds.
        {"new record fails at close", unknown, failCall("close", "/KESTRAN.DAT"), Ending::CallerAndList,
         with(unknown, {{"KESTRAN.DAT", recordOf(kName, kPhone)}})},
        {"name list fails at close", known, failCall("close", "/JOKER.DAT"), Ending::NameList, nameLeft},
        {"report fails at close", known, failCall("close", "/CALLERS.LOG"), Ending::CallersLog, reportLeft},
        {"notice fails at close", known, failCall("close", "/SYSOP.ANS"), Ending::SysopScreen, caught},
        // Of a file only read, nothing can be lost: its close is no failure.
        {"the configuration fails at close", known, failCall("close", "/KESTRAN.CFG"), Ending::Duplicate, caught},
        {"the drop file fails at close", known, failCall("close", "/TRIBBS.SYS"), Ending::Duplicate, caught},
        {"a known number's list fails at close", known, failCall("close", "/KESTRAN.DAT"), Ending::Duplicate, caught},
        {"a returning member's list fails at close", returning, failCall("close", "/KESTRAN.DAT"),
         Ending::ReturningMember, returning},
    };
    for (const InjectedCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        expectCase({test.what, {}, nullptr, "", test.ending, test.left}, runIn(board, {.environment = test.fault}),
                   board);
    }
}

// A full disk part-way through a record takes the record out again, the
// Ctrl-Z and the bytes after it that it overwrote included, so that the
// next caller's record is not glued onto a fragment.
TEST(Faults, ARecordCutShortByAFullDiskIsTakenOutAndTheNextCallerIsWhole) {
    const std::string oldList = recordOf("OTHER", "555-0199") + "\x1a" "OLD TAIL";
    const Files unknown = with(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), {{"KESTRAN.DAT", oldList}});
    Sandbox board;
    setUp(board, unknown);
    expectCase({"the new record fails part-way", {}, nullptr, "", Ending::CallerAndList, unknown},
               runIn(board, {.environment = failCall("write-part", "/KESTRAN.DAT")}), board);

    const Files recorded = with(unknown, {{"KESTRAN.DAT", recordOf("OTHER", "555-0199") + recordOf(kName, kPhone)}});
    expectCase({"the next run", {}, nullptr, "", Ending::NewNumber, recorded}, runIn(board), board);

    // A name list that already holds a name keeps exactly that.
    Sandbox known;
    setUp(known, with(boardFiles(), {{"JOKER.DAT", dosLines({"EARLIER"})}}));
    RunResult ran = runIn(known, {.environment = failCall("write-part", "/JOKER.DAT")});
    EXPECT_EQ(ran.output, screenOf(Ending::NameList));
    EXPECT_EQ(known.read("JOKER.DAT"), dosLines({"EARLIER"}));
}

// A SIGTERM between a record's first write and its last ends the run only
// once the record is whole.
TEST(Faults, TerminationDuringARecordWaitsUntilItIsWhole) {
    Sandbox known;
    setUp(known, boardFiles());
    RunResult ran = runIn(known, {.environment = failCall("write-term", "/JOKER.DAT")});
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(known.read("JOKER.DAT"), kNameLine);
    EXPECT_FALSE(known.exists("CALLERS.LOG")) << "the run ended after the name";
    EXPECT_EQ(ran.output.find("ADDING TO CALLERS.LOG"), std::string::npos);

    Sandbox unknown;
    setUp(unknown, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    EXPECT_EQ(runIn(unknown, {.environment = failCall("write-term", "/KESTRAN.DAT")}).exitStatus, 0);
    EXPECT_EQ(unknown.read("KESTRAN.DAT"), recordOf(kName, kPhone));
}

// The system's answers that are not failures of the file: a file system
// without locks is used unlocked; a directory that cannot be listed fails
// the open rather than create a second file beside one in another case; a
// mode without write bits is read-only for root too.
TEST(Faults, LocksListingsAndWriteBitsThatTheSystemRefuses) {
    const Files known = boardFiles();
    const Files unknown = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false);
    const Files lowerCaseList = with(without(known, "KESTRAN.DAT"), {{"kestran.dat", recordOf("OTHER", kPhone)}});
    const Files lowerCaseNames = with(known, {{"joker.dat", dosLines({"EARLIER"})}});
    struct Case {
        const char* what;
        Files board;
        std::vector<std::string> fault;
        const char* readOnlyFile;
        Ending ending;
        Files left;
    } cases[] = {
        {"no locks for the list", unknown, failCall("lock", "/KESTRAN.DAT"), nullptr, Ending::NewNumber,
         with(unknown, {{"KESTRAN.DAT", recordOf(kName, kPhone)}})},
        {"no locks for the records", known, failCall("lock", ".LOG"), nullptr, Ending::Duplicate,
         with(known, {{"JOKER.DAT", kNameLine},
                      {"CALLERS.LOG", maskedReport(kName, kPhone)},
                      {"SYSOP.ANS", maskedNotice(kName, kPhone)}})},
        {"the list only in lower case, the directory unlistable", lowerCaseList, failCall("opendir", "."), nullptr,
         Ending::CallerAndList, lowerCaseList},
        {"the name list only in lower case, the directory unlistable", lowerCaseNames, failCall("opendir", "."),
         nullptr, Ending::NameList, lowerCaseNames},
        {"a name list without write bits", with(known, {{"JOKER.DAT", ""}}), {}, "JOKER.DAT", Ending::NameList,
         with(known, {{"JOKER.DAT", ""}})},
        {"a phone list without write bits", known, {}, "KESTRAN.DAT", Ending::CallerAndList, known},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        if (test.readOnlyFile) ::chmod(board.at(test.readOnlyFile).c_str(), 0444);
        expectCase({test.what, {}, nullptr, "", test.ending, test.left}, runIn(board, {.environment = test.fault}),
                   board);
    }
}

}  // namespace
}  // namespace kestran::faults
