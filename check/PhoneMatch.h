#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestran {

class TextFile;

/// True when the phone holds an ASCII letter or digit. A phone without one
/// (empty, blanks, punctuation only) carries no number: a host that does not
/// ask for it leaves it so, and it would match nearly every record.
bool carriesNumber(std::string_view phone);

/// The bytes with a to z turned to A to Z and every other byte unchanged.
std::string upperCaseAscii(std::string_view bytes);

/// Where the upper-cased phone first occurs in the upper-cased text, or
/// std::string_view::npos; an empty phone occurs at 0.
std::size_t findUpperCased(std::string_view text, std::string_view upperPhone);

/// True when the phone, upper-cased, occurs in the upper-cased line. An
/// empty line never matches; an empty phone matches every other line.
bool lineMatches(std::string_view line, std::string_view upperPhone);

/// Reads the list line by line from its read position until a line matches
/// the phone (that line as readLine gives it, the list then read just past
/// it) or the data ends (nothing). Throws FileFailure where readLine would.
std::optional<std::string> scanForPhone(TextFile& list, std::string_view phone);

}  // namespace kestran
