#include <gtest/gtest.h>

#include <string>

#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

namespace kestran::faults {
namespace {

using namespace testing;

// A file system without locks answers every lock request with ENOLCK, as
// an NFS mount without its lock service does: the check says that only
// one node may use the list, whether it tests the list itself or, before
// the first run, the configuration beside it.
TEST(SetupCheckFaults, AFileSystemWithoutLocksIsAProblem) {
    struct Case {
        const char* what;
        bool listExists;
        const char* lockedFile;
        const char* finding;
    } cases[] = {
        {"the list", true, "/KESTRAN.DAT", "locks: the file system of KESTRAN.DAT takes no locks"},
        {"no list yet", false, "/KESTRAN.CFG", "locks: the file system of this directory takes no locks"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUpBoard(board, "555-0100");
        if (test.listExists) board.write("KESTRAN.DAT", "555-0199 A Calling From B\r\n");
        const auto before = board.files();

        const RunResult check =
            runIn(board, {.environment = failCall("lock", test.lockedFile), .arguments = {"--check"}});
        EXPECT_EQ(check.exitStatus, 1);
        const std::string& output = check.output;
        EXPECT_NE(output.find(std::string("PROBLEM ") + test.finding), std::string::npos) << output;
        EXPECT_NE(output.find("only one node may use this list"), std::string::npos);
        EXPECT_EQ(board.files(), before);
    }
}

}  // namespace
}  // namespace kestran::faults
