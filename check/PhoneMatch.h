#pragma once

#include <string>
#include <string_view>

namespace kestran {

/// The bytes with a to z turned to A to Z and every other byte unchanged.
std::string upperCaseAscii(std::string_view bytes);

/// True when the phone, upper-cased, occurs in the upper-cased line. An
/// empty line never matches; an empty phone matches every other line.
bool lineMatches(std::string_view line, std::string_view upperPhone);

}  // namespace kestran
