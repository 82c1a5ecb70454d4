#include "check/PhoneList.h"

#include <optional>
#include <string>
#include <utility>

#include "check/PhoneMatch.h"
#include "io/FileFailure.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr const char* kNewNumberLine = "NO DUPLICATE NUMBER FOUND.... ADDING NUMBER TO KESTRAN.DAT";
constexpr const char* kKnownCallerLine = "KNOWN CALLER.... NUMBER ALREADY IN KESTRAN.DAT";
constexpr const char* kDuplicateWarning = "DUPLICATE PHONE NUMBER!! SECOND ACCOUNT WILL BE TERMINATED!!";

// A record longer than a line may be cannot be read back, and would make
// every later run fail: the end of an overlong one is cut. The phone comes
// first, so it always stays.
std::string recordFor(const CallerInfo& caller) {
    std::string record = caller.phone + " " + caller.name + " Calling From " + caller.location;
    if (record.size() > TextFile::kMaxLineLength) record.resize(TextFile::kMaxLineLength);
    return record;
}

}  // namespace

Outcome lookUpCaller(TextFile& list, const CallerInfo& caller) {
    std::optional<std::string> first = scanForPhone(list, caller.phone);
    if (!first) return {Outcome::NewNumber, {}};
    // A member logs on again and again: her own record, as a run wrote it,
    // is not a second account. The place after it may change (members move).
    const std::string ownStart = ownRecordStart(caller.phone, caller.name);
    if (beginsWith(*first, ownStart)) return {Outcome::ReturningMember, {}};
    // Another account holds the number; the caller's own record can still
    // stand further on (she was recorded before that account was made on
    // another board sharing the list, or it was added by hand). Only lines
    // holding the number can be hers. Where the rest cannot be read, the
    // duplicate stands as found.
    try {
        while (std::optional<std::string> next = scanForPhone(list, caller.phone))
            if (beginsWith(*next, ownStart)) return {Outcome::ReturningMember, {}};
    } catch (const FileFailure&) {
    }
    return {Outcome::Duplicate, std::move(*first)};
}

Outcome checkAndRecord(const CallerInfo& caller, Console& console) {
    // Creates a missing list; an existing one stays byte for byte unless a
    // record is added. Nodes that share the list take turns from the scan
    // until the new record is on disk, so none misses a number another is
    // adding and no two records land on the same place.
    TextFile list = TextFile::openForReadingAndAppending(kPhoneListName);
    Outcome outcome = lookUpCaller(list, caller);
    if (outcome.kind == Outcome::NewNumber) list.writeLine(recordFor(caller));
    list.close();

    if (outcome.kind == Outcome::Duplicate) {
        console.setColour(pc::kRed, pc::kBlack);
        console.writeLine("");
        console.writeLine(kDuplicateWarning);
        console.writeLine("");
        return outcome;
    }
    console.writeLine("");
    console.setColour(pc::kLightCyan, pc::kBlack);
    console.writeLine(outcome.kind == Outcome::NewNumber ? kNewNumberLine : kKnownCallerLine);
    return outcome;
}

}  // namespace kestran
