#include "check/PhoneList.h"

#include <string>

#include "check/PhoneMatch.h"
#include "io/FileLock.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr const char* kNewNumberLine = "NO DUPLICATE NUMBER FOUND.... ADDING NUMBER TO KESTRAN.DAT";
constexpr const char* kDuplicateWarning = "DUPLICATE PHONE NUMBER!! SECOND ACCOUNT WILL BE TERMINATED!!";

std::string recordFor(const CallerInfo& caller) {
    return caller.phone + " " + caller.name + " Calling From " + caller.location;
}

}  // namespace

Outcome checkAndRecord(const CallerInfo& caller, Console& console) {
    // Creates a missing list; an existing one stays byte for byte.
    TextFile::openForAppending(kPhoneListName).close();

    bool duplicate;
    {
        // Nodes that share the list take turns from the scan until the new
        // record is on disk, so none misses a number another is adding and
        // no two records land on the same place.
        FileLock lock(kPhoneListName);
        TextFile list = TextFile::openForReading(kPhoneListName);
        duplicate = scanForPhone(list, caller.phone);  // one pass, stops at the first match
        list.close();
        if (!duplicate) {
            TextFile appended = TextFile::openForAppending(kPhoneListName, TextFile::Locking::HeldByCaller);
            appended.writeLine(recordFor(caller));
            appended.close();
        }
    }

    if (duplicate) {
        console.setColour(pc::kRed, pc::kBlack);
        console.writeLine("");
        console.writeLine(kDuplicateWarning);
        console.writeLine("");
        return Outcome::Duplicate;
    }
    console.writeLine("");
    console.setColour(pc::kLightCyan, pc::kBlack);
    console.writeLine(kNewNumberLine);
    return Outcome::NewNumber;
}

}  // namespace kestran
