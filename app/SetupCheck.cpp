/*
 * Checks the set-up of a node's directory step by step and returns what the report's finish gives.
 * The configuration comes first, since it fills the Config and the table of host paths that the
 * drop file and record file checks read. Its ConfigState decides how far the check goes: Missing
 * ends it, Short leaves the phone list and its lock, which need no configured name, and Loaded
 * runs all of it. The findings of all steps gather in one CheckReport. Configuration lines are
 * numbered from 1 throughout.
 */
#include "app/SetupCheck.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/CheckReport.h"
#include "check/CallerInfo.h"
#include "check/Config.h"
#include "check/ListHealth.h"
#include "check/OffenderTexts.h"
#include "check/PhoneList.h"
#include "check/PhoneNumber.h"
#include "check/TextShape.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/System.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr const char* kSeveralMachines = "the README's \"Nodes on several machines\"";

// The four names of the configuration, as each finding calls them.
constexpr const char* kRoles[4] = {"drop file", "name list", "callers log", "sysop screen"};

// Lines count from 1, as in the findings; 4 falls to the default, and so would a number out of
// range. The reference points into config and lasts as long as it does.
const std::string& configuredName(const Config& config, int line) {
    switch (line) {
    case 1: return config.dropFilePath;
    case 2: return config.nameListPath;
    case 3: return config.callersLogPath;
    default: return config.sysopScreenPath;
    }
}

// Where each configured name leads on this host; nothing for a name that
// cannot be looked up, which the configuration's findings already said.
using HostPaths = std::optional<std::string>[5];

const char* kindName(sys::EntryKind kind) {
    switch (kind) {
    case sys::EntryKind::Directory: return "a directory";
    case sys::EntryKind::CharacterDevice: return "a device";
    case sys::EntryKind::Regular: return "a regular file";
    case sys::EntryKind::Missing: return "missing";
    case sys::EntryKind::Other: break;
    }
    return "neither a regular file nor a device";
}

// Why the user running the check may not write: the permissions and the
// owner where the system has them, else the read-only attribute.
std::string whyNotWritable(const sys::EntryStatus& entry) {
    if (entry.permissions < 0) return "read-only (attrib -r clears that)";
    char mode[16];
    // Zero-padded octal is the form chmod takes: 292 decimal prints as 0444. Sixteen bytes hold
    // the 11 octal digits of a 32-bit value and the NUL.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.permissions));
    return std::string("mode ") + mode + ", owner " + std::to_string(entry.owner) + ", checked as user " +
           std::to_string(sys::currentUser());
}

bool writable(const std::string& path, const sys::EntryStatus& entry) {
    // A file without any write bit is read-only for every user, root too,
    // as the runs treat it.
    return entry.anyWriteBit && sys::userMayWrite(path);
}

