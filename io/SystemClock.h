#pragma once

#include <cstdint>

namespace kestran {
struct ClockReading;
}

// The clocks and waiting; none of these calls fails.

namespace kestran::sys {

/// The local date and time of day to the hundredth of a second; all zeros
/// when the system cannot tell them (a clock that cannot be read, a date
/// that local time cannot express).
ClockReading localClock() noexcept;

/// A steady clock in milliseconds, for bounding waits.
std::int64_t steadyMilliseconds() noexcept;

/// Sleeps for about that many milliseconds.
void sleepMilliseconds(int milliseconds) noexcept;

}  // namespace kestran::sys
