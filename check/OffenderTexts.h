#pragma once

#include <string>
#include <vector>

#include "check/CallerInfo.h"
#include "io/Clock.h"

namespace kestran {

/// Where the texts read the time of day; tests pass a fixed clock.
using ClockSource = ClockReading (*)();

/// The eight lines of the callers-log report. The date and the time are
/// each read from the clock for the line that holds them; the caller's
/// control bytes, DEL and at signs are shown as question marks.
std::vector<std::string> callersLogReport(const CallerInfo& caller, ClockSource clock);

/// The sixteen lines of the sysop logon screen notice, display codes and
/// all, read from the clock and shown like the report.
std::vector<std::string> sysopNotice(const CallerInfo& caller, ClockSource clock);

}  // namespace kestran
