#pragma once

#include "app/FailurePhase.h"
#include "check/CallerInfo.h"
#include "check/Config.h"
#include "io/Console.h"

namespace kestran {

/// Appends the caller's name to the name list, a report to the callers log
/// and a notice to the sysop logon screen file, in that order, framed by the
/// progress box on screen. Sets phase as each step begins; throws
/// FileFailure when a step fails, leaving what earlier steps wrote.
void recordOffender(const Config& config, const CallerInfo& caller, Console& console, FailurePhase& phase);

}  // namespace kestran
