/*
 * Judges whether locks taken on a file reach the other machines that share it, from the type and
 * options of the mount it lies on. checkFileSystem gets the file's device number, mountOf picks
 * that device's line from the mount table, and judgeFileSystem turns it into a verdict that goes
 * to the report. Those two work only on what they are passed, so they can be run on a table from
 * elsewhere. Where no device or mount is found, or the file system counts as local, nothing is
 * reported.
 */
#include "setup/FileSystemCheck.h"

#include <set>
#include <sstream>
#include <vector>

#include "io/System.h"

namespace kestran {

namespace {

// mountinfo writes a space, a tab, a line end and a backslash in a name as
// three octal digits after a backslash.
std::string unescaped(const std::string& field) {
    std::string text;
    for (std::size_t at = 0; at < field.size(); ++at) {
        // The bound leaves room for three bytes after the backslash. In "/mnt/my\040files" the
        // digits 040 are octal for 32, a space; a backslash without three octal digits is copied
        // as it stands.
        if (field[at] == '\\' && at + 3 < field.size()) {
            const std::string digits = field.substr(at + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                // Skips the digits; the loop's own step passes the backslash.
                at += 3;
                continue;
            }
        }
        text += field[at];
    }
    return text;
}

std::optional<Mount> parsedLine(const std::string& line) {
    // Splitting at blanks is sound only while names are still escaped, so unescaped runs on the
    // single fields afterwards.
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    // id, parent, device, root, mount point, options, optional fields, "-",
    // type, source, the file system's options.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // In "40 25 0:50 / /data rw shared:7 - nfs4 host:/vol rw" the dash is field 7, the type 8 and
    // the source 9. Without a dash the search ends at fields.size(), and the line is refused here
    // before any field is read.
    if (fields.size() < 6 || dash + 2 >= fields.size()) return std::nullopt;
    Mount mount{fields[2], unescaped(fields[4]), fields[dash + 1], unescaped(fields[dash + 2]), fields[5]};
    // Joins the mount's own options and the file system's into one list, so hasOption finds a word
    // such as nolock in either.
    if (dash + 3 < fields.size()) mount.options += "," + fields[dash + 3];
    return mount;
}

bool hasOption(const Mount& mount, std::string_view option) {
    std::string_view options = mount.options;
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        // Compares whole options, so "lock" does not match "nolock", and an option with a value
        // must be given with it. For the last option comma is npos and substr takes all that is
        // left.
        if (options.substr(0, comma) == option) return true;
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return false;
}

bool startsWithDirectory(std::string_view path, const std::string& directory) {
    // The root needs its own case: below, "/etc" would be asked for a slash at index 1, where the
    // e stands.
    if (directory == "/") return !path.empty() && path[0] == '/';
    // The byte after the prefix must be a slash, so "/data" holds "/data/x" but not "/database".
    return path.substr(0, directory.size()) == directory &&
        (path.size() == directory.size() || path[directory.size()] == '/');
}

}  // namespace

std::optional<Mount> mountOf(std::string_view mountTable, std::string_view device, std::string_view path) {
    std::optional<Mount> found;
    std::istringstream lines{std::string(mountTable)};
    for (std::string line; std::getline(lines, line);) {
        std::optional<Mount> mount = parsedLine(line);
        if (!mount || mount->device != device) continue;
        // A relative path cannot be compared with mount points, so the last line of its device is
        // taken.
        const bool relative = path.empty() || path[0] != '/';
        if (relative || startsWithDirectory(path, mount->mountPoint)) {
            // With >=, a later mount on the same point replaces the earlier one, which it covers.
            if (!found || relative || mount->mountPoint.size() >= found->mountPoint.size()) found = mount;
        } else if (!found) {
            found = mount;
        }
    }
    return found;
}

// The order matters: the FUSE types known by name are tested before the general "fuse" prefix,
// which would otherwise reduce them to a note.
FileSystemVerdict judgeFileSystem(const Mount& mount) {
    using Kind = FileSystemVerdict::Kind;
    const std::string where = mount.type + " (" + mount.source + ")";
    if (mount.type == "nfs" || mount.type == "nfs4") {
        if (hasOption(mount, "nolock"))
            return {Kind::Problem,
                    "is on " + where +
                        " mounted with nolock: each machine's locks are its own, and "
                        "records are lost; mount it without nolock"};
        for (const char* local : {"local_lock=all", "local_lock=posix"})
            if (hasOption(mount, local))
                return {Kind::Problem,
                        "is on " + where + " mounted with " + local +
                            ": each machine's locks are its own, and records are lost; mount it "
                            "with local_lock=none"};
        return {Kind::Ok, "is on " + where + ": locks go to the server, and runs ask it for the sizes"};
    }
    if (mount.type == "cifs" || mount.type == "smb3") {
        if (hasOption(mount, "nobrl"))
            return {Kind::Problem,
                    "is on " + where +
                        " mounted with nobrl: each machine's locks are its own, and "
                        "records are lost; mount it without nobrl"};
        return {Kind::Ok, "is on " + where + ": locks go to the server, and runs ask it for the sizes"};
    }
    // Its caches of sizes (the attribute timeout, stat-prefetch) and of
    // small files (quick-read) are what a run asks the server past.
    if (mount.type == "fuse.glusterfs")
        return {Kind::Ok,
                "is on GlusterFS " + mount.source +
                    ": locks reach every client, and runs ask the server past the client's caches"};
    // FUSE file systems that keep every lock on the machine that takes it.
    for (const char* single : {"fuse.sshfs", "fuse.s3fs", "fuse.rclone", "fuse.davfs", "fuse.gcsfuse", "davfs"})
        if (mount.type == single)
            return {Kind::Problem,
                    "is on " + where +
                        ", whose locks stay on each machine: nodes on several machines lose "
                        "records there; share the files over NFS, SMB or GlusterFS instead"};
    // rfind from position 0 is a test of the prefix, so plain "fuse", "fuseblk" and any unlisted
    // "fuse." type end here.
    if (mount.type.rfind("fuse", 0) == 0 || mount.type == "9p" || mount.type == "ceph" || mount.type == "afs")
        return {Kind::Note,
                "is on " + where +
                    ": whether its locks and sizes reach the other machines cannot be told from here; "
                    "try it with several machines before nodes share it"};
    // Every other type, ext4 for one, gets an empty text, which checkFileSystem never prints.
    return {Kind::Local, {}};
}

void checkFileSystem(CheckReport& report, const std::string& label, const std::string& path) {
    const std::string device = sys::deviceNumber(path);
    if (device.empty()) return;
    const std::optional<Mount> mount = mountOf(sys::mountTable(), device, path);
    if (!mount) return;
    const FileSystemVerdict verdict = judgeFileSystem(*mount);
    // A mount that holds several of the files is told of once in full.
    static std::set<std::string> told;
    // insert tells whether the device was new. The set lasts as long as the process, so a second
    // CheckReport would also read "as above".
    const bool again = !told.insert(device).second;
    const std::string text = "file system: " + label + " " +
        (again ? "is on " + mount->type + " (" + mount->source + "), as above" : verdict.text);
    // The shortened text keeps its kind, so a bad mount counts as one problem for each file
    // checked on it.
    switch (verdict.kind) {
    case FileSystemVerdict::Kind::Local:
        return;
    case FileSystemVerdict::Kind::Ok:
        return report.ok(text);
    case FileSystemVerdict::Kind::Note:
        return report.note(text);
    case FileSystemVerdict::Kind::Problem:
        return report.problem(text);
    }
}

}  // namespace kestran
