#include "setup/FileChecks.h"

#include <cstdio>

#include "check/Config.h"
#include "check/PhoneList.h"
#include "check/SafeText.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/OwnedFile.h"
#include "io/TextFile.h"
#include "setup/ListHealth.h"

namespace kestran {

namespace {

constexpr const char* kSeveralMachines = "\"Nodes on several machines\" in docs/hosts.md (README.TXT on Windows)";

// How long a lock held by another run is waited for: a node holds it from
// its scan until its record is written, a moment even on a long list; one
// held longer belongs to a node that is stopped or hung.
constexpr std::int64_t kLockPatienceMilliseconds = 2000;

// A user as the findings name one: by login name, where the system knows it.
std::string userLabel(std::int64_t user) {
    const std::string name = sys::userName(user);
    return name.empty() ? "user " + std::to_string(user) : "user " + shown(name) + " (" + std::to_string(user) + ")";
}

// Who may write the file: the permissions and the owner where the system
// has them, else the read-only attribute.
std::string accessOf(const sys::EntryStatus& entry, const CheckedUser& user) {
    if (entry.permissions < 0) return entry.anyWriteBit ? "not read-only" : "read-only (attrib -r clears that)";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.permissions));
    const std::string checkedAs = user.identity.user < 0 ? "user " + std::to_string(sys::currentUser()) : user.name;
    return std::string("mode ") + mode + ", owner " + std::to_string(entry.owner) + ", checked as " + checkedAs;
}

}  // namespace

std::string accessProblem(const std::string& path, const sys::EntryStatus& entry, const CheckedUser& user) {
    // A file without any write bit is read-only for every user, root too,
    // as the runs treat it.
    if (!entry.anyWriteBit) return "not writable (" + accessOf(entry, user) + ")";
    if (entry.appendOnly) {
        return "append-only (chattr +a), and no run may open it to write: runs write over a trailing Ctrl-Z and "
               "put back a record that fails (chattr -a lifts it)";
    }
    switch (sys::writeAccess(path, user.identity)) {
    case sys::WriteAccess::Granted:
        return {};
    case sys::WriteAccess::ReadOnlyFileSystem:
        return "on a file system mounted read-only (mount it read-write)";
    case sys::WriteAccess::Unsearchable:
        return "in a directory that " + user.name + " may not search (chmod +x lets it)";
    case sys::WriteAccess::Denied:
        break;
    }
    return "cannot be opened to read and write by " + user.name + " (" + accessOf(entry, user) + ")";
}

std::string creationProblem(const std::string& directory, const CheckedUser& user) {
    switch (sys::writeAccess(directory, user.identity)) {
    case sys::WriteAccess::Granted:
        return {};
    case sys::WriteAccess::ReadOnlyFileSystem:
        return "not there, and its directory is on a file system mounted read-only";
    case sys::WriteAccess::Unsearchable:
    case sys::WriteAccess::Denied:
        break;
    }
    return "not there, and its directory is not writable for " + user.name;
}

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(sys::hostTakesDosNames() ? "/\\:" : "/");
    if (separator == std::string::npos) return ".";
    if (separator == 0 || path[separator] == ':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

}  // namespace

const char* kindName(sys::EntryKind kind) {
    switch (kind) {
    case sys::EntryKind::Directory:
        return "a directory";
    case sys::EntryKind::CharacterDevice:
        return "a device";
    case sys::EntryKind::Regular:
        return "a regular file";
    case sys::EntryKind::Missing:
        return "missing";
    case sys::EntryKind::Other:
        break;
    }
    return "neither a regular file nor a device";
}

