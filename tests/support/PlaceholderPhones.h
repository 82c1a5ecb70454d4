#pragma once

#include <string>
#include <vector>

// The phones of the placeholder rule, in one table that the rule's own test
// and the runs end to end both walk, so that a phone the rule lets through
// is also seen to check nothing in a real run.

namespace kestran::testing {

/// What the rule makes of a phone.
enum class PhoneKind {
    NoLetterOrDigit,  ///< nothing to look for: no number
    Placeholder,      ///< the constant a host writes for every caller: no number
    Number,           ///< a number to check, however unlikely
};

/// A phone as a caller's drop file gives it, and what the rule makes of it.
struct PlaceholderCase {
    std::string phone;
    PhoneKind kind;
};

/// Every phone of the rule's edges: none, the placeholders, and the near
/// forms of both that are numbers.
inline const std::vector<PlaceholderCase> kPlaceholderCases = {
    {"", PhoneKind::NoLetterOrDigit},
    {"   ", PhoneKind::NoLetterOrDigit},
    {"-", PhoneKind::NoLetterOrDigit},
    {"( ) -", PhoneKind::NoLetterOrDigit},
    {"\t", PhoneKind::NoLetterOrDigit},
    {"\xc4\xc4", PhoneKind::NoLetterOrDigit},
    {"\xc4\xb3", PhoneKind::NoLetterOrDigit},
    {"0", PhoneKind::Placeholder},
    {"000", PhoneKind::Placeholder},
    {"00-0000-0000", PhoneKind::Placeholder},
    {"555-555-5555", PhoneKind::Placeholder},
    {"999 999 9999", PhoneKind::Placeholder},
    {"11-111-111", PhoneKind::Placeholder},
    {"(9) 999-9999", PhoneKind::Placeholder},
    {"5555555555555", PhoneKind::Placeholder},
    {"123-456-7890", PhoneKind::Placeholder},
    {"(123) 456-7890", PhoneKind::Placeholder},
    {"1234567890", PhoneKind::Placeholder},
    {std::string("1\x00"
                 "2345\xff"
                 "67890",
                 12),
     PhoneKind::Placeholder},
    // Near forms of the placeholders: numbers, checked as before.
    {"123-456-7891", PhoneKind::Number},
    {"555-555-5556", PhoneKind::Number},
    {"0123456789", PhoneKind::Number},
    {"1234567890 X", PhoneKind::Number},
    {"12345678900", PhoneKind::Number},
    {"123456789", PhoneKind::Number},
    {"777-7777", PhoneKind::Number},
    {"555-5555", PhoneKind::Number},
    {"999-9999", PhoneKind::Number},
    {"00-0000-0001", PhoneKind::Number},
    {"7777-77X7", PhoneKind::Number},
    {"555-555-5555 ext", PhoneKind::Number},
    {"503-555-0142", PhoneKind::Number},
    // One letter or two different digits among no-number bytes.
    {" - a", PhoneKind::Number},
    {" - 56", PhoneKind::Number},
    // No real numbers, yet no placeholder either: a digit repeated fewer
    // than eight times, a short entry. They are checked as typed (the set-up
    // check notes them).
    {"55", PhoneKind::Number},
    {"56", PhoneKind::Number},
    {"7", PhoneKind::Number},
    {"A", PhoneKind::Number},
};

}  // namespace kestran::testing
