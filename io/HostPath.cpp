#include "io/HostPath.h"

#include <optional>

#include "io/FileFailure.h"
#include "io/System.h"
#include "search/TextBytes.h"

namespace kestran {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The entry of directory that names part, ignoring case, or nothing.
std::optional<std::string> caseInsensitiveEntry(const std::string& directory, std::string_view part) {
    std::optional<std::string> chosen;
    for (std::string& entry : sys::directoryEntries(directory)) {
        if (!equalIgnoringCase(entry, part)) continue;
        if (!chosen || entry < *chosen) chosen = std::move(entry);
    }
    return chosen;
}

}  // namespace

std::string_view withoutDrive(std::string_view dosName) {
    const bool hasDrive = dosName.size() >= 2 && dosName[1] == ':' && isAsciiLetter(dosName[0]);
    return hasDrive ? dosName.substr(2) : dosName;
}

std::string_view fileNamePart(std::string_view dosName) {
    std::string_view path = withoutDrive(dosName);
    std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view resolvedFileNamePart(std::string_view dosName) {
    std::string_view part = fileNamePart(dosName);
    // Windows resolves a name by dropping the spaces and dots at the end of
    // its last part, so "DOOR.SYS. " opens DOOR.SYS; a name that starts with
    // \\?\ is the one it takes literally.
    if (!sys::hostTakesDosNames() || dosName.starts_with("\\\\?\\")) return part;
    const std::size_t kept = part.find_last_not_of(". ");
    return kept == std::string_view::npos ? part.substr(0, 0) : part.substr(0, kept + 1);
}

std::string hostSpelling(std::string_view dosName) {
    // DOS could not open a file without a name; neither can we.
    if (dosName.empty()) throw FileFailure{FileFailure::Reason::NotAFileName, "hostPath", ""};

    std::string name(withoutDrive(dosName));
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty()) throw FileFailure{FileFailure::Reason::NotAFileName, "hostPath", std::string(dosName)};
    // Where the file system takes DOS names itself, they are used as they
    // stand: its own matching of letter case and drives is the DOS one.
    if (sys::hostTakesDosNames()) return std::string(dosName);
    return name;
}

std::string hostPath(std::string_view dosName) {
    std::string name = hostSpelling(dosName);
    // A name that exists as written is its own match in every part: one
    // lookup instead of one for each part.
    if (sys::hostTakesDosNames() || sys::entryExists(name)) return name;

    std::string resolved = name.front() == '/' ? "/" : "";
    bool parentExists = true;
    std::size_t start = resolved.size();
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + start, end - start);
        std::string candidate = resolved + std::string(part);
        // Empty parts (doubled slashes), "." and ".." pass through untouched,
        // and once a directory is missing nothing below it can be matched.
        if (parentExists && !part.empty() && part != "." && part != ".." && !sys::entryExists(candidate)) {
            std::string directory = resolved.empty() ? "." : resolved;
            if (auto match = caseInsensitiveEntry(directory, part)) {
                candidate = resolved + *match;
            } else {
                parentExists = false;
            }
        }
        resolved = std::move(candidate);
        if (end == name.size()) break;
        resolved += '/';
        start = end + 1;
    }
    return resolved;
}

sys::FileHandle openHostFile(std::string_view dosName, sys::Access access, std::string& path) {
    // A file to read is first opened by the name as written, which is the
    // file hostPath finds whenever that name exists as it stands; only when
    // that fails is each part of the name looked up. A file that may be
    // created is looked up first, so that a name differing only in case
    // from an existing file does not create a second one.
    if (access == sys::Access::ReadOnly) {
        path = hostSpelling(dosName);
        try {
            return sys::openFile(path, access);
        } catch (const FileFailure&) {
            // Looked up below, which fails the same way if the file is not
            // there in any case.
        }
    }
    path = hostPath(dosName);
    return sys::openFile(path, access);
}

}  // namespace kestran
