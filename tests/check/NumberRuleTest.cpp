#include <gtest/gtest.h>

#include <string>

#include "check/NumberRule.h"

namespace kestran {
namespace {

TEST(PhoneNumber, PlaceholdersAndPhonesWithoutALetterOrDigitCarryNoNumber) {
    struct Case {
        std::string phone;
        bool placeholder;
        bool carriesNumber;
    } cases[] = {
        // No letter or digit at all.
        {"", false, false},
        {"   ", false, false},
        {"( ) -", false, false},
        {"\xc4\xb3", false, false},
        // The constants hosts write for every caller.
        {"0", true, false},
        {"000", true, false},
        {"00-0000-0000", true, false},
        {"555-555-5555", true, false},
        {"999 999 9999", true, false},
        {"11-111-111", true, false},
        {"(9) 999-9999", true, false},
        {"5555555555555", true, false},
        {"123-456-7890", true, false},
        {"(123) 456-7890", true, false},
        {"1234567890", true, false},
        {std::string("1\x00"
                     "2345\xff"
                     "67890",
                     12),
         true, false},
        // Near forms of the placeholders: numbers, checked as before.
        {"123-456-7891", false, true},
        {"555-555-5556", false, true},
        {"0123456789", false, true},
        {"1234567890 X", false, true},
        {"12345678900", false, true},
        {"123456789", false, true},
        {"777-7777", false, true},
        {"555-5555", false, true},
        {"999-9999", false, true},
        {"00-0000-0001", false, true},
        {"7777-77X7", false, true},
        {"555-555-5555 ext", false, true},
        {"503-555-0142", false, true},
        // No real numbers, yet no placeholder either: a digit repeated fewer
        // than eight times, a short entry. They are checked as typed (the
        // set-up check notes them).
        {"55", false, true},
        {"56", false, true},
        {"7", false, true},
        {"A", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("phone \"" + c.phone + "\"");
        EXPECT_EQ(isPlaceholderPhone(c.phone), c.placeholder);
        EXPECT_EQ(carriesNumber(c.phone), c.carriesNumber);
    }
}

}  // namespace
}  // namespace kestran
