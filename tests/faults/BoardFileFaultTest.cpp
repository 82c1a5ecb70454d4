#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/faults/Expect.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// Board files that are not what the configuration promises: a device, a
// FIFO, a socket or a directory in a file's place, a link to nothing, a
// file or directory the run may not write.

namespace kestran::faults {
namespace {

using namespace testing;

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace kestran::faults
