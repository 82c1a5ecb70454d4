#include "setup/FileChecks.h"

#include <cstdio>

#include "check/SafeText.h"
#include "io/HostPath.h"

namespace kestran {

namespace {

// A user id as the findings name one: by login name, where the system
// knows it, with the number.
std::string userId(std::int64_t user) {
    const std::string name = sys::userName(user);
    return name.empty() ? std::to_string(user) : shown(name) + " (" + std::to_string(user) + ")";
}

}  // namespace

std::string accessOf(const sys::EntryStatus& entry, const CheckedUser& user) {
    if (entry.permissions < 0) return entry.anyWriteBit ? "not read-only" : "read-only (attrib -r clears that)";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.permissions));
    const std::string checkedAs = user.user < 0 ? userLabel(sys::currentUser()) : user.name;
    return std::string("mode ") + mode + ", owner " + userId(entry.owner) + ", checked as " + checkedAs;
}

std::string accessProblem(const std::string& path, const sys::EntryStatus& entry, const CheckedUser& user) {
    // A file without any write bit is read-only for every user, root too,
    // as the runs treat it.
    if (!entry.anyWriteBit) return "not writable (" + accessOf(entry, user) + ")";
    if (entry.appendOnly) {
        return "append-only (chattr +a), and no run may open it to write: runs write over a trailing Ctrl-Z and "
               "put back a record that fails (chattr -a lifts it)";
    }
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
    // Nothing is opened to see what a device does with a record: no run
    // writes one to any device but the null device.
    if (entry.kind == sys::EntryKind::CharacterDevice && !entry.nullDevice) {
        report.problem(label +
                       "a device other than the null device, which takes no records; the first offence "
                       "fails there: name a file");
        return;
    }
    if (const std::string problem = accessProblem(path, entry, user); !problem.empty()) {
        report.problem(label + problem + "; the first offence fails there");
        return;
    }
    report.ok(label + kindName(entry.kind) + ", writable");
}

}  // namespace kestran
