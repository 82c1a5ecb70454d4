#pragma once

#include "check/CallerInfo.h"
#include "io/Console.h"

namespace kestran {

/// The phone list, always in the current directory.
inline constexpr const char* kPhoneListName = "KESTRAN.DAT";

enum class Outcome { NewNumber, Duplicate };

/// Looks for the caller's number in the phone list, creating the list when
/// it is missing; a new number is appended as a record. Shows the outcome
/// lines; throws FileFailure when the list cannot be read or written.
Outcome checkAndRecord(const CallerInfo& caller, Console& console);

}  // namespace kestran
