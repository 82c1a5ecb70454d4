/*
 * Takes a single wall-clock instant, so the local date, time and hundredths all belong together.
 */
#include "io/Clock.h"

#include <ctime>

namespace kestran {

ClockReading readLocalClock() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    // The division truncates: 999,999,999 ns gives 99, never 100.
    return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace kestran
