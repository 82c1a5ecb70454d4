#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "io/TextFile.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/faults/Launch.h"

namespace kestran::faults {
namespace {

using namespace testing;

namespace fs = std::filesystem;

struct FaultCase {
    const char* what;
    Files board;
    std::function<void(const Sandbox&)> prepare;  // links, directories and removals
    std::string unwritable;                       // relative to the board: no write permission for the run
    Ending ending;
    Files left;  // every regular file afterwards, clock digits masked
};

void expectCase(const FaultCase& test, const RunResult& ran, const Sandbox& board) {
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.errors, "");
    EXPECT_EQ(ran.output, screenOf(test.ending));
    EXPECT_EQ(maskedFiles(board), test.left);
}

const std::string kNameLine = dosLines({kName});

void makeFifo(const Sandbox& board, const std::string& name) {
    ASSERT_EQ(::mkfifo(board.at(name).c_str(), 0644), 0) << name;
}

void makeSocket(const Sandbox& board, const std::string& name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string path = board.at(name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(Faults, EachFaultEndsInItsPhaseAndLeavesExactlyWhatWasWritten) {
    const Files known = boardFiles();
    const Files unknown = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false);
    auto link = [](const char* name, const char* target) {
        return [=](const Sandbox& board) { fs::create_symlink(target, board.at(name)); };
    };
    const FaultCase cases[] = {
        {"name list on /dev/full, not the null device", boardFiles("/dev/full"), nullptr, "", Ending::NameList,
         boardFiles("/dev/full")},
        {"callers log on /dev/full", boardFiles("JOKER.DAT", "/dev/full"), nullptr, "", Ending::CallersLog,
         with(boardFiles("JOKER.DAT", "/dev/full"), {{"JOKER.DAT", kNameLine}})},
        {"sysop screen on /dev/full", boardFiles("JOKER.DAT", "CALLERS.LOG", "/dev/full"), nullptr, "",
         Ending::SysopScreen,
         with(boardFiles("JOKER.DAT", "CALLERS.LOG", "/dev/full"),
              {{"JOKER.DAT", kNameLine}, {"CALLERS.LOG", maskedReport(kName, kPhone)}})},
        {"callers log in a missing directory", boardFiles("JOKER.DAT", "NOWHERE\\CALLERS.LOG"), nullptr, "",
         Ending::CallersLog, with(boardFiles("JOKER.DAT", "NOWHERE\\CALLERS.LOG"), {{"JOKER.DAT", kNameLine}})},
        {"empty sysop screen name", boardFiles("JOKER.DAT", "CALLERS.LOG", ""), nullptr, "", Ending::SysopScreen,
         with(boardFiles("JOKER.DAT", "CALLERS.LOG", ""),
              {{"JOKER.DAT", kNameLine}, {"CALLERS.LOG", maskedReport(kName, kPhone)}})},
        {"a directory where the name list should be", known,
         [](const Sandbox& board) { fs::create_directory(board.at("JOKER.DAT")); }, "", Ending::NameList, known},
        {"a directory where the phone list should be", boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false),
         [](const Sandbox& board) { fs::create_directory(board.at("KESTRAN.DAT")); }, "", Ending::CallerAndList,
         boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false)},
        {"a drop file that vanished behind its link", boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false),
         [](const Sandbox& board) {
             fs::rename(board.at("TRIBBS.SYS"), board.at("GONE.SYS"));
             fs::create_symlink("GONE.SYS", board.at("TRIBBS.SYS"));
             fs::remove(board.at("GONE.SYS"));
         },
         "", Ending::CallerAndList, without(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), "TRIBBS.SYS")},
        // Only regular files are read: a FIFO would block the open for
        // ever, a device never end or never keep a record. The records may
        // go to a character device such as /dev/null, not to a FIFO or a
        // socket.
        {"a FIFO as the configuration", without(known, "KESTRAN.CFG"),
         [](const Sandbox& board) { makeFifo(board, "KESTRAN.CFG"); }, "", Ending::Configuration,
         without(known, "KESTRAN.CFG")},
        {"a FIFO as the drop file", without(unknown, "TRIBBS.SYS"),
         [](const Sandbox& board) { makeFifo(board, "TRIBBS.SYS"); }, "", Ending::CallerAndList,
         without(unknown, "TRIBBS.SYS")},
        {"a FIFO as the phone list", unknown, [](const Sandbox& board) { makeFifo(board, "KESTRAN.DAT"); }, "",
         Ending::CallerAndList, unknown},
        {"the phone list on /dev/zero", unknown, link("KESTRAN.DAT", "/dev/zero"), "", Ending::CallerAndList, unknown},
        {"the phone list on /dev/null", unknown, link("KESTRAN.DAT", "/dev/null"), "", Ending::CallerAndList, unknown},
        {"a FIFO as the name list", known, [](const Sandbox& board) { makeFifo(board, "JOKER.DAT"); }, "",
         Ending::NameList, known},
        {"a socket as the callers log", known, [](const Sandbox& board) { makeSocket(board, "CALLERS.LOG"); }, "",
         Ending::CallersLog, with(known, {{"JOKER.DAT", kNameLine}})},
        {"the records on /dev/null", boardFiles("/dev/null", "/dev/null", "/dev/null"), nullptr, "", Ending::Duplicate,
         boardFiles("/dev/null", "/dev/null", "/dev/null")},
    };
    for (const FaultCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        if (test.prepare) test.prepare(board);
        expectCase(test, runIn(board), board);
    }
}

