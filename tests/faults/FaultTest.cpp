#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/Board.h"
#include "tests/faults/Launch.h"

namespace kestran::faults {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// One run in the board, its output kept outside the board so that the
// board holds only what the run left.
RunResult runIn(const Sandbox& board, const std::vector<std::string>& environment = {},
          const std::string& readOnlyMount = "") {
    Sandbox outputs;
    Launch launch;
    launch.directory = board.path();
    launch.outputPath = outputs.at("stdout");
    launch.errorPath = outputs.at("stderr");
    launch.environment = environment;
    launch.readOnlyMount = readOnlyMount;
    RunResult ran;
    ran.exitStatus = finish(start(launch));
    ran.output = fileBytes(launch.outputPath);
    ran.errors = fileBytes(launch.errorPath);
    return ran;
}

using Files = std::map<std::string, std::string>;

Files with(Files files, const Files& changes) {
    for (const auto& [name, bytes] : changes) files[name] = bytes;
    return files;
}

Files without(Files files, const std::string& name) {
    files.erase(name);
    return files;
}

struct FaultCase {
    const char* what;
    Files board;
    std::function<void(const Sandbox&)> prepare;  // links, directories and removals
    std::string readOnlyMount;                    // relative to the board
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

TEST(Faults, EachFaultEndsInItsPhaseAndLeavesExactlyWhatWasWritten) {
    const Files known = boardFiles();
    const FaultCase cases[] = {
        {"name list on a full disk", boardFiles("/dev/full"), nullptr, "", Ending::NameList, boardFiles("/dev/full")},
        {"callers log on a full disk", boardFiles("JOKER.DAT", "/dev/full"), nullptr, "", Ending::CallersLog,
         with(boardFiles("JOKER.DAT", "/dev/full"), {{"JOKER.DAT", kNameLine}})},
        {"sysop screen on a full disk", boardFiles("JOKER.DAT", "CALLERS.LOG", "/dev/full"), nullptr, "",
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
    };
    for (const FaultCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        if (test.prepare) test.prepare(board);
        expectCase(test, runIn(board), board);
    }
}

// A read-only file, for root too: a read-only bind mount in a mount
// namespace of the run's own.
TEST(Faults, AReadOnlyFileFailsItsPhaseAndStaysAsItWas) {
    if (!canMountPrivately()) {
        if (std::getenv("CI") != nullptr) FAIL() << "CI must be able to unshare its mount namespace";
        GTEST_SKIP() << "no private mount namespace here (unshare -m is not permitted)";
    }
    const std::string oldReport = dosLines({"AN EARLIER REPORT"});
    const Files logInReadOnlyDirectory =
        with(boardFiles("JOKER.DAT", "LOGS\\CALLERS.LOG"), {{"LOGS/CALLERS.LOG", oldReport}});
    const Files otherList =
        with(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), {{"KESTRAN.DAT", recordOf("X", "555-9999")}});
    const FaultCase cases[] = {
        {"callers log in a read-only directory", logInReadOnlyDirectory, nullptr, "LOGS", Ending::CallersLog,
         with(logInReadOnlyDirectory, {{"JOKER.DAT", kNameLine}})},
        {"read-only phone list and a new number", otherList, nullptr, "KESTRAN.DAT", Ending::CallerAndList, otherList},
        {"read-only phone list and a known number", boardFiles(), nullptr, "KESTRAN.DAT", Ending::CallerAndList,
         boardFiles()},
    };
    for (const FaultCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        RunResult ran = runIn(board, {}, board.at(test.readOnlyMount));
        ASSERT_NE(ran.exitStatus, kMountRefused);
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
    const InjectedCase cases[] = {
        {"configuration unreadable", known, failCall("read", "/KESTRAN.CFG"), Ending::Configuration, known},
        {"drop file unreadable", unknown, failCall("read", "/TRIBBS.SYS"), Ending::CallerAndList, unknown},
        {"phone list unreadable", known, failCall("read", "/KESTRAN.DAT"), Ending::CallerAndList, known},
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
    };
    for (const InjectedCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, test.board);
        expectCase({test.what, {}, nullptr, "", test.ending, test.left}, runIn(board, test.fault), board);
    }
}

}  // namespace
}  // namespace kestran::faults
