#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

// A dash or a space that a word processor or a web page put before an
// option is no ASCII dash, but it is still a sysop's typing: the usage is
// shown, nothing is run (no record of the sysop's test lands in the list)
// and the status stays 0 for hosts. Each starts with a byte outside ASCII.
TEST(LookalikeOption, ATypographicDashOrSpaceFirstShowsTheUsageAndRunsNothing) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"en dash", {"\xe2\x80\x93" "check"}},
        {"em dash", {"\xe2\x80\x94" "check"}},
        {"two minus signs", {"\xe2\x88\x92\xe2\x88\x92" "check"}},
        {"two non-breaking hyphens", {"\xe2\x80\x91\xe2\x80\x91" "check"}},
        {"hyphen", {"\xe2\x80\x90\xe2\x80\x90" "check"}},
        {"figure dash", {"\xe2\x80\x92" "check"}},
        {"small hyphen-minus", {"\xef\xb9\xa3\xef\xb9\xa3" "check"}},
        {"fullwidth hyphen-minus", {"\xef\xbc\x8d\xef\xbc\x8d" "check"}},
        {"no-break space before the option", {"\xc2\xa0--check"}},
        {"soft hyphen before the option", {"\xc2\xad--check"}},
        {"an en dash in a Windows code page", {"\x96" "check"}},
        {"the lowest byte outside ASCII", {"\x80"}},
        {"an em dash before add, with its fields", {"\xe2\x80\x94" "add", "555-0142", "Bob Baker"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox board;
        setUpBoard(board, "555-0100");
        const auto before = board.files();
        const RunResult run = runKestranWith(board.path(), c.arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors.rfind("Usage: kestran\n", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("kestran: unknown option \""), std::string::npos) << run.errors;
        EXPECT_EQ(board.files(), before) << "nothing was run";
    }
}

}  // namespace
}  // namespace kestran
