#pragma once

#include <string>

#include "check/CallerInfo.h"
#include "io/Console.h"

namespace kestran {

/// The phone list, always in the current directory.
inline constexpr const char* kPhoneListName = "KESTRAN.DAT";

/// What the check found: a new number, now recorded, or a duplicate with
/// the list's line that holds the number, as the scan read it (NULs
/// dropped), for the records to name.
struct Outcome {
    enum Kind { NewNumber, Duplicate };
    Kind kind = NewNumber;
    std::string listedBefore;
};

/// Looks for the caller's number in the phone list, creating the list when
/// it is missing; a new number is appended as a record. Shows the outcome
/// lines; throws FileFailure when the list cannot be read or written.
Outcome checkAndRecord(const CallerInfo& caller, Console& console);

}  // namespace kestran
