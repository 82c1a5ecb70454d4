/*
 * Finds out whether the runs can use the phone list and the offender files, and says so through a
 * CheckReport. checkPhoneList and checkRecordFile both ask changeableProblem first, then take one
 * sys::entryStatus and return at the first state that rules the file out. accessProblem and
 * creationProblem report nothing themselves: they return a phrase, empty for no problem, which the
 * caller sets between the file's label and the consequence for the runs. The list is also read
 * through by examineList, and yields the place where the lock can be tested.
 */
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

// A user id as the findings name one: by login name, where the system
// knows it, with the number.
std::string userId(std::int64_t user) {
    const std::string name = sys::userName(user);
    // The number stands in both forms; without a login name it is all there is to show, so user
    // 1000 reads as 1000.
    return name.empty() ? std::to_string(user) : shown(name) + " (" + std::to_string(user) + ")";
}

// Who may write the file: the permissions and the owner where the system
// has them, else the read-only attribute.
std::string accessOf(const sys::EntryStatus& entry, const CheckedUser& user) {
    // Negative permissions mark a system without modes. This must return before the cast to
    // unsigned below, which would turn -1 into the mode 37777777777.
    if (entry.permissions < 0) return entry.anyWriteBit ? "not read-only" : "read-only (attrib -r clears that)";
    char mode[16];
    // Octal, as chmod takes it, padded to four digits: 420 prints as 0644. Sixteen bytes also hold
    // the eleven digits of the largest 32-bit value.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.permissions));
    const std::string checkedAs = user.user < 0 ? userLabel(sys::currentUser()) : user.name;
    return std::string("mode ") + mode + ", owner " + userId(entry.owner) + ", checked as " + checkedAs;
}

}  // namespace

