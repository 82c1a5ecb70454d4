#include "check/PhoneMatch.h"

#include <algorithm>

namespace kestran {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string upperCaseAscii(std::string_view bytes) {
    std::string upper(bytes);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

bool lineMatches(std::string_view line, std::string_view upperPhone) {
    if (line.empty()) return false;
    auto found = std::search(line.begin(), line.end(), upperPhone.begin(), upperPhone.end(),
                             [](char fromLine, char fromPhone) { return upperAscii(fromLine) == fromPhone; });
    return found != line.end() || upperPhone.empty();
}

}  // namespace kestran
