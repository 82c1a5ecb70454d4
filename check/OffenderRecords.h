#pragma once

#include <string_view>

#include "check/Config.h"
#include "check/DropFile.h"

namespace kestran {

// The three records of a known number, each file opened, written and closed
// before the next, in the order the run calls them. Each throws FileFailure
// when its file cannot be opened or written, leaving what earlier steps wrote.

/// Appends the caller's name to the name list.
void addToNameList(const Config& config, const CallerInfo& caller);

/// Appends the nine-line report to the callers log, naming listedBefore, the
/// phone-list line that matched.
void addToCallersLog(const Config& config, const CallerInfo& caller, std::string_view listedBefore);

/// Appends the seventeen-line notice, in the form its file's name asks for,
/// to the sysop logon screen file, naming listedBefore like the report.
void addSysopNotice(const Config& config, const CallerInfo& caller, std::string_view listedBefore);

}  // namespace kestran