std::string directoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(sys::hostTakesDosNames() ? "/\\:" : "/");
    if (separator == std::string::npos) return ".";
    // A separator at the front is the root itself and a colon belongs to the drive, so both are
    // kept: /joker.dat gives / and D:joker.dat gives D: here.
    if (separator == 0 || path[separator] == ':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

// Missing also covers an entry that is no regular file or cannot be read. Short means the four
// names could not be loaded, and Loaded that they could, though single names may still be empty or
// lead nowhere.
enum class ConfigState { Missing, Short, Loaded };

// Hands its results back through config and hostPaths. A slot of hostPaths is filled once its name
// has been looked up; the others stay empty, and the later checks open nothing for them.
ConfigState checkConfiguration(CheckReport& report, Config& config, HostPaths& hostPaths) {
    const std::string path = hostPath(kConfigurationName);
    const sys::EntryStatus entry = sys::entryStatus(path);
    if (entry.kind == sys::EntryKind::Missing) {
        report.problem(std::string(kConfigurationName) +
                       ": not found in this directory; run the check in the node's directory, where the host starts "
                       "kestran");
        return ConfigState::Missing;
    }
    if (entry.kind != sys::EntryKind::Regular) {
        report.problem(std::string(kConfigurationName) + ": " + kindName(entry.kind) + ", not a text file");
        return ConfigState::Missing;
    }
    TextShape shape;
    try {
        // The shape is taken before the configuration is loaded, so that when loading throws, the
        // catch has a line count to report.
        shape = textShape(kConfigurationName, 4);
        config = loadConfig();
    } catch (const FileFailure&) {
        // A count of 0 for a file that has bytes is taken as a failed read. An empty file has size
        // 0, falls through and is reported as having 0 lines.
        if (shape.lines == 0 && entry.size > 0) {
            report.problem(std::string(kConfigurationName) + ": cannot be read");
            return ConfigState::Missing;
        }
        report.problem(std::string(kConfigurationName) + ": " + std::to_string(shape.lines) +
                       " lines; it needs four: the drop file, the name list, the callers log, the sysop screen");
        return ConfigState::Short;
    }
    const char* ends = shape.lineEnds == LineEnds::CrLf ? "CR LF line ends"
                       : shape.lineEnds == LineEnds::Lf ? "LF line ends, read as line ends too"
                       : shape.lineEnds == LineEnds::Cr ? "CR line ends, read as line ends too"
                                                        : "mixed line ends, each read as a line end";
    report.ok(std::string(kConfigurationName) + ": four lines or more, " + ends);
    // The loop variable indexes hostPaths directly, which is why that array has five slots and
    // slot 0 stays unused.
    for (int line = 1; line <= 4; ++line) {
        const std::string& name = configuredName(config, line);
        const std::string label = std::string(kConfigurationName) + " line " + std::to_string(line) + ", " +
                                  kRoles[line - 1] + ": ";
        if (name.empty()) {
            report.problem(label + "empty; write the file's full name there");
            continue;
        }
        // The try sits inside the loop so that a name that cannot be looked up leaves its slot
        // empty and the lines after it are still checked.
        try {
            hostPaths[line] = hostPath(name);
            report.ok(label + quoted(name) + " is " + shown(*hostPaths[line]));
        } catch (const FileFailure& failure) {
            report.problem(label + quoted(name) + " cannot be looked up: " + shown(failure.path) +
                           " cannot be listed");
        }
    }
    return ConfigState::Loaded;
}

void checkPhone(CheckReport& report, const std::string& phone) {
    const std::string label = "phone " + quoted(defused(phone));
    // Tested first so that a placeholder gets its own explanation rather than either of the
    // others. Both problems mean the same for the run: the caller goes unchecked.
    if (isPlaceholderPhone(phone)) {
        report.problem(label + ": the fixed number a host writes for callers it keeps no phone for; nothing is "
                               "checked: make the host ask callers for their number");
    } else if (!carriesNumber(phone)) {
        report.problem(label + ": no number in it; nothing is checked for this caller: make the host ask callers "
                               "for their number");
    } else {
        report.ok(label + ": a number, checked against the list");
    }
}

void checkDropFile(CheckReport& report, const Config& config, const std::optional<std::string>& path) {
    // The format comes from the configured name, not from the file, so it is known even when path
    // is empty.
    const DropFileFormat format = dropFileFormat(config.dropFilePath);
    const std::string formatName = dropFileName(config.dropFilePath);
    if (format == DropFileFormat::WithoutPhone) {
        report.problem("drop file: a " + shown(formatName) +
                       " holds no phone number, so no caller is checked; configure the DOOR.SYS (or TRIBBS.SYS) "
                       "the host writes for the node");
        return;
    }
    if (!path) return;
    const int needed = dropFileLinesNeeded(format);
    const std::string label = "drop file " + shown(*path) + ": ";
    const sys::EntryStatus entry = sys::entryStatus(*path);
    if (entry.kind == sys::EntryKind::Missing) {
        report.problem(label + "not found; the host writes it before each run: check line 1 of KESTRAN.CFG, or "
                               "run the check while a caller is on line");
        return;
    }
    if (entry.kind != sys::EntryKind::Regular) {
        report.problem(label + kindName(entry.kind) + ", not a regular file; every run fails");
        return;
    }
    CallerInfo caller;
    try {
        caller = readCallerInfo(config);
    } catch (const FileFailure&) {
        // The failure alone does not tell an unreadable file from a short one, so the lines are
        // counted in a second read: if that fails too the file is reported as unreadable, else the
        // count is set against needed.
        int lines = 0;
        try {
            lines = textShape(config.dropFilePath, needed).lines;
        } catch (const FileFailure&) {
            report.problem(label + "cannot be read; every run fails");
            return;
        }
        report.problem(label + std::to_string(lines) + " lines, a " + formatName + " has at least " +
                       std::to_string(needed) + "; the host did not finish it, or it is another format");
        return;
    }
    report.ok(label + "found, a " + formatName + " of " + std::to_string(needed) + " lines or more");
    report.note("caller: name " + quoted(defused(caller.name)) + ", place " + quoted(defused(caller.location)));
    checkPhone(report, caller.phone);
}

// Where the lock is tested: the list, or, before the first run creates it
// in this directory, the configuration beside it.
struct LockTarget {
    std::string path;
    std::string label;
};

// Empty when there is nothing to open for a lock test: a broken link, a list that cannot be
// created, an entry of another kind or an unreadable list. A list with faults that can be read
// still yields a target.
std::optional<LockTarget> checkPhoneList(CheckReport& report) {
    const std::string name = kPhoneListName;
    const std::string path = hostPath(name);
    const sys::EntryStatus entry = sys::entryStatus(path);
    // The kind tells of the link's target, so a broken link is both isLink and Missing. It must be
    // caught before the plain Missing case, which would promise that the first run creates a list.
    if (entry.isLink && entry.kind == sys::EntryKind::Missing) {
        report.problem(name + ": a link to " + quoted(entry.linkTarget) +
                       ", which does not exist; every run fails until it does: create the shared list there "
                       "(touch it) or mend the link");
        return std::nullopt;
    }
    if (entry.isLink) report.note(name + ": a link to " + quoted(entry.linkTarget) + ", a list shared through it");
    if (entry.kind == sys::EntryKind::Missing) {
        if (sys::userMayWrite(".")) {
            report.ok(name + ": not there yet; the first run creates it in this directory, a list of this node's "
                             "own");
            // There is no list to open yet, so the configuration stands in. The label names the
            // directory, so that the finding does not mention a file the lock is not meant for.
            return LockTarget{hostPath(kConfigurationName), "this directory"};
        }
        report.problem(name + ": not there, and this directory is not writable for this user, so no run can "
                              "create it; give the host's user the directory");
        return std::nullopt;
    }
    if (entry.kind != sys::EntryKind::Regular) {
        report.problem(name + ": " + kindName(entry.kind) + ", not a regular file; every run fails");
        return std::nullopt;
    }
    if (!entry.isLink) report.note(name + ": a file of this directory, not shared through a link");
    if (!writable(path, entry)) {
        report.problem(name + ": not writable (" + whyNotWritable(entry) +
                       "); every run fails: let the host's user write it");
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
    // Each of these four tests stands alone, so a list may collect several problems after its ok
    // line. Line numbers start at 1, which leaves 0 to mean none.
    if (health.overLongLine != 0) {
        report.problem(name + ": line " + std::to_string(health.overLongLine) + " is longer than " +
                       std::to_string(TextFile::kMaxLineLength) +
                       " bytes; every run fails until that line is split or shortened");
    }
    if (health.hiddenCtrlZ >= 0) {
        report.problem(name + ": a Ctrl-Z at byte " + std::to_string(health.hiddenCtrlZ) + " hides the " +
                       std::to_string(health.hiddenBytes) +
                       " bytes behind it; no run reads them, nor the records added there: remove that byte");
    }
    if (health.unterminatedLastLine) {
        report.problem(name + ": the last line has no line end, so the next record joins it; end it with CR LF");
    }
    if (health.zeroRun >= 0) {
        report.problem(name + ": " + std::to_string(health.zeroRunLength) + " zero bytes from byte " +
                       std::to_string(health.zeroRun) +
                       "; what stood there is lost (a crash or a full disk while writing): look at it and remove them");
    }
    return LockTarget{path, name};
}

void checkLocking(CheckReport& report, const LockTarget& target) {
    sys::LockAttempt attempt;
    try {
        const sys::FileHandle file = sys::openFile(target.path, sys::Access::ReadOnly);
        // The inner try closes the handle when the lock test throws, then passes the same failure
        // on, so the outer catch gives one finding for a failed open and a failed test.
        try {
            attempt = sys::testLockShared(file, target.path);
        } catch (const FileFailure&) {
            sys::closeQuietly(file);
            throw;
        }
        sys::closeQuietly(file);
    } catch (const FileFailure&) {
        report.problem("locks: cannot be tested on " + shown(target.path));
        return;
    }
    switch (attempt) {
    case sys::LockAttempt::Locked:
        report.ok("locks: the file system of " + shown(target.label) + " takes Kestran's lock, and no run holds it now");
        return;
    case sys::LockAttempt::Unsupported:
        report.problem("locks: the file system of " + shown(target.label) +
                       " takes no locks, and runs go on unlocked: only one node may use this list; see " +
                       kSeveralMachines + " for what to mount it with");
        return;
    // Counted as a problem although an ordinary run may hold the lock for a moment; the wording
    // asks the sysop to look again.
    case sys::LockAttempt::HeldElsewhere:
        report.problem("locks: another run holds the lock on " + shown(target.label) +
                       " now; if it still does in a minute, a node is stopped or hung (see the README's "
                       "troubleshooting)");
        return;
    }
}

void checkRecordFile(CheckReport& report, int line, const std::string& path) {
    const std::string label = std::string(kRoles[line - 1]) + " " + shown(path) + ": ";
    const sys::EntryStatus entry = sys::entryStatus(path);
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
        } else if (!sys::userMayWrite(directory)) {
            report.problem(label + "not there, and its directory is not writable for this user; the first offence "
                                   "fails there");
        } else {
            report.ok(label + "not there yet; the first offence creates it");
        }
        return;
    }
    if (entry.kind != sys::EntryKind::Regular && entry.kind != sys::EntryKind::CharacterDevice) {
        report.problem(label + kindName(entry.kind) + ", which takes no records; the first offence fails there");
        return;
    }
    if (!writable(path, entry)) {
        report.problem(label + "not writable (" + whyNotWritable(entry) + "); the first offence fails there");
        return;
    }
    report.ok(label + kindName(entry.kind) + ", writable");
}

}  // namespace

int runSetupCheck() {
    CheckReport report;
    try {
        Config config;
        HostPaths hostPaths;
        const ConfigState state = checkConfiguration(report, config, hostPaths);
        // Without a usable configuration this may not be the node's directory at all, so findings
        // about a list here could mislead.
        if (state == ConfigState::Missing) return report.finish();
        // Called even when slot 1 is empty, because the format finding needs just the configured
        // name.
        if (state == ConfigState::Loaded) checkDropFile(report, config, hostPaths[1]);
        if (const std::optional<LockTarget> target = checkPhoneList(report)) checkLocking(report, *target);
        if (state == ConfigState::Loaded) {
            for (int line = 2; line <= 4; ++line)
                if (hostPaths[line]) checkRecordFile(report, line, *hostPaths[line]);
        }
    } catch (const FileFailure& failure) {
        // Only looking a name up is left to fail here: a directory that
        // cannot be listed.
        report.problem("cannot look names up in " + quoted(failure.path.empty() ? "." : failure.path));
    }
    return report.finish();
}

}  // namespace kestran
