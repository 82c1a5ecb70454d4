#pragma once

namespace kestran {

/// One whole run for the caller on line, from the cleared screen to the
/// closing credits. Never throws: every failure, of whatever kind, ends in
/// its phase's lines and the credits.
void runCallerCheck() noexcept;

}  // namespace kestran
