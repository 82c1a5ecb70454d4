#pragma once

#include <string>

#include "check/DropFile.h"

namespace kestran {

/// The phone list, always in the current directory.
inline constexpr const char* kPhoneListName = "KESTRAN.DAT";

class TextFile;

/// What the check found: a new number, a returning member (a line of the
/// list is the caller's own record), or a duplicate with the list's line
/// that holds the number, as the scan read it (NULs dropped), for the
/// records to name.
struct Outcome {
    enum Kind { NewNumber, ReturningMember, Duplicate };
    Kind kind = NewNumber;
    std::string listedBefore;
};

/// What a look-up does when the list cannot be read past a line that holds
/// the number under another name: a run keeps the duplicate found there; a
/// record added by hand must not land where no run reads it.
enum class RestOfList { MayFail, MustBeRead };

/// Reads the list from its read position for the caller's number and own
/// record. After a new number, and after a duplicate where the rest must be
/// read, the list has been read to its end. Throws FileFailure when the list
/// cannot be read before a line holds the number, or after it where the
/// rest must be read.
Outcome readOutcome(TextFile& list, const CallerInfo& caller, RestOfList rest = RestOfList::MayFail);

/// Which outcomes of a look-up add the caller's record to the list: a run
/// adds new numbers; the sysop accepts a caller whose number another
/// account holds too, and the whole list is read for that.
enum class Recording { NewNumber, AllButReturningMember };

/// Looks the caller up in the list, creating it when it is missing, and
/// appends the caller's record, cut at the line limit, where recording says
/// so: the scan of the list as it stood when the look-up began, side by side
/// with other runs, the record under the exclusive lock, after what other
/// runs appended since has been read too. Throws FileFailure when the list cannot be
/// read or written; nothing is added then.
Outcome lookUpAndRecord(const CallerInfo& caller, Recording recording);

}  // namespace kestran
