#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/System.h"
#include "setup/CheckReport.h"
#include "setup/NodeOwner.h"

namespace kestran {

/// What a finding calls a kind of entry ("a directory", "a device", ...).
const char* kindName(sys::EntryKind kind);

/// Why no run of the user may open the existing file to read and write it,
/// as runs open an offender file or the list; empty when one may.
std::string accessProblem(const std::string& path, const sys::EntryStatus& entry, const CheckedUser& user);

/// Why no run of the user may create a file in the directory; empty when
/// one may.
std::string creationProblem(const std::string& directory, const CheckedUser& user);

/// Where the lock is tested: the list, or, before the first run creates it
/// in this directory, the configuration beside it.
struct LockTarget {
    std::string path;         ///< the host path to open
    std::string label;        ///< what the findings call it
    bool phoneListed = true;  ///< false where no line of the list holds the phone looked for
};

/// Reports the phone list of this directory: a link and where it leads,
/// whether it is there or may be created, whether the user may write it,
/// its records and the faults in its bytes, looking for the phone in it
/// unless that is empty. Returns where the lock can be tested, or nothing
/// where it cannot.
std::optional<LockTarget> checkPhoneList(CheckReport& report, const CheckedUser& user, std::string_view phone = {});

/// Reports whether an offender file (role: "name list", ...) is there or
/// may be created, takes records and may be written by the user.
void checkRecordFile(CheckReport& report, const char* role, const std::string& path, const CheckedUser& user);

}  // namespace kestran
