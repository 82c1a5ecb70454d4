/*
 * Checks what a run of kestran depends on in the node's directory and reports a finding for each
 * point. runSetupCheck first settles which user it acts as, then reads the configuration into a
 * Config and an array of host paths that the later steps share; a path left empty makes them pass
 * over that name, since its problem is already reported. The drop file yields the caller, whose
 * phone is looked for while the phone list is examined. The lock target that comes back decides
 * whether the caller lookup, the lock test and the list's file system test take place.
 */
#include "setup/SetupCheck.h"

#include <optional>
#include <string>

#include "check/Config.h"
#include "check/DropFile.h"
#include "check/NumberRule.h"
#include "check/PhoneList.h"
#include "check/PhoneMatch.h"
#include "check/SafeText.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/TextFile.h"
#include "setup/CheckReport.h"
#include "setup/FileChecks.h"
#include "setup/FileSystemCheck.h"
#include "setup/LockCheck.h"
#include "setup/TextShape.h"

namespace kestran {

namespace {

// The four names of the configuration, as each finding calls them.
constexpr const char* kRoles[4] = {"drop file", "name list", "callers log", "sysop screen"};

// Lines count from 1, as in the configuration; anything but 1 to 3 gives the fourth name, so
// callers keep to 1 to 4. The reference points into config and lasts no longer than it.
const std::string& configuredName(const Config& config, int line) {
    switch (line) {
    case 1:
        return config.dropFilePath;
    case 2:
        return config.nameListPath;
    case 3:
        return config.callersLogPath;
    default:
        return config.sysopScreenPath;
    }
}

// Where each configured name leads on this host; nothing for a name that
// cannot be looked up, which the configuration's findings already said.
using HostPaths = std::optional<std::string>[5];

// Missing covers a configuration that is absent, refused, not a regular file or unreadable, and
// ends the whole check. Short means that it is there but its four names could not be taken. Loaded
// promises four lines, not four good names: one may still be empty or impossible to look up.
enum class ConfigState { Missing, Short, Loaded };

// Fills config and hostPaths only on the way to Loaded; with the other two results both stay as
// the caller made them.
ConfigState checkConfiguration(CheckReport& report, Config& config, HostPaths& hostPaths) {
    const std::string path = hostPath(kConfigurationName);
    if (const std::string problem = changeableProblem(path); !problem.empty()) {
        report.problem(std::string(kConfigurationName) + ": " + problem + "; every run fails");
        return ConfigState::Missing;
    }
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
        shape = textShape(kConfigurationName, 4);
    } catch (const FileFailure&) {
        report.problem(std::string(kConfigurationName) + ": cannot be read by this user; every run fails");
        return ConfigState::Missing;
    }
    if (shape.overLongLine != 0) {
        report.problem(std::string(kConfigurationName) + ": line " + std::to_string(shape.overLongLine) +
                       " is longer than " + std::to_string(TextFile::kMaxLineLength) +
                       " bytes, more than the runs read; every run fails: write the four file names, one a line");
        return ConfigState::Short;
    }
    try {
        // A failure here is reported as too few lines, because an unreadable file and an over-long
        // line were ruled out above; the line count in the message comes from the shape taken
        // before.
        config = loadConfig();
    } catch (const FileFailure&) {
        report.problem(std::string(kConfigurationName) + ": " + std::to_string(shape.lines) +
                       " lines; it needs four: the drop file, the name list, the callers log, the sysop screen");
        return ConfigState::Short;
    }
    const char* ends = shape.lineEnds == LineEnds::CrLf ? "CR LF line ends"
        : shape.lineEnds == LineEnds::Lf                ? "LF line ends, read as line ends too"
        : shape.lineEnds == LineEnds::Cr                ? "CR line ends, read as line ends too"
                                                        : "mixed line ends, each read as a line end";
    report.ok(std::string(kConfigurationName) + ": four lines or more, " + ends);
    for (int line = 1; line <= 4; ++line) {
        const std::string& name = configuredName(config, line);
        const std::string label =
            std::string(kConfigurationName) + " line " + std::to_string(line) + ", " + kRoles[line - 1] + ": ";
        // A bad name does not end the loop, so one check reports on all four. Its host path stays
        // empty, and the later steps skip it.
        if (name.empty()) {
            report.problem(label + "empty; write the file's full name there");
            continue;
        }
        try {
            // Indexed by line number like the loop, which leaves element 0 of the five unused;
            // kRoles counts from 0, hence its line - 1.
            hostPaths[line] = hostPath(name);
            report.ok(label + quoted(name) + " is " + shown(*hostPaths[line]));
            // back() needs a name that is not empty, which the test above ensures. For "DOOR.SYS.
            // " the last character that is neither space nor dot is at index 7, so the note shows
            // the first 8, "DOOR.SYS". A name of dots alone finds none, and npos + 1 wraps to 0,
            // giving an empty name.
            if (line == 1 && (name.back() == ' ' || name.back() == '.')) {
                report.note(label + "ends in spaces or dots, which Windows drops from a name: it opens and reads " +
                            quoted(name.substr(0, name.find_last_not_of(" .") + 1)) +
                            "; other systems take the name as written: better without them");
            }
        } catch (const FileFailure& failure) {
            report.problem(label + quoted(name) + " cannot be looked up: " + shown(failure.path) + " cannot be listed");
        }
    }
    return ConfigState::Loaded;
}

// Hosts write letters and digits into a phone; a field with none, or with
// very few, is more likely some other field than a number: the layout of
// the drop file or the question the host asks may be wrong.
void checkPhone(CheckReport& report, const std::string& phone) {
    const std::string label = "phone " + quoted(phone);
    // A digit adds to both counts. "12-34" has 4 digits and 4 in all, too few for a plain ok;
    // "UNKNOWN" has 7 in all but no digit, which the note names first. Both counts matter only
    // once the two tests for a phone that is not checked have passed.
    int digits = 0, lettersAndDigits = 0;
    for (const char c : phone) {
        const bool digit = c >= '0' && c <= '9';
        digits += digit;
        lettersAndDigits += digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    if (isPlaceholderPhone(phone)) {
        report.problem(label +
                       ": the fixed number a host writes for callers it keeps no phone for; nothing is "
                       "checked: make the host ask callers for their number");
    } else if (!carriesNumber(phone)) {
        report.problem(label +
                       ": no number in it; nothing is checked for this caller: make the host ask callers "
                       "for their number");
    } else if (digits == 0 || lettersAndDigits < 5) {
        report.note(label + (digits == 0 ? ": no digit in it" : ": fewer than five letters and digits in it") +
                    ", yet checked against the list, so every caller who gives the same is taken for one: the "
                    "drop file's layout or the host's question for the number may be wrong");
    } else {
        report.ok(label + ": a number, checked against the list");
    }
}

// A name holds a letter: ASCII, or a byte above it, which is one in the
// hosts' code page.
void checkName(CheckReport& report, const std::string& name) {
    // The cast matters where char is signed: byte 0x82 would be -126 there and never reach 0x80.
    // An empty name has no letter either and gets the note.
    for (const char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return;
    report.note("name " + quoted(name) + ": no letter in it; the drop file's layout may be wrong");
}

// The first line of a DOOR.SYS names the port: COM1: or, for a local
// logon, COM0:.
bool isPortLine(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    line = line.substr(start, line.find_last_not_of(' ') + 1 - start);
    if (line.ends_with(':')) line.remove_suffix(1);
    // " COM1: " is trimmed to "COM1:" and then to "COM1", which passes. The lengths 4 to 6 allow
    // one to three digits after COM; the lower bound is needed because a bare "COM" leaves an
    // empty rest, in which the search below finds no wrong character.
    if (line.size() < 4 || line.size() > 6 || upperCaseAscii(line.substr(0, 3)) != "COM") return false;
    return line.substr(3).find_first_not_of("0123456789") == std::string_view::npos;
}

// The caller of the drop file, when a run would check him.
using CheckedCaller = std::optional<CallerInfo>;

// Gives a caller only when the file could be read and the phone carries a number. Each other way
// out has been reported, here or, for an empty path, with the configuration.
CheckedCaller checkDropFile(CheckReport& report, const Config& config, const std::optional<std::string>& path) {
    const DropFileFormat format = dropFileFormat(config.dropFilePath);
    const std::string formatName = dropFileName(config.dropFilePath);
    // The format follows from the configured name alone, so this is reported even when the name
    // could not be looked up or the file is not there.
    if (format == DropFileFormat::WithoutPhone) {
        report.problem("drop file: a " + shown(formatName) +
                       " holds no phone number, so no caller is checked; configure the DOOR.SYS (or TRIBBS.SYS) "
                       "the host writes for the node");
        return std::nullopt;
    }
    if (!path) return std::nullopt;
    const int needed = dropFileLinesNeeded(format);
    const std::string label = "drop file " + shown(*path) + ": ";
    if (const std::string problem = changeableProblem(*path); !problem.empty()) {
        report.problem(label + problem + "; every run fails");
        return std::nullopt;
    }
    const sys::EntryStatus entry = sys::entryStatus(*path);
    if (entry.kind == sys::EntryKind::Missing) {
        report.problem(label +
                       (entry.unreachable
                            ? "lies beyond a directory this user may not search; every run fails: let the host's "
                              "user search it"
                            : "not found; the host writes it before each run: check line 1 of KESTRAN.CFG, or "
                              "run the check while a caller is on line"));
        return std::nullopt;
    }
    if (entry.kind != sys::EntryKind::Regular) {
        report.problem(label + kindName(entry.kind) + ", not a regular file; every run fails");
        return std::nullopt;
    }
    TextShape shape;
    CallerInfo caller;
    try {
        shape = textShape(config.dropFilePath, needed);
        if (shape.overLongLine != 0) {
            report.problem(label + "line " + std::to_string(shape.overLongLine) + " is longer than " +
                           std::to_string(TextFile::kMaxLineLength) +
                           " bytes, more than the runs read; every run fails: it is another kind of file");
            return std::nullopt;
        }
        // Tested before the caller is read, so that a half-written file gets a message with its
        // line count instead of the general one for a failed read.
        if (shape.lines < needed) {
            report.problem(label + std::to_string(shape.lines) + " lines, a " + formatName + " has at least " +
                           std::to_string(needed) + "; the host did not finish it, or it is another format");
            return std::nullopt;
        }
        caller = readCallerInfo(config);
    } catch (const FileFailure&) {
        report.problem(label + "cannot be read; every run fails");
        return std::nullopt;
    }
    // Reported without returning: the name, place and phone printed next let the reader see which
    // fields were taken.
    if (format == DropFileFormat::TribbsSys && isPortLine(shape.firstLine)) {
        report.problem(label + "line 1 " + quoted(shape.firstLine) +
                       " names a port, as a DOOR.SYS begins, but the name makes it read as a TRIBBS.SYS: the "
                       "name and the phone come from other fields, and callers are flagged for the same: end line "
                       "1 of KESTRAN.CFG in DOOR.SYS, the name the host writes it under");
    } else {
        report.ok(label + "found, a " + formatName + " of " + std::to_string(needed) + " lines or more");
    }
    report.note("caller: name " + quoted(caller.name) + ", place " + quoted(caller.location));
    checkName(report, caller.name);
    checkPhone(report, caller.phone);
    // Without a number a run checks nothing for this caller, so there is nothing to look up; the
    // list is then examined with an empty phone.
    if (!carriesNumber(caller.phone)) return std::nullopt;
    return caller;
}

// What a run for this caller would find on the list; nothing where the list
// cannot be read, which the list's findings already said.
void checkCallerOnList(CheckReport& report, const CallerInfo& caller) {
    Outcome outcome;
    try {
        TextFile list = TextFile::openForReading(kPhoneListName);
        outcome = lookUpCaller(list, caller);
    } catch (const FileFailure&) {
        // Ends this finding only; the lock and file system tests still follow in runSetupCheck.
        return;
    }
    switch (outcome.kind) {
    case Outcome::NewNumber:
        return;
    case Outcome::ReturningMember:
        report.ok("caller: a returning member, the caller's own record is on the list; a run writes nothing");
        return;
    case Outcome::Duplicate:
        report.note("caller: the number is on the list in another account's line, " +
                    quoted(outcome.listedBefore) + "; a run catches this caller");
        return;
    }
}

}  // namespace

int runSetupCheck() {
    CheckReport report;
    // Before any file is opened: the check reaches what a run would reach.
    const sys::NodeUser acting = sys::actAsNodeOwner();
    // Going on would test access for root instead of the directory's owner, and the findings would
    // say nothing about the runs.
    if (acting == sys::NodeUser::Failed) {
        report.problem(nodeOwnerFailure());
        return report.finish();
    }
    try {
        Config config;
        HostPaths hostPaths;
        const ConfigState state = checkConfiguration(report, config, hostPaths);
        // Without a configuration this may not be a node's directory at all, so the list is left
        // alone. Short goes on, because the phone list has a fixed name and needs nothing from the
        // configuration.
        if (state == ConfigState::Missing) return report.finish();
        // Settled before the list and the record files, whose access is tested for this user. The
        // drop file's path is passed for its owner, who may differ from the directory's.
        const CheckedUser user =
            checkedUser(report, state == ConfigState::Loaded ? hostPaths[1] : std::nullopt, acting);
        CheckedCaller caller;
        if (state == ConfigState::Loaded) caller = checkDropFile(report, config, hostPaths[1]);
        // While there is no list yet, phoneListFindings names the configuration file as the
        // target. A target therefore does not prove that a list exists, and the caller lookup asks
        // for a regular file under the list's own name first.
        if (const std::optional<LockTarget> target = checkPhoneList(report, user, caller ? caller->phone : "")) {
            // A number no line holds is new, which the check does not say.
            if (caller && target->phoneListed &&
                sys::entryStatus(hostPath(kPhoneListName)).kind == sys::EntryKind::Regular)
                checkCallerOnList(report, *caller);
            checkLocking(report, *target);
            checkFileSystem(report, target->label, target->path);
        }
        if (state == ConfigState::Loaded) {
            for (int line = 2; line <= 4; ++line)
                if (hostPaths[line]) {
                    checkRecordFile(report, kRoles[line - 1], *hostPaths[line], user);
                    checkFileSystem(report, std::string(kRoles[line - 1]) + " " + *hostPaths[line], *hostPaths[line]);
                }
        }
    } catch (const FileFailure& failure) {
        // Only looking a name up is left to fail here: a directory that
        // cannot be listed.
        report.problem("cannot look names up in " + quoted(failure.path.empty() ? "." : failure.path));
    }
    // Also reached after a caught failure, so the findings made before it still count in the
    // result.
    return report.finish();
}

}  // namespace kestran
