#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/TextFile.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

namespace kestran::faults {
namespace {

using namespace testing;

// A record added by hand is all or nothing, as a run's is: a list that
// fails under it is left byte for byte as it was, its final Ctrl-Z too,
// and the sysop is told in one line.
TEST(AddRecordFaults, AFailingListIsLeftAsItWasAndTheAddIsRefused) {
    const std::string list = "555-0142 Jane Q. Caller Calling From Springfield, OR\r\n\x1a";
    const std::string cannotBeWritten = "kestran: KESTRAN.DAT: cannot be read or written; nothing added\n";
    struct Case {
        const char* what;
        std::vector<std::string> fault;
        std::string error;
    } cases[] = {
        {"the record cannot be written", failCall("write", "/KESTRAN.DAT"), cannotBeWritten},
        {"the disk fills up part-way through it", failCall("write-part", "/KESTRAN.DAT"), cannotBeWritten},
        {"the list cannot be read", failCall("read", "/KESTRAN.DAT"),
         "kestran: KESTRAN.DAT: cannot be read; every run fails; nothing added\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox board;
        board.write("KESTRAN.DAT", list);
        RunResult run =
            runIn(board, {.environment = c.fault, .arguments = {"--add", "555-0142", "Bob Baker", "Eugene, OR"}});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.error);
        EXPECT_EQ(board.files(), (Files{{"KESTRAN.DAT", list}}));
    }
}

// A record added beside another account's must stand where the runs read:
// the rest of the list is read for the member's own record, and a read
// that fails after the first line with the number is the list's failure,
// never the end of it.
TEST(AddRecordFaults, AReadFailureAfterTheFirstMatchIsRefusedNotAdded) {
    std::string list = "555-0142 Jane Q. Caller Calling From Springfield, OR\r\n";
    while (list.size() < 3 * TextFile::kReadBufferSize) list += recordOf("OTHER CALLER", "777-0100");
    Sandbox board;
    board.write("KESTRAN.DAT", list);
    // The look-up's second read, once: the first held the number's line.
    RunResult run = runIn(board,
                          {.environment = failCall("read-writable", "/KESTRAN.DAT", 1, 1),
                           .arguments = {"--add", "555-0142", "Bob Baker", "Eugene, OR"}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "kestran: KESTRAN.DAT: cannot be read or written; nothing added\n");
    EXPECT_EQ(board.files().size(), 1u);
    EXPECT_TRUE(board.read("KESTRAN.DAT") == list) << "the list as it was";
}

// Two sysops adding one member at once, on a number another account holds:
// both look the list up before either writes, and the one that writes
// second reads the first's record under its lock and adds nothing.
TEST(AddRecordFaults, TwoAddsOfOneMemberAtOnceAppendHerRecordOnce) {
    const std::string jane = "555-0142 Jane Q. Caller Calling From Springfield, OR\r\n";
    const std::string bob = "555-0142 Bob Baker Calling From Eugene, OR\r\n";
    Sandbox board;
    board.write("KESTRAN.DAT", jane);
    CallGate firstGate;
    CallGate secondGate;
    const std::vector<std::string> addBob = {"--add", "555-0142", "Bob Baker", "Eugene, OR"};
    // Each is held at the look-up's first read, its shared lock taken.
    StartedRun first(board, {.environment = holdCall("read-writable", "/KESTRAN.DAT", firstGate), .arguments = addBob});
    StartedRun second(board,
                      {.environment = holdCall("read-writable", "/KESTRAN.DAT", secondGate), .arguments = addBob});
    firstGate.waitUntilReached();
    secondGate.waitUntilReached();
    firstGate.release();
    secondGate.release();
    const RunResult runs[] = {first.finished(), second.finished()};
    const std::string added = "KESTRAN.DAT: added 555-0142 Bob Baker Calling From Eugene, OR\n";
    const std::string known =
        "KESTRAN.DAT: holds the record of \"Bob Baker\" with \"555-0142\" already; nothing added\n";
    for (const RunResult& run : runs) {
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.errors, "");
    }
    EXPECT_TRUE((runs[0].output == added && runs[1].output == known) ||
                (runs[0].output == known && runs[1].output == added))
        << runs[0].output << runs[1].output;
    EXPECT_EQ(board.read("KESTRAN.DAT"), jane + bob);
}

}  // namespace
}  // namespace kestran::faults