CheckedUser checkedUser(CheckReport& report, const std::optional<std::string>& dropFilePath) {
    CheckedUser own{{}, "this user"};
    if (sys::currentUser() != 0) return own;
    const sys::EntryStatus directory = sys::entryStatus(".");
    if (directory.owner < 0) return own;
    std::string text = "run as root: this directory belongs to " + userLabel(directory.owner);
    if (dropFilePath) {
        const sys::EntryStatus dropFile = sys::entryStatus(*dropFilePath);
        if (dropFile.owner >= 0) text += ", the drop file " + shown(*dropFilePath) + " to " + userLabel(dropFile.owner);
    }
    if (directory.owner == 0) {
        report.note(text + "; access is tested for root");
        return own;
    }
    // Root may write nearly anything, so its own access says nothing of the
    // runs: the host runs kestran as the user whose node directory it is.
    CheckedUser owner{{directory.owner, directory.group}, userLabel(directory.owner)};
    report.note(text + "; access is tested for " + owner.name + ", as whom the host runs kestran, not for root");
    return owner;
}

std::optional<LockTarget> checkPhoneList(CheckReport& report, const CheckedUser& user) {
    const std::string name = kPhoneListName;
    const std::string path = hostPath(name);
    const sys::EntryStatus entry = sys::entryStatus(path);
    if (entry.unreachable) {
        report.problem(name + (entry.isLink ? ": a link to " + quoted(entry.linkTarget) + ", which" : "") +
                       " lies beyond a directory this user may not search; every run fails: let the host's user "
                       "search it (chmod +x)");
        return std::nullopt;
    }
    if (entry.isLink && entry.kind == sys::EntryKind::Missing) {
        report.problem(name + ": a link to " + quoted(entry.linkTarget) +
                       ", which does not exist; every run fails until it does: create the shared list there "
                       "(touch it) or mend the link");
        return std::nullopt;
    }
    if (entry.isLink) report.note(name + ": a link to " + quoted(entry.linkTarget) + ", a list shared through it");
    if (entry.kind == sys::EntryKind::Missing) {
        const std::string problem = creationProblem(".", user);
        if (problem.empty()) {
            report.ok(name +
                      ": not there yet; the first run creates it in this directory, a list of this node's "
                      "own");
            return LockTarget{hostPath(kConfigurationName), "this directory"};
        }
        report.problem(name + ": " + problem + ", so no run can create it; give the host's user the directory");
        return std::nullopt;
    }
    if (entry.kind != sys::EntryKind::Regular) {
        report.problem(name + ": " + kindName(entry.kind) + ", not a regular file; every run fails");
        return std::nullopt;
    }
    // Nodes share a list through a symbolic link or through hard links
    // (the way on Windows), which give the one file several names.
    if (!entry.isLink && entry.names > 1) {
        report.note(name + ": a file of this directory with " + std::to_string(entry.names) +
                    " names (hard links), a list shared through them");
    } else if (!entry.isLink) {
        report.note(name + ": a file of this directory, shared with no other directory");
    }
    if (const std::string problem = accessProblem(path, entry, user); problem.empty()) {
        report.ok(name + ": writable by " + user.name + " (" + accessOf(entry, user) + ")");
    } else {
        report.problem(name + ": " + problem + "; every run fails: let the host's user write it");
    }

    ListHealth health;
    try {
        health = examineList(name);
    } catch (const FileFailure&) {
        report.problem(name + ": cannot be read; every run fails");
        return std::nullopt;
    }
    report.ok(name + ": " + std::to_string(health.size) + " bytes, " + std::to_string(health.records) +
              (health.records == 1 ? " record" : " records"));
    for (const std::string& fault : hidingFaults(name, health)) report.problem(fault);
    if (health.unterminatedLastLine) {
        report.problem(name +
                       ": the last line has no line end (a record cut off by a crash or a full disk, or a hand "
                       "edit): check that line and end it with CR LF");
    }
    if (health.zeroRun >= 0) {
        report.problem(name + ": " + std::to_string(health.zeroRunLength) + " zero bytes from byte " +
                       std::to_string(health.zeroRun) +
                       "; what stood there is lost (a crash or a full disk while writing): look at it and remove them");
    }
    if (health.strayZeros > 0) {
        report.note(name + ": " + std::to_string(health.strayZeros) + " zero bytes in runs shorter than " +
                    std::to_string(kZeroRegionMinimum) + ", the first at byte " +
                    std::to_string(health.firstStrayZero) + "; the runs drop them and read the records around them");
    }
    return LockTarget{path, name};
}

