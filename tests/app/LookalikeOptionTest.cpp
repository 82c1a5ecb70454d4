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
// and the status stays 0 for hosts. Each starts with a byte outside ASCII
// (the literals are UTF-8). Windows hands a program its arguments in its
// code page, where a dash is one byte (0x96) or a plain one, never UTF-8:
// only the single bytes go there (the test's own run passes them on
// through another code page, which keeps them outside ASCII).
TEST(LookalikeOption, ATypographicDashOrSpaceFirstShowsTheUsageAndRunsNothing) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool linuxOnly = true;
    } cases[] = {
        {"en dash", {"\u2013check"}},
        {"em dash", {"\u2014check"}},
        {"two minus signs", {"\u2212\u2212check"}},
        {"two non-breaking hyphens", {"\u2011\u2011check"}},
        {"hyphen", {"\u2010\u2010check"}},
        {"figure dash", {"\u2012check"}},
        {"small hyphen-minus", {"\uFE63\uFE63check"}},
        {"fullwidth hyphen-minus", {"\uFF0D\uFF0Dcheck"}},
        {"no-break space before the option", {"\u00A0--check"}},
        {"soft hyphen before the option", {"\u00AD--check"}},
        {"an em dash before add, with its fields", {"\u2014add", "555-0142", "Bob Baker"}},
        {"an en dash in a Windows code page", {std::string(1, '\x96') + "check"}, false},
        {"an em dash in a Windows code page", {"\x97version"}, false},
        {"the lowest byte outside ASCII", {"\x80"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.linuxOnly && kOnWindows) continue;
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
