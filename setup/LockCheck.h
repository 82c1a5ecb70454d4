#pragma once

#include "setup/CheckReport.h"
#include "setup/FileChecks.h"

namespace kestran {

/// Reports whether the target's file system takes the runs' lock and
/// whether a run holds any of its bytes now, and how (shared or
/// exclusive), asking the system without taking a lock where it can, else
/// with test locks let go at once; a lock held for a moment by a node busy
/// with its caller is waited for.
void checkLocking(CheckReport& report, const LockTarget& target);

}  // namespace kestran
