#include "check/PhoneList.h"

#include <optional>
#include <string>
#include <utility>

#include "check/PhoneMatch.h"
#include "io/FileFailure.h"
#include "io/TextFile.h"

namespace kestran {

Outcome readOutcome(TextFile& list, const CallerInfo& caller, RestOfList rest) {
    std::optional<std::string> first = readToLineWithPhone(list, caller.phone);
    if (!first) return {Outcome::NewNumber, {}};
    // A member logs on again and again: her own record, as a run wrote it,
    // is not a second account. The place after it may change (members move).
    const OwnRecordTest own(caller);
    if (own.isOwnRecord(*first)) return {Outcome::ReturningMember, {}};
    // Another account holds the number; the caller's own record can still
    // stand further on (she was recorded before that account was made on
    // another board sharing the list, or it was added by hand). Only lines
    // holding the number can be hers. Where the rest cannot be read, the
    // duplicate stands as found, unless the rest must be read.
    try {
        while (std::optional<std::string> next = readToLineWithPhone(list, caller.phone))
            if (own.isOwnRecord(*next)) return {Outcome::ReturningMember, {}};
    } catch (const FileFailure&) {
        if (rest == RestOfList::MustBeRead) throw;
    }
    return {Outcome::Duplicate, std::move(*first)};
}

Outcome lookUpAndRecord(const CallerInfo& caller, Recording recording) {
    // Creates a missing list; an existing one stays byte for byte unless a
    // record is added. Nodes that share the list scan it side by side; only
    // a run that writes takes the list for itself, and then reads what
    // others appended since its scan by the same rules, so that no two
    // nodes record one new number and a record added meanwhile counts as
    // any other.
    TextFile list = TextFile::openOrCreateForScanning(kPhoneListName);
    // A record added beside another account's must stand where the runs
    // read: past a line they cannot read, it would never make its caller a
    // returning member.
    const bool addsBesideOthers = recording == Recording::AllButReturningMember;
    const RestOfList rest = addsBesideOthers ? RestOfList::MustBeRead : RestOfList::MayFail;
    auto writes = [addsBesideOthers](const Outcome& found) {
        return found.kind == Outcome::NewNumber || (addsBesideOthers && found.kind == Outcome::Duplicate);
    };
    Outcome outcome = readOutcome(list, caller, rest);
    if (writes(outcome)) {
        list.lockForAppending();
        // What came since decides where the scan found nothing; after a
        // duplicate, only the caller's own record can change the answer.
        Outcome since = readOutcome(list, caller, rest);
        if (outcome.kind == Outcome::NewNumber || since.kind == Outcome::ReturningMember) outcome = std::move(since);
    }
    if (writes(outcome)) {
        // A record longer than a line may be cannot be read back, and would
        // make every later run fail: the end of an overlong one is cut.
        list.writeLine(recordLineFor(caller));
    }
    list.close();
    return outcome;
}

}  // namespace kestran
