#pragma once

#include <string>

#include "io/Clock.h"

namespace kestran {

/// MM-DD-YYYY.
std::string formatDate(const ClockReading& reading);

/// HH:MM:SS, with 50 hundredths or more rounding the seconds up. The carry
/// runs on into minutes and hours and the hour never wraps, so the last
/// half second of a day reads 24:00:00.
std::string formatTime(const ClockReading& reading);

}  // namespace kestran