void checkLocking(CheckReport& report, const LockTarget& target) {
    sys::LockAttempt attempt;
    bool waited = false;
    try {
        const OwnedFile file = openToLookAt(target.path);
        // The name may lead to a device by now, which takes no lock a run
        // would take.
        if (sys::fileStatus(file.get(), target.path).kind != sys::FileKind::Regular)
            throw FileFailure{FileFailure::Reason::NotRegularFile, "open", target.path};
        const std::int64_t start = sys::steadyMilliseconds();
        while ((attempt = sys::testLockShared(file.get(), target.path)) == sys::LockAttempt::HeldElsewhere &&
               sys::steadyMilliseconds() - start < kLockPatienceMilliseconds) {
            waited = true;
            sys::sleepMilliseconds(50);
        }
    } catch (const FileFailure&) {
        report.problem("locks: cannot be tested on " + shown(target.path));
        return;
    }
    switch (attempt) {
    case sys::LockAttempt::Locked:
        if (waited) {
            report.note("locks: the file system of " + shown(target.label) +
                        " takes Kestran's lock; a run held it for a moment, a node busy with its caller");
            return;
        }
        report.ok("locks: the file system of " + shown(target.label) +
                  " takes Kestran's lock, and no run holds it now");
        return;
    case sys::LockAttempt::Unsupported:
        report.problem("locks: the file system of " + shown(target.label) +
                       " takes no locks, and runs go on unlocked: only one node may use this list; see " +
                       kSeveralMachines + " for what to mount it with");
        return;
    case sys::LockAttempt::HeldElsewhere:
        report.problem("locks: another run holds the lock on " + shown(target.label) +
                       " now, and still did two seconds later; if it still does in a minute, a node is stopped or "
                       "hung (the README, README.TXT on Windows, says how to end it)");
        return;
    }
}

void checkRecordFile(CheckReport& report, const char* role, const std::string& path, const CheckedUser& user) {
    const std::string label = std::string(role) + " " + shown(path) + ": ";
    const sys::EntryStatus entry = sys::entryStatus(path);
    if (entry.unreachable) {
        report.problem(label + (entry.isLink ? "a link to " + quoted(entry.linkTarget) + ", which lies" : "lies") +
                       " beyond a directory this user may not search; the first offence fails there");
        return;
    }
    if (entry.isLink && entry.kind == sys::EntryKind::Missing) {
        report.problem(label + "a link to " + quoted(entry.linkTarget) +
                       ", which does not exist; the first offence fails there: create the file or mend the link");
        return;
    }
    if (entry.kind == sys::EntryKind::Missing) {
        const std::string directory = directoryOf(path);
        if (sys::entryStatus(directory).kind != sys::EntryKind::Directory) {
            report.problem(label + "its directory " + shown(directory) +
                           " does not exist; the first offence fails there: create it or mend the line");
        } else if (const std::string problem = creationProblem(directory, user); !problem.empty()) {
            report.problem(label + problem + "; the first offence fails there");
        } else {
            report.ok(label + "not there yet; the first offence creates it");
        }
        return;
    }
    if (entry.kind != sys::EntryKind::Regular && entry.kind != sys::EntryKind::CharacterDevice) {
        report.problem(label + kindName(entry.kind) + ", which takes no records; the first offence fails there");
        return;
    }
    if (const std::string problem = accessProblem(path, entry, user); !problem.empty()) {
        report.problem(label + problem + "; the first offence fails there");
        return;
    }
    if (entry.kind == sys::EntryKind::CharacterDevice) {
        switch (sys::probeDevice(path)) {
        case sys::DeviceWrites::Taken:
            break;
        case sys::DeviceWrites::Refused:
            report.problem(label + "a device that refuses what is written to it; the first offence fails there");
            return;
        case sys::DeviceWrites::NeedsTerminal:
            report.problem(label +
                           "the terminal of whoever runs kestran, and a host runs it without one; the first "
                           "offence fails there: name a file");
            return;
        }
    }
    report.ok(label + kindName(entry.kind) + ", writable");
}

}  // namespace kestran
