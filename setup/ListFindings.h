#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/CheckReport.h"
#include "setup/FileChecks.h"

namespace kestran {

/// What the set-up check finds in the phone list of this directory, and
/// where the lock can be tested (nothing where it cannot).
struct ListFindings {
    std::vector<Finding> findings;
    std::optional<LockTarget> lockTarget;
};

/// The phone list's findings in the order the check prints them: a link and
/// where it leads, whether the list is there or may be created, whether the
/// user may write it, its records and the faults in its bytes, looking for
/// the phone in it unless that is empty. The check prints them all; an
/// added record is refused with the first problem that blocks it.
ListFindings phoneListFindings(const CheckedUser& user, std::string_view phone = {});

/// The first problem that keeps a record appended now from being read, or
/// empty when there is none.
std::string firstBlockingProblem(const ListFindings& list);

}  // namespace kestran
