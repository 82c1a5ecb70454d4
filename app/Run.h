#pragma once

namespace kestran {

/// One whole run for the caller on line, from the cleared screen to the
/// closing credits. Never throws: every failure ends in its phase's lines.
void runKestran();

}  // namespace kestran
