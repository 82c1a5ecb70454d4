#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/DropFile.h"
#include "check/NoticeForm.h"
#include "io/Clock.h"

namespace kestran {

/// Where the texts read the time of day; tests pass a fixed clock.
using ClockSource = ClockReading (*)();

/// The nine lines of the callers-log report, naming the phone-list line
/// that holds the number (its first 60 bytes). The date and the time are
/// each read from the clock for the line that holds them; the caller's
/// bytes and the list line's are shown defused.
std::vector<std::string> callersLogReport(const CallerInfo& caller, std::string_view listedBefore, ClockSource clock);

/// The seventeen lines of the sysop logon screen notice, its display codes
/// written in the form, read from the clock and shown like the report.
std::vector<std::string> sysopNotice(const CallerInfo& caller, std::string_view listedBefore, NoticeForm form,
                                     ClockSource clock);

}  // namespace kestran
