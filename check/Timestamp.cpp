/*
 * Turns a clock reading into fixed-width date and time text, rounding to the nearest second on
 * local copies.
 */
#include "check/Timestamp.h"

#include <cstdio>

namespace kestran {

std::string formatDate(const ClockReading& reading) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", reading.month, reading.day, reading.year);
    return text;
}

std::string formatTime(const ClockReading& reading) {
    int hour = reading.hour;
    int minute = reading.minute;
    int second = reading.second;
    // The carry goes upward in order: 10:59:59 and 50 hundredths gives second 60, then minute 60,
    // and prints 11:00:00.
    if (reading.hundredths >= 50) ++second;
    if (second >= 60) {
        second -= 60;
        ++minute;
    }
    if (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    return text;
}

}  // namespace kestran
