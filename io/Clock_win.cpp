/*
 * Takes every field from one reading of Windows local time; 987 milliseconds become 98 hundredths.
 */
#include "io/Clock.h"

#include <windows.h>

namespace kestran {

ClockReading readLocalClock() {
    SYSTEMTIME now {};
    ::GetLocalTime(&now);
    return ClockReading{now.wYear, now.wMonth,  now.wDay, now.wHour, now.wMinute, now.wSecond,
                        now.wMilliseconds / 10};
}

}  // namespace kestran
