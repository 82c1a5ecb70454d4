#pragma once

#include "check/CallerInfo.h"
#include "check/Config.h"

namespace kestran {

// The three records a known number leaves, each its own step so that the
// run can name the step that failed. Each throws FileFailure when its file
// cannot be opened or written, leaving what earlier steps wrote.

/// Appends the caller's name to the name list.
void appendNameList(const Config& config, const CallerInfo& caller);

/// Appends the eight-line report to the callers log.
void appendCallersLog(const Config& config, const CallerInfo& caller);

/// Appends the sixteen-line notice to the sysop logon screen file.
void appendSysopNotice(const Config& config, const CallerInfo& caller);

}  // namespace kestran