std::string accessProblem(const std::string& path, const sys::EntryStatus& entry, const CheckedUser& user) {
    // A file without any write bit is read-only for every user, root too,
    // as the runs treat it.
    if (!entry.anyWriteBit) return "not writable (" + accessOf(entry, user) + ")";
    // Asked before the general question below, so that the finding names the attribute and the
    // command that lifts it, not just a mode and an owner that may look right.
    if (entry.appendOnly) {
        return "append-only (chattr +a), and no run may open it to write: runs write over a trailing Ctrl-Z and "
               "put back a record that fails (chattr -a lifts it)";
    }
    // Denied leaves the switch for the closing sentence, the one that gives mode and owner, since
    // those are what has to change. Only the path goes into the question; the user goes into the
    // wording.
    switch (sys::writeAccess(path)) {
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

// Both phrases begin with "not there", so a caller must have found the file missing before it
// asks.
std::string creationProblem(const std::string& directory, const CheckedUser& user) {
    switch (sys::writeAccess(directory)) {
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

// The part before the last separator: "/var/log/names" gives "/var/log", and a bare name gives
// ".". A separator that is the first byte or a drive's colon is kept, since "/names" cut before it
// would leave an empty string, and "C:names" a plain "C". The colon and the backslash separate
// only where the host takes DOS names; elsewhere they are ordinary bytes of a name.
std::string directoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(sys::hostTakesDosNames() ? "/\\:" : "/");
    if (separator == std::string::npos) return ".";
    if (separator == 0 || path[separator] == ':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

}  // namespace

// The texts are literals, so the pointer stays valid and nobody frees it. Without a default label
// a compiler can warn when a kind is added and not named here.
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

// States that make every later question pointless return nothing at once. A list that is there but
// not writable, or has faults in its bytes, is examined to the end and still gives a lock target,
// so one call can report several problems.
std::optional<LockTarget> checkPhoneList(CheckReport& report, const CheckedUser& user, std::string_view phone) {
    const std::string name = kPhoneListName;
    const std::string path = hostPath(name);
    if (const std::string problem = changeableProblem(path); !problem.empty()) {
        report.problem(name + ": " + problem + "; every run fails");
        return std::nullopt;
    }
    const sys::EntryStatus entry = sys::entryStatus(path);
    // Comes before the tests of the kind, so that an entry behind a closed directory is reported
    // as out of reach and not as missing, which would call for another remedy.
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
    // A link that leads nowhere has returned above, so here the name itself is free and a run
    // could create the file.
    if (entry.kind == sys::EntryKind::Missing) {
        const std::string problem = creationProblem(".", user);
        if (problem.empty()) {
            report.ok(name +
                      ": not there yet; the first run creates it in this directory, a list of this node's "
                      "own");
            // With no list to open yet, the configuration stands in for it. phoneListed keeps its
            // default of true, as no list was searched that could lack the phone.
            return LockTarget{hostPath(kConfigurationName), "this directory"};
        }
        report.problem(name + ": " + problem + ", so no run can create it; give the host's user the directory");
        return std::nullopt;
    }
    // Stricter than checkRecordFile, which lets the null device through.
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
    // No return on a problem: the bytes are examined all the same, so that access and damage show
    // up in one check.
    if (const std::string problem = accessProblem(path, entry, user); problem.empty()) {
        report.ok(name + ": writable by " + user.name + " (" + accessOf(entry, user) + ")");
    } else {
        report.problem(name + ": " + problem + "; every run fails: let the host's user write it");
    }

    ListHealth health;
    try {
        health = examineList(name, phone);
    } catch (const FileFailure&) {
        // Without a reading there are no counts or faults to report, and no lock target either.
        report.problem(name + ": cannot be read; every run fails");
        return std::nullopt;
    }
    report.ok(name + ": " + std::to_string(health.size) + " bytes, " + std::to_string(health.records) +
              (health.records == 1 ? " record" : " records"));
    // Each fault is a problem of its own and raises the closing count by one.
    for (const std::string& fault : hidingFaults(name, health)) report.problem(fault);
    if (health.unterminatedLastLine) {
        report.problem(name +
                       ": the last line has no line end (a record cut off by a crash or a full disk, or a hand "
                       "edit): check that line and end it with CR LF");
    }
    // A negative offset means no such region was found; 0 is a valid one, a region at the very
    // start of the list.
    if (health.zeroRun >= 0) {
        report.problem(name + ": " + std::to_string(health.zeroRunLength) + " zero bytes from byte " +
                       std::to_string(health.zeroRun) +
                       "; what stood there is lost (a crash or a full disk while writing): look at it and remove them");
    }
    // A note, not a problem, so stray zeros alone leave the exit status of the check at 0.
    if (health.strayZeros > 0) {
        report.note(name + ": " + std::to_string(health.strayZeros) + " zero bytes in runs shorter than " +
                    std::to_string(kZeroRegionMinimum) + ", the first at byte " +
                    std::to_string(health.firstStrayZero) + "; the runs drop them and read the records around them");
    }
    // Given even after problems were reported above; the caller learns of those only through the
    // report.
    return LockTarget{path, name, health.phoneListed};
}

// Reports exactly one finding on each path through the code: either the first obstacle met or the
// closing ok. The file's contents are not examined, unlike the list's.
void checkRecordFile(CheckReport& report, const char* role, const std::string& path, const CheckedUser& user) {
    const std::string label = std::string(role) + " " + shown(path) + ": ";
    if (const std::string problem = changeableProblem(path); !problem.empty()) {
        report.problem(label + problem + "; the first offence fails there");
        return;
    }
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
        // Asked before creationProblem, whose phrases take the directory as existing and would
        // blame its permissions when it is the path that is wrong.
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
    // Directories, and whatever kindName can only call neither file nor device, stop here; regular
    // files and character devices go on.
    if (entry.kind != sys::EntryKind::Regular && entry.kind != sys::EntryKind::CharacterDevice) {
        report.problem(label + kindName(entry.kind) + ", which takes no records; the first offence fails there");
        return;
    }
    // Nothing is opened to see what a device does with a record: no run
    // writes one to any device but the null device.
    if (entry.kind == sys::EntryKind::CharacterDevice && !entry.nullDevice) {
        report.problem(label +
                       "a device other than the null device, which takes no records; the first offence "
                       "fails there: name a file");
        return;
    }
    // The null device is asked about too: its mode or a read-only mount can refuse it like a file.
    if (const std::string problem = accessProblem(path, entry, user); !problem.empty()) {
        report.problem(label + problem + "; the first offence fails there");
        return;
    }
    report.ok(label + kindName(entry.kind) + ", writable");
}

}  // namespace kestran