// A file name that is a symbolic link to nothing (a mistyped link to the
// shared list, one level up in the node's board) is never created through
// the link: its phase fails, the link stays as it was and no file appears
// where it points, nor anywhere else.
TEST(Faults, ALinkToAMissingFileFailsItsPhaseAndCreatesNothing) {
    const Files known = boardFiles();
    const Files unknown = without(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), "KESTRAN.DAT");
    const Files nameLeft = with(known, {{"JOKER.DAT", kNameLine}});
    const Files reportLeft = with(nameLeft, {{"CALLERS.LOG", maskedReport(kName, kPhone)}});
    struct Case {
        const char* name;
        Files board;
        Ending ending;
        Files left;
    } cases[] = {
        {"KESTRAN.DAT", unknown, Ending::CallerAndList, unknown},
        {"JOKER.DAT", known, Ending::NameList, known},
        {"CALLERS.LOG", known, Ending::CallersLog, nameLeft},
        {"SYSOP.ANS", known, Ending::SysopScreen, reportLeft},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Sandbox board;
        setUp(board, test.board);
        fs::create_directory(board.at("SHARED"));
        const std::string target = std::string("SHARED/") + test.name;
        fs::create_symlink(target, board.at(test.name));
        expectCase({test.name, {}, nullptr, "", test.ending, test.left}, runIn(board), board);
        EXPECT_TRUE(fs::is_symlink(board.at(test.name)));
        EXPECT_EQ(fs::read_symlink(board.at(test.name)), target);
        EXPECT_FALSE(fs::exists(fs::symlink_status(board.at(target))));
    }
}

