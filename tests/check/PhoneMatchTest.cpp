#include <gtest/gtest.h>

#include "check/PhoneMatch.h"

#include <string>

namespace kestran {
namespace {

TEST(PhoneMatch, UpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(upperCaseAscii("ab-z{`}\xe4\xff" "AZ"), "AB-Z{`}\xe4\xff" "AZ");
}

TEST(PhoneMatch, IsAPlainCaseInsensitiveSubstringTest) {
    const std::string record = "555-0100 JOHN SMITH Calling From ANYTOWN";
    struct Case {
        const char* phone;
        std::string line;
        bool matches;
    } cases[] = {
        {"555-0100", record, true},
        {"0100", record, true},
        {"555-0100", "555 0100 JOHN SMITH Calling From ANYTOWN", false},
        {"ab12", "AB12 X", true},
        {"AB12", "ab12 x", true},
        {"smith", record, true},
        {"Anytown", record, true},
        {"", record, true},
        {"", "", false},
        {"555", "", false},
        {"\xe4", "\xc4", false},
        {"555-01000", record, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " in " + c.line);
        EXPECT_EQ(lineMatches(c.line, upperCaseAscii(c.phone)), c.matches);
    }
}

}  // namespace
}  // namespace kestran
