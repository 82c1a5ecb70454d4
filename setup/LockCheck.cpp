#include "setup/LockCheck.h"

#include <cstdint>
#include <string>

#include "check/SafeText.h"
#include "io/FileFailure.h"
#include "io/OwnedFile.h"
#include "io/System.h"

namespace kestran {

namespace {

constexpr const char* kSeveralMachines = "\"Nodes on several machines\" in docs/hosts.md (README.TXT on Windows)";

// How long a lock held by another run is waited for: a node holds it while
// it takes the list's end and while it writes its record, a moment even on
// a long list; one held longer belongs to a node that is stopped or hung.
constexpr std::int64_t kLockPatienceMilliseconds = 2000;

// The bytes runs lock a list on, and what a holder of each is doing.
struct LockByte {
    std::int64_t offset;
    const char* sharedHolder;
    const char* exclusiveHolder;
};
constexpr LockByte kLockBytes[] = {
    {sys::kLockOffset, "shared, by a run taking the list's end for its scan", "exclusive, by a run writing its record"},
    {sys::kWriterOffset, "shared, by a run starting its scan", "exclusive, by a run waiting to write"},
    {sys::kStalledOffset, "shared, by a run waiting to write behind a stopped scan", "exclusive"},
};

// Who holds the list's lock bytes now, in words ("" when nobody does);
// unsupported where the file system takes no locks.
std::string lockHolders(const OwnedFile& file, const std::string& path, bool& unsupported) {
    std::string holders;
    for (const LockByte& byte : kLockBytes) {
        const sys::LockHolder holder = sys::lockHolder(file.get(), byte.offset, path);
        if (holder == sys::LockHolder::Unsupported) unsupported = true;
        if (holder != sys::LockHolder::Shared && holder != sys::LockHolder::Exclusive) continue;
        if (!holders.empty()) holders += "; ";
        holders += holder == sys::LockHolder::Shared ? byte.sharedHolder : byte.exclusiveHolder;
        // The other bytes only add what the list's own lock already says.
        if (byte.offset == sys::kLockOffset) break;
    }
    return holders;
}

}  // namespace

void checkLocking(CheckReport& report, const LockTarget& target) {
    bool unsupported = false;
    bool waited = false;
    std::string holders;
    try {
        const OwnedFile file = openToLookAt(target.path);
        // The name may lead to a device by now, which takes no lock a run
        // would take.
        if (sys::fileStatus(file.get(), target.path).kind != sys::FileKind::Regular)
            throw FileFailure{FileFailure::Reason::NotRegularFile, "open", target.path};
        // Each byte is asked who holds it, as for a write lock, which
        // every holder conflicts with: that takes nothing from the runs.
        const std::int64_t start = sys::steadyMilliseconds();
        while (!(holders = lockHolders(file, target.path, unsupported)).empty() && !unsupported &&
               sys::steadyMilliseconds() - start < kLockPatienceMilliseconds) {
            waited = true;
            sys::sleepMilliseconds(50);
        }
    } catch (const FileFailure&) {
        report.problem("locks: cannot be tested on " + shown(target.path));
        return;
    }
    if (unsupported) {
        report.problem("locks: the file system of " + shown(target.label) +
                       " takes no locks, and runs go on unlocked: only one node may use this list; see " +
                       kSeveralMachines + " for what to mount it with");
    } else if (!holders.empty()) {
        report.problem("locks: another run holds the lock on " + shown(target.label) + " (" + holders +
                       ") now, and still did two seconds later; if it still does in a minute, a node is stopped "
                       "or hung (the README, README.TXT on Windows, says how to end it)");
    } else if (waited) {
        report.note("locks: the file system of " + shown(target.label) +
                    " takes Kestran's lock; a run held it for a moment, a node busy with its caller");
    } else {
        report.ok("locks: the file system of " + shown(target.label) +
                  " takes Kestran's lock, and no run holds it now");
    }
}

}  // namespace kestran
