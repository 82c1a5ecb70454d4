#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// carriesNumber, the test of whether a phone is worth scanning for.
#include "check/NumberRule.h"

namespace kestran {

class TextFile;

/// The bytes with a to z turned to A to Z and every other byte unchanged.
std::string upperCaseAscii(std::string_view bytes);

/// Where the upper-cased phone first occurs in the upper-cased text, or
/// std::string_view::npos; an empty phone occurs at 0.
std::size_t findUpperCased(std::string_view text, std::string_view upperPhone);

/// True when the phone, upper-cased, occurs in the upper-cased line. An
/// empty line never matches; an empty phone matches every other line.
bool lineMatches(std::string_view line, std::string_view upperPhone);

/// The start of the record a run writes for this caller (the phone, a
/// space, the name and " Calling From "), as a list line read back holds
/// it: NULs dropped, a to z turned to A to Z.
std::string ownRecordStart(std::string_view phone, std::string_view name);

/// True when the line, with a to z turned to A to Z, begins with the
/// upper-cased start of an own record.
bool beginsWith(std::string_view line, std::string_view upperStart);

/// Reads the list line by line from its read position until a line matches
/// the phone (that line as readLine gives it, the list then read just past
/// it) or the data ends (nothing). Throws FileFailure where readLine would.
std::optional<std::string> scanForPhone(TextFile& list, std::string_view phone);

}  // namespace kestran
