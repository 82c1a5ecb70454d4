#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/Expect.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// Appends that meet what a busy board does to its files: lines without
// their line ends, nodes on a file system without locks, a file-size limit,
// a umask, a sysop who runs it as root in the host user's directory, and
// an exception that is not a file failure.

namespace kestran::faults {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// A hand-edited list whose last line has no line end would get the next
// record glued onto it; with a long caller that line would be too long to
// read, and every later run would fail.
TEST(Appends, ARecordAfterAnUnendedLastLineKeepsTheListReadable) {
    const std::string edited = "555-0100 JOHN SMITH Calling From ANYTOWN";
    Sandbox board;
    setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    board.write("KESTRAN.DAT", edited);
    board.write("TRIBBS.SYS", dropFile(std::string(30000, 'N'), "555-0123", std::string(30000, 'P')));
    expectRun(runIn(board), Ending::NewNumber);
    EXPECT_EQ(board.read("KESTRAN.DAT").substr(0, edited.size() + 2), edited + "\r\n");

    board.write("TRIBBS.SYS", dropFile(kName, "555-0100"));
    expectRun(runIn(board), Ending::Duplicate);
}

// Where the file system has no locks, two nodes may scan and write at
// once; each record still lands at the end, after the other's.
TEST(Appends, TwoUnlockedNodesWritingAtOnceKeepBothRecords) {
    Sandbox first;
    Sandbox second;
    setUp(first, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    first.write("KESTRAN.DAT", "");
    setUp(second, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    second.write("TRIBBS.SYS", dropFile("OTHER CALLER", "555-0177"));
    fs::create_symlink(first.at("KESTRAN.DAT"), second.at("KESTRAN.DAT"));

    CallGate firstGate;
    CallGate secondGate;
    auto unlockedAndHeld = [](const CallGate& gate) {
        std::vector<std::string> environment = failCall("lock", "/KESTRAN.DAT");
        for (const std::string& entry : holdCall("write", "/KESTRAN.DAT", gate)) environment.push_back(entry);
        return environment;
    };
    StartedRun firstRun(first, {.environment = unlockedAndHeld(firstGate)});
    StartedRun secondRun(second, {.environment = unlockedAndHeld(secondGate)});
    // Both have scanned the list and are about to write their records.
    firstGate.waitUntilReached();
    secondGate.waitUntilReached();
    firstGate.release();
    secondGate.release();
    expectRun(firstRun.finished(), Ending::NewNumber);
    expectRun(secondRun.finished(), Ending::NewNumber);
    const std::string list = first.read("KESTRAN.DAT");
    const std::string mine = recordOf(kName, kPhone);
    const std::string other = recordOf("OTHER CALLER", "555-0177");
    EXPECT_TRUE(list == mine + other || list == other + mine) << list;
}

// A list that a file-size limit may stop just past its end while the
// screen's own file, under the same limit, stays whole.
std::string listLongerThanTheScreen() {
    std::string list;
    for (int caller = 0; caller < 20; ++caller) list += recordOf("CALLER", "555-01" + std::to_string(10 + caller));
    return list;
}

// A file-size limit (ulimit -f) stops the write part-way through the
// record: the run fails in its phase as on a full disk, and the record is
// taken out, so that the next caller's record is whole.
TEST(Appends, AFileSizeLimitPartWayThroughARecordFailsThePhase) {
    const std::string list = listLongerThanTheScreen();
    const Files unknown = with(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), {{"KESTRAN.DAT", list}});
    Sandbox board;
    setUp(board, unknown);
    ASSERT_GT(list.size(), screenOf(Ending::CallerAndList).size()) << "the screen's own file stays under the limit";
    expectRun(runIn(board, {.fileSizeLimit = static_cast<long>(list.size()) + 10}), Ending::CallerAndList);
    EXPECT_EQ(board.read("KESTRAN.DAT"), list);

    expectRun(runIn(board), Ending::NewNumber);
    EXPECT_EQ(board.read("KESTRAN.DAT"), list + recordOf(kName, kPhone));
}

// When even the put-back fails, the run still ends in its phase with
// status 0; the fragment left behind does not join the next record.
TEST(Appends, AFailedPutBackStillEndsInThePhaseAndTheNextRecordIsWhole) {
    const std::string list = listLongerThanTheScreen();
    Sandbox board;
    setUp(board, with(boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false), {{"KESTRAN.DAT", list}}));
    // Short of the whole number, which would make the fragment a match.
    const long limit = static_cast<long>(list.size()) + 5;
    ASSERT_GT(limit, static_cast<long>(screenOf(Ending::CallerAndList).size()));
    expectRun(runIn(board, {.environment = failCall("truncate", "/KESTRAN.DAT"), .fileSizeLimit = limit}),
              Ending::CallerAndList);
    const std::string fragment = recordOf(kName, kPhone).substr(0, 5);
    EXPECT_EQ(board.read("KESTRAN.DAT"), list + fragment) << "the record's first bytes up to the limit";

    expectRun(runIn(board), Ending::NewNumber);
    EXPECT_EQ(board.read("KESTRAN.DAT"), list + fragment + "\r\n" + recordOf(kName, kPhone));
}

// Under umask 0222 a file created without its owner's write bit would be
// refused as read-only on this run and every later one.
TEST(Appends, FilesCreatedUnderAUmaskWithoutWriteBitsCanBeWritten) {
    Sandbox board;
    setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    // The run's own umask only: the test's files, its output among them,
    // are made as usual.
    expectRun(runIn(board, {.umask = 0222}), Ending::NewNumber);
    board.write("TRIBBS.SYS", dropFile("ANOTHER CALLER", kPhone));
    expectRun(runIn(board, {.umask = 0222}), Ending::Duplicate);
    for (const char* name : {"KESTRAN.DAT", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}) {
        SCOPED_TRACE(name);
        struct stat status {};
        ASSERT_EQ(::stat(board.at(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u) << "the owner's write bit, and the rest as the umask gives";
    }
}

struct Owner {
    uid_t user;
    gid_t group;
    bool operator==(const Owner&) const = default;
};

Owner ownerOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    return {status.st_uid, status.st_gid};
}

void giveTo(const std::string& path, Owner owner) { ASSERT_EQ(::chown(path.c_str(), owner.user, owner.group), 0); }

// A sysop who runs kestran by hand as root in a node directory that belongs
// to the host's user: the run acts as that user, so the files it creates
// are his and his group's, wherever they lie, and the host's later runs,
// as that user, can still write them. In the directory of root's own board
// they stay root's.
TEST(Appends, FilesRootCreatesInAHostUsersDirectoryBelongToItsOwner) {
    if (skipUnlessRoot())
        GTEST_SKIP() << "a permission this machine lacks: only root may create files for another user";
    // Users that need no entry in the system's user list, whose group is
    // then the node directory's; the log directory has a group of its own,
    // which the files in it do not take.
    const Owner host{4242, 4243};
    const Owner logs{4242, 4244};
    const Owner root{0, 0};
    // The host's user must reach the program wherever the build lies.
    Sandbox programs;
    ASSERT_EQ(::chmod(programs.path().c_str(), 0755), 0);
    const std::string program = programs.at("kestran");
    fs::copy_file(KESTRAN_BINARY, program);

    for (const bool hostsBoard : {true, false}) {
        SCOPED_TRACE(hostsBoard ? "the host user's board" : "root's own board");
        const Owner expected = hostsBoard ? host : root;
        Sandbox board;
        setUp(board, boardFiles("JOKER.DAT", "LOGS\\CALLERS.LOG", "SYSOP.ANS", false));
        fs::create_directory(board.at("LOGS"));
        if (hostsBoard) {
            for (const char* name : {"", "/KESTRAN.CFG", "/TRIBBS.SYS"}) giveTo(board.path() + name, host);
            giveTo(board.at("LOGS"), logs);
        }
        expectRun(runIn(board, {.program = program}), Ending::NewNumber);
        board.write("TRIBBS.SYS", dropFile("ANOTHER CALLER", kPhone));
        expectRun(runIn(board, {.program = program}), Ending::Duplicate);
        for (const char* name : {"KESTRAN.DAT", "JOKER.DAT", "SYSOP.ANS"})
            EXPECT_EQ(ownerOf(board.at(name)), expected) << name;
        EXPECT_EQ(ownerOf(board.at("LOGS/CALLERS.LOG")), expected);
        if (!hostsBoard) continue;

        // The host's own runs afterwards: a caller caught again and a new
        // caller recorded, in the files root created.
        const Launch asHost{
            .user = static_cast<int>(host.user), .group = static_cast<int>(host.group), .program = program};
        board.write("TRIBBS.SYS", dropFile("A THIRD CALLER", kPhone));
        expectRun(runIn(board, asHost), Ending::Duplicate);
        board.write("TRIBBS.SYS", dropFile("JANE Q CALLER", "555-0142"));
        expectRun(runIn(board, asHost), Ending::NewNumber);
        EXPECT_EQ(board.read("KESTRAN.DAT"), recordOf(kName, kPhone) + recordOf("JANE Q CALLER", "555-0142"));
        EXPECT_EQ(board.read("JOKER.DAT"), dosLines({"ANOTHER CALLER", "A THIRD CALLER"}));
        const std::string listed = kPhone + " " + kName + " Calling From ANYTOWN";
        EXPECT_EQ(masked(board.read("LOGS/CALLERS.LOG")),
                  maskedReport("ANOTHER CALLER", kPhone, listed) + maskedReport("A THIRD CALLER", kPhone, listed));
    }
}

// An exception that is not a file failure, thrown in the middle of the
// callers-log step: the run ends in that phase's lines with status 0, the
// name written before stays, and none of the report reaches the file, not
// even when the file is closed at the end.
TEST(Appends, AnUnexpectedExceptionInAStepEndsInItsPhase) {
    if (!KESTRAN_SHARES_CXX_RUNTIME)
        GTEST_SKIP() << "kestran links its own C++ run-time here, which a preloaded library cannot throw into; "
                        "the sanitizer build runs this test";
    Sandbox board;
    setUp(board, boardFiles());
    expectRun(runIn(board, {.environment = throwFromWrite("/CALLERS.LOG")}), Ending::CallersLog);
    EXPECT_EQ(board.read("JOKER.DAT"), dosLines({kName}));
    EXPECT_EQ(board.read("CALLERS.LOG"), "");
    EXPECT_FALSE(board.exists("SYSOP.ANS"));
}

}  // namespace
}  // namespace kestran::faults
