#pragma once

#include <optional>
#include <string>

#include "app/CheckReport.h"
#include "io/System.h"

namespace kestran {

/// Who may write the file, as a finding says it: its mode, owner and the
/// user checked as, or where the system has none its read-only attribute.
std::string accessOf(const sys::EntryStatus& entry);

/// True when the file has a write bit and this user may write it.
bool writable(const std::string& path, const sys::EntryStatus& entry);

/// What a finding calls a kind of entry ("a directory", "a device", ...).
const char* kindName(sys::EntryKind kind);

/// Where the lock is tested: the list, or, before the first run creates it
/// in this directory, the configuration beside it.
struct LockTarget {
    std::string path;   ///< the host path to open
    std::string label;  ///< what the findings call it
};

/// Reports the phone list of this directory: a link and where it leads,
/// whether it is there or may be created, whether this user may write it,
/// its records and the faults in its bytes. Returns where the lock can be
/// tested, or nothing where it cannot.
std::optional<LockTarget> checkPhoneList(CheckReport& report);

/// Reports whether the target's file system takes the runs' lock and
/// whether a run holds it now, with a shared test lock released at once.
void checkLocking(CheckReport& report, const LockTarget& target);

/// Reports whether an offender file (role: "name list", ...) is there or
/// may be created, takes records and may be written by this user.
void checkRecordFile(CheckReport& report, const char* role, const std::string& path);

}  // namespace kestran