// A file or directory the run's user may not write, root too: a run as
// root gives up overriding file permissions, so that they bind it as they
// bind the host's user. A file keeps a write bit (its group's), since a
// file without any is refused before it is opened.
TEST(Faults, AReadOnlyFileFailsItsPhaseAndStaysAsItWas) {
    if (!canRunAsAnyUser()) {
        if (inContinuousIntegration()) FAIL() << "CI must let root give up its capabilities";
        GTEST_SKIP() << "a permission this machine lacks: root may not give up overriding file permissions";
    }
    const std::string oldReport = dosLines({"AN EARLIER REPORT"});
    const Files logInDirectory = boardFiles("JOKER.DAT", "LOGS\\CALLERS.LOG");
    const Files oldLog = with(logInDirectory, {{"LOGS/CALLERS.LOG", oldReport}});
    const Files otherList =
        with(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), {{"KESTRAN.DAT", recordOf("X", "555-9999")}});
    auto logs = [](const Sandbox& board) { fs::create_directory(board.at("LOGS")); };
    const FaultCase cases[] = {
        {"callers log to be created in a read-only directory", logInDirectory, logs, "LOGS", Ending::CallersLog,
         with(logInDirectory, {{"JOKER.DAT", kNameLine}})},
        {"read-only callers log", oldLog, nullptr, "LOGS/CALLERS.LOG", Ending::CallersLog,
         with(oldLog, {{"JOKER.DAT", kNameLine}})},
        {"read-only phone list and a new number", otherList, nullptr, "KESTRAN.DAT", Ending::CallerAndList, otherList},
        {"read-only phone list and a known number", boardFiles(), nullptr, "KESTRAN.DAT", Ending::CallerAndList,
         boardFiles()},
    };
    for (const FaultCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        if (test.prepare) test.prepare(board);
        const std::string unwritable = board.at(test.unwritable);
        ASSERT_EQ(::chmod(unwritable.c_str(), fs::is_directory(unwritable) ? 0555 : 0464), 0);
        RunResult ran = runIn(board, {.asAnyUser = true});
        ASSERT_NE(ran.exitStatus, kOverrideKept);
        expectCase(test, ran, board);
    }
}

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

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A node stopped while it holds a lock holds up the others for a bounded
// time only; then they fail in their phase and write nothing. A file that
// fails for another reason fails before any wait.
TEST(Faults, ALockHeldForGoodEndsTheWaitInTheBoundAndWritesNothing) {
    const Files unknown = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false);
    Sandbox listBoard;
    setUp(listBoard, with(unknown, {{"KESTRAN.DAT", ""}}));
    HeldLock listLock(listBoard.at("KESTRAN.DAT"));
    Sandbox nameBoard;
    setUp(nameBoard, with(boardFiles(), {{"JOKER.DAT", ""}}));
    HeldLock nameLock(nameBoard.at("JOKER.DAT"));

    // A reader that never lets go: a new number scans beside it, then
    // waits to write.
    Sandbox readBoard;
    setUp(readBoard, with(unknown, {{"KESTRAN.DAT", ""}}));
    HeldLock readLock(readBoard.at("KESTRAN.DAT"), HeldLock::Mode::Shared);

    // The test copy of kestran waits KESTRAN_TEST_LOCK_WAIT_MS, not the
    // shipped ten seconds.
    const Launch shortWait{.program = KESTRAN_SHORT_WAIT_BINARY};
    const auto start = std::chrono::steady_clock::now();
    RunResult list = runIn(listBoard, shortWait);
    RunResult name = runIn(nameBoard, shortWait);
    RunResult read = runIn(readBoard, shortWait);
    const double waited = secondsSince(start);
    const double bound = KESTRAN_TEST_LOCK_WAIT_MS / 1000.0;
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.output, screenOf(Ending::CallerAndList));
    EXPECT_EQ(listBoard.read("KESTRAN.DAT"), "");
    EXPECT_EQ(name.output, screenOf(Ending::NameList));
    EXPECT_EQ(nameBoard.read("JOKER.DAT"), "");
    EXPECT_EQ(read.exitStatus, 0);
    EXPECT_EQ(read.output, screenOf(Ending::CallerAndList));
    EXPECT_EQ(readBoard.read("KESTRAN.DAT"), "");
    EXPECT_GE(waited, 3 * bound - 0.1) << "each run waits out its bound for the lock";
    EXPECT_LT(waited, 3 * bound + 60.0);

    // Read-only and locked: no wait at all, which a bound of five seconds
    // shows against the shipped program's ten seconds of a wait.
    Sandbox readOnly;
    setUp(readOnly, boardFiles());
    HeldLock readOnlyLock(readOnly.at("KESTRAN.DAT"));
    ::chmod(readOnly.at("KESTRAN.DAT").c_str(), 0444);
    const auto readOnlyStart = std::chrono::steady_clock::now();
    EXPECT_EQ(runIn(readOnly).output, screenOf(Ending::CallerAndList));
    EXPECT_LT(secondsSince(readOnlyStart), 5.0) << "a read-only list fails before any wait";
}

// Each record step may wait for another node's lock: the box line that
// names the step is on the screen before that wait, not only once the wait
// is over (nor lost when the run is ended during it).
TEST(Faults, TheLineOfARecordStepIsShownBeforeItsLockWait) {
    const struct {
        const char* file;
        std::string line;
    } cases[] = {
        {"JOKER.DAT", "| ADDING NAME TO JOKER.DAT !!!     |"},
        {"CALLERS.LOG", "| ADDING TO CALLERS.LOG !!!        |"},
        {"SYSOP.ANS", "| CREATING SYSOP LOGON SCREEN !!!  |"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        Sandbox board;
        setUp(board, with(boardFiles(), {{test.file, ""}}));
        auto lock = std::make_unique<HeldLock>(board.at(test.file));
        StartedRun run(board, {});
        // Well within the run's ten seconds of waiting for the lock.
        const auto start = std::chrono::steady_clock::now();
        std::string shown;
        while (shown.find(test.line) == std::string::npos && secondsSince(start) < 5.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            shown = fileBytes(run.launch.outputPath);
        }
        EXPECT_NE(shown.find(test.line), std::string::npos) << "not on the screen during the wait:\n" << shown;
        lock.reset();
        const RunResult ran = run.finished();
        EXPECT_EQ(ran.output, screenOf(Ending::Duplicate));
    }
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
