#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/System.h"
#include "setup/CheckReport.h"

namespace kestran {

/// What a finding calls a kind of entry ("a directory", "a device", ...).
const char* kindName(sys::EntryKind kind);

/// Whom the findings test access for: the user running the check, or, when
/// root runs it in a directory of another user's, that user, as whom the
/// host runs kestran there.
struct CheckedUser {
    sys::Identity identity;  ///< the program's own where it is the user running the check
    std::string name;        ///< what the findings call the user: "this user", "user bbs"
};

/// Why no run of the user may open the existing file to read and write it,
/// as runs open an offender file or the list; empty when one may.
std::string accessProblem(const std::string& path, const sys::EntryStatus& entry, const CheckedUser& user);

/// Why no run of the user may create a file in the directory; empty when
/// one may.
std::string creationProblem(const std::string& directory, const CheckedUser& user);

/// Chooses whom access is tested for and, for root, says so in a note that
/// names the owners of the directory and of the drop file (at path, when
/// known).
CheckedUser checkedUser(CheckReport& report, const std::optional<std::string>& dropFilePath);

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

/// Reports whether the target's file system takes the runs' lock and
/// whether a run holds it now, with a shared test lock released at once; a
/// lock held for a moment by a node busy with its caller is waited for.
void checkLocking(CheckReport& report, const LockTarget& target);

/// Reports whether an offender file (role: "name list", ...) is there or
/// may be created, takes records and may be written by the user.
void checkRecordFile(CheckReport& report, const char* role, const std::string& path, const CheckedUser& user);

}  // namespace kestran
