#pragma once

namespace kestran {

/// The set-up check a sysop runs by hand in a node's directory: reads what
/// a run would read and reports one line per finding on standard output.
/// Writes, creates and truncates nothing, keeps no lock and leaves the
/// screen as it is. Returns the exit status: 0 for no problem, 1 for one.
int runSetupCheck();

}  // namespace kestran
