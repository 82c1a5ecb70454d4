#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The text with each run of spaces and line ends as one space, as a reader
// reads a wrapped paragraph.
std::string flowed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r';
        if (!space) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

// --help tells the rule a run follows in the README's own words: from the
// member's own record to the caller's name put on the list, so that the
// usage cannot keep a rule the README no longer states.
TEST(Options, HelpStatesTheRuleAsTheReadmeDoes) {
    Sandbox board;
    const std::string help = flowed(runKestranWith(board.path(), {"--help"}).output);
    const std::size_t from = help.find("a member's own record");
    const std::size_t to = help.find("puts the caller's name on", from);
    ASSERT_NE(from, std::string::npos) << help;
    ASSERT_NE(to, std::string::npos) << help;
    const std::string rule = help.substr(from, to - from + std::string("puts the caller's name on").size());

    const std::string readme = flowed(fileBytes(fs::absolute(KESTRAN_README).string()));
    ASSERT_FALSE(readme.empty()) << KESTRAN_README;
    EXPECT_NE(readme.find(rule), std::string::npos) << "--help: " << rule;
}

}  // namespace
}  // namespace kestran
