/*
 * Looks at the phone list, its lock and the offender files as the current user sees them, and
 * writes each result into the CheckReport it is given as a problem, an ok or a note. The list
 * comes first: checkPhoneList hands back a LockTarget, which checkLocking then opens, and an empty
 * result means there is nothing to test a lock on. Within a check the tests run from the entry's
 * status to its kind and then to write access, and a finding that leaves later tests without
 * meaning ends the check.
 */
#include "app/FileChecks.h"

#include <cstdio>

#include "check/Config.h"
#include "check/ListHealth.h"
#include "check/PhoneList.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr const char* kSeveralMachines = "the README's \"Nodes on several machines\"";

}  // namespace

// Who may write the file: the permissions and the owner where the system
// has them, else the read-only attribute.
std::string accessOf(const sys::EntryStatus& entry) {
    if (entry.permissions < 0) return entry.anyWriteBit ? "not read-only" : "read-only (attrib -r clears that)";
    char mode[16];
    // At least four octal digits, so a mode of 420 decimal reads 0644. The buffer has room to
    // spare: a 32-bit value takes at most 11 octal digits and the closing NUL.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.permissions));
    return std::string("mode ") + mode + ", owner " + std::to_string(entry.owner) + ", checked as user " +
        std::to_string(sys::currentUser());
}

bool writable(const std::string& path, const sys::EntryStatus& entry) {
    // A file without any write bit is read-only for every user, root too,
    // as the runs treat it.
    return entry.anyWriteBit && sys::userMayWrite(path);
}

namespace {

// The directory a missing file would be created in, worked out from the text of the path alone:
// /bbs/callers.log gives /bbs, and a bare callers.log gives the current directory.
std::string directoryOf(const std::string& path) {
    // Backslash and colon split a path only where the host takes DOS names; elsewhere they can be
    // part of a file's name.
    const std::size_t separator = path.find_last_of(sys::hostTakesDosNames() ? "/\\:" : "/");
    if (separator == std::string::npos) return ".";
    // Here the separator stays in the result: /callers.log gives / where cutting it would leave an
    // empty string, and C:callers.log gives C: with its colon.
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

std::optional<LockTarget> checkPhoneList(CheckReport& report) {
    const std::string name = kPhoneListName;
    const std::string path = hostPath(name);
    const sys::EntryStatus entry = sys::entryStatus(path);
    // A link with nothing behind it also has kind Missing, so this test precedes the plain one;
    // otherwise a broken link would be reported as a list the first run creates.
    if (entry.isLink && entry.kind == sys::EntryKind::Missing) {
        report.problem(name + ": a link to " + quoted(entry.linkTarget) +
                       ", which does not exist; every run fails until it does: create the shared list there "
                       "(touch it) or mend the link");
        return std::nullopt;
    }
    if (entry.isLink) report.note(name + ": a link to " + quoted(entry.linkTarget) + ", a list shared through it");
    if (entry.kind == sys::EntryKind::Missing) {
        // A file that does not exist has no access of its own, so the directory that would hold it
        // is asked.
        if (sys::userMayWrite(".")) {
            report.ok(name +
                      ": not there yet; the first run creates it in this directory, a list of this node's "
                      "own");
            return LockTarget{hostPath(kConfigurationName), "this directory"};
        }
        report.problem(name +
                       ": not there, and this directory is not writable for this user, so no run can "
                       "create it; give the host's user the directory");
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
    // A list this user cannot write may still be readable, so the check goes on to its contents
    // and one report can hold both kinds of fault.
    if (writable(path, entry)) {
        report.ok(name + ": writable by this user (" + accessOf(entry) + ")");
    } else {
        report.problem(name + ": not writable (" + accessOf(entry) + "); every run fails: let the host's user write it");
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
    // Lines count from 1 and 0 means none is too long. The four faults are tested independently,
    // so one list can bring several problems.
    if (health.overLongLine != 0) {
        report.problem(name + ": line " + std::to_string(health.overLongLine) + " is longer than " +
                       std::to_string(TextFile::kMaxLineLength) +
                       " bytes; every run fails until that line is split or shortened");
    }
    // Offsets count from 0, so a negative value means none: a Ctrl-Z as the very first byte gives
    // 0 and is reported.
    if (health.hiddenCtrlZ >= 0) {
        report.problem(name + ": a Ctrl-Z at byte " + std::to_string(health.hiddenCtrlZ) + " hides the " +
                       std::to_string(health.hiddenBytes) +
                       " bytes behind it; no run reads them, nor the records added there: remove that byte");
    }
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
    // The faults above do not matter to the lock test, which needs just a file that opens, so the
    // target is returned in spite of them.
    return LockTarget{path, name};
}

void checkLocking(CheckReport& report, const LockTarget& target) {
    sys::LockAttempt attempt;
    try {
        const sys::ReadOnlyFile file(target.path);
        attempt = sys::testLockShared(file.handle, target.path);
    } catch (const FileFailure&) {
        report.problem("locks: cannot be tested on " + shown(target.path));
        return;
    }
    switch (attempt) {
    case sys::LockAttempt::Locked:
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
                       " now; if it still does in a minute, a node is stopped or hung (the README, README.TXT on "
                       "Windows, says how to end it)");
        return;
    }
}

// The findings speak of the first offence because a run writes these files after it finds a
// duplicate, not for each caller; a fault here can stay unnoticed until then.
void checkRecordFile(CheckReport& report, const char* role, const std::string& path) {
    const std::string label = std::string(role) + " " + shown(path) + ": ";
    const sys::EntryStatus entry = sys::entryStatus(path);
    if (entry.isLink && entry.kind == sys::EntryKind::Missing) {
        report.problem(label + "a link to " + quoted(entry.linkTarget) +
                       ", which does not exist; the first offence fails there: create the file or mend the link");
        return;
    }
    if (entry.kind == sys::EntryKind::Missing) {
        const std::string directory = directoryOf(path);
        // The directory's existence is tested before its access, so that a mistyped path is not
        // reported as a lack of permission.
        if (sys::entryStatus(directory).kind != sys::EntryKind::Directory) {
            report.problem(label + "its directory " + shown(directory) +
                           " does not exist; the first offence fails there: create it or mend the line");
        } else if (!sys::userMayWrite(directory)) {
            report.problem(label +
                           "not there, and its directory is not writable for this user; the first offence "
                           "fails there");
        } else {
            report.ok(label + "not there yet; the first offence creates it");
        }
        return;
    }
    // Unlike the phone list, an offender file may be a character device, which can take the text
    // written to it.
    if (entry.kind != sys::EntryKind::Regular && entry.kind != sys::EntryKind::CharacterDevice) {
        report.problem(label + kindName(entry.kind) + ", which takes no records; the first offence fails there");
        return;
    }
    if (!writable(path, entry)) {
        report.problem(label + "not writable (" + accessOf(entry) + "); the first offence fails there");
        return;
    }
    report.ok(label + kindName(entry.kind) + ", writable");
}

}  // namespace kestran
