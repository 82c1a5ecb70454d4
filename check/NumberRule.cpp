#include "check/NumberRule.h"

#include <algorithm>

#include "search/TextBytes.h"

namespace kestran {

bool isPlaceholderPhone(std::string_view phone) {
    // No real telephone number is all zeros, one digit over the length of a
    // whole number with its area code, or the digits counted up once; a
    // letter in it makes it something a caller typed. A short local number
    // may well be one digit repeated (777-7777), so that takes eight digits.
    constexpr std::string_view kCountedUp = "1234567890";
    constexpr std::size_t kRepeatedDigitsAtLeast = 8;
    std::size_t digits = 0;
    char first = 0;
    bool repeated = true;
    bool countedUp = true;
    for (char c : phone) {
        if (isAsciiLetter(c)) return false;
        if (!isAsciiDigit(c)) continue;
        if (digits == 0) first = c;
        repeated = repeated && c == first;
        countedUp = countedUp && digits < kCountedUp.size() && c == kCountedUp[digits];
        ++digits;
    }
    if (digits == 0) return false;
    if (repeated) return first == '0' || digits >= kRepeatedDigitsAtLeast;
    return countedUp && digits == kCountedUp.size();
}

bool carriesNumber(std::string_view phone) {
    const bool holdsLetterOrDigit = std::any_of(phone.begin(), phone.end(), isAsciiLetterOrDigit);
    return holdsLetterOrDigit && !isPlaceholderPhone(phone);
}

}  // namespace kestran
