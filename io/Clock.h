#pragma once

namespace kestran {

/// One reading of the local clock (sys::localClock), to the hundredth of a
/// second.
struct ClockReading {
    int year = 0;
    int month = 0;   ///< 1 to 12
    int day = 0;     ///< 1 to 31
    int hour = 0;    ///< 0 to 23
    int minute = 0;
    int second = 0;  ///< 0 to 60 (a leap second)
    int hundredths = 0;
};

}  // namespace kestran
