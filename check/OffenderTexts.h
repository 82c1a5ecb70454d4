#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/CallerInfo.h"
#include "io/Clock.h"

namespace kestran {

/// Where the texts read the time of day; tests pass a fixed clock.
using ClockSource = ClockReading (*)();

/// The caller's bytes as the report, the notice and the set-up check show
/// them: control bytes, DEL and at signs become question marks.
std::string defused(std::string_view callerBytes);

/// The eight lines of the callers-log report. The date and the time are
/// each read from the clock for the line that holds them; the caller's
/// control bytes, DEL and at signs are shown as question marks.
std::vector<std::string> callersLogReport(const CallerInfo& caller, ClockSource clock);

/// The sixteen lines of the sysop logon screen notice, display codes and
/// all, read from the clock and shown like the report.
std::vector<std::string> sysopNotice(const CallerInfo& caller, ClockSource clock);

}  // namespace kestran
