#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "check/DropFile.h"
// carriesNumber, the test of whether a phone is worth scanning for.
#include "check/NumberRule.h"
#include "search/Search.h"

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

/// What a record holds between the name and the place.
inline constexpr std::string_view kCallingFrom = " Calling From ";

/// The record of the caller, without its line end: the phone, a space, the
/// name, " Calling From " and the place, however long.
std::string recordFor(const CallerInfo& caller);

/// The record as a run appends it: recordFor cut at the line limit, since a
/// longer line could not be read back. The phone comes first, so it stays.
std::string recordLineFor(const CallerInfo& caller);

/// Where " Calling From " (letters in any case) stands in recordFor(caller)
/// other than between the name and the place: the offset of the first such
/// place, or std::string_view::npos when it stands there only.
std::size_t strayCallingFrom(const CallerInfo& caller);

/// Tells the caller's own records among the list's lines (as readLine gives
/// them). A line is hers when it begins with her phone, a space, her name
/// and " Calling From ", letters in either case, and the phrase stands
/// there first after her phone, so that no other name could have written
/// the line; and then either the phrase stands nowhere after that, or the
/// line is the whole record a run writes for her now. A name that holds the
/// phrase is never read back from a line, and a line whose place holds it
/// could be another name's unless it is her record as she is now.
class OwnRecordTest {
public:
    explicit OwnRecordTest(const CallerInfo& caller);

    /// True when the line is the caller's own record.
    bool isOwnRecord(std::string_view line) const;

private:
    std::string start_;   // her phone, a space, her name and the phrase, upper-cased; empty when no line is hers
    std::string record_;  // the whole of recordLineFor, upper-cased, as the list holds it
};

/// The phone looked for in a list piece by piece, as scanForPhone reads it:
/// in whole runs of lines (TextFile::nextRun) where the phone is free of
/// line-end, NUL and Ctrl-Z bytes, else only in lines read alone.
class PhoneFinder {
public:
    explicit PhoneFinder(std::string_view phone);
    PhoneFinder(const PhoneFinder&) = delete;
    PhoneFinder& operator=(const PhoneFinder&) = delete;

    /// True when runs of lines are searched; else each line is read alone.
    bool searchesRuns() const { return searchesRuns_; }

    /// Where the phone or a NUL or Ctrl-Z first lies in a run of lines,
    /// whichever comes first, or std::string_view::npos.
    std::size_t inRun(std::string_view lines);

    /// True when the line, as readLine gives it, holds the phone.
    bool inLine(std::string_view line) const { return lineMatches(line, upper_); }

private:
    std::string upper_;
    PhoneTest test_;
    SearchChoice choice_;
    bool searchesRuns_;
};

/// Reads the list line by line from its read position until a line matches
/// the phone (that line as readLine gives it, the list then read just past
/// it) or the data ends (nothing). Throws FileFailure where readLine would.
std::optional<std::string> scanForPhone(TextFile& list, std::string_view phone);

}  // namespace kestran
