#pragma once

#include <string>

#include "check/CallerInfo.h"
#include "io/Console.h"

namespace kestran {

/// The phone list, always in the current directory.
inline constexpr const char* kPhoneListName = "KESTRAN.DAT";

class TextFile;

/// What the check found: a new number, a returning member (a line of the
/// list is the caller's own record), or a duplicate with the list's line
/// that holds the number, as the scan read it (NULs dropped), for the
/// records to name.
struct Outcome {
    enum Kind { NewNumber, ReturningMember, Duplicate };
    Kind kind = NewNumber;
    std::string listedBefore;
};

/// Reads the list from its read position for the caller's number and own
/// record. After a new number the list has been read to its end. Throws
/// FileFailure when the list cannot be read before a line holds the number.
Outcome lookUpCaller(TextFile& list, const CallerInfo& caller);

/// Looks for the caller's number in the phone list, creating the list when
/// it is missing; a new number is appended as a record. Shows the outcome
/// lines; throws FileFailure when the list cannot be read or written.
Outcome checkAndRecord(const CallerInfo& caller, Console& console);

}  // namespace kestran
