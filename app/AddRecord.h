#pragma once

#include <string>
#include <vector>

#include "check/DropFile.h"

namespace kestran {

/// Why the record of this member cannot go on the list, in one line, or
/// empty when it can: a field holding a byte that breaks a record's line, a
/// phone that carries no number, a field that puts " Calling From " in the
/// record a second time, a record longer than a line.
std::string whyNotAdded(const CallerInfo& member);

/// The sysop's `--add PHONE NAME [PLACE]` (the fields after the option):
/// appends that record to the list as a run for a new number does, unless
/// the member's own record is there already. Says what it did on standard
/// output, or why it added nothing in one line on standard error; returns
/// the exit status, 1 for a refusal.
int runAddRecord(const std::vector<std::string>& fields);

}  // namespace kestran
