#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace kestran::faults
