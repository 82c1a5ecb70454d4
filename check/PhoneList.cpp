#include "check/PhoneList.h"

#include <optional>
#include <string>
#include <utility>

#include "check/PhoneMatch.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr const char* kNewNumberLine = "NO DUPLICATE NUMBER FOUND.... ADDING NUMBER TO KESTRAN.DAT";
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

Outcome checkAndRecord(const CallerInfo& caller, Console& console) {
    // Creates a missing list; an existing one stays byte for byte unless a
    // record is added. Nodes that share the list take turns from the scan
    // until the new record is on disk, so none misses a number another is
    // adding and no two records land on the same place.
    TextFile list = TextFile::openForReadingAndAppending(kPhoneListName);
    std::optional<std::string> matched = scanForPhone(list, caller.phone);  // one pass, stops at the first match
    if (!matched) list.writeLine(recordFor(caller));
    list.close();

    if (matched) {
        console.setColour(pc::kRed, pc::kBlack);
        console.writeLine("");
        console.writeLine(kDuplicateWarning);
        console.writeLine("");
        return {Outcome::Duplicate, std::move(*matched)};
    }
    console.writeLine("");
    console.setColour(pc::kLightCyan, pc::kBlack);
    console.writeLine(kNewNumberLine);
    return {Outcome::NewNumber, {}};
}

}  // namespace kestran
