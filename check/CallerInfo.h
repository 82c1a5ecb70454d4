#pragma once

#include <string>
#include <string_view>

#include "check/Config.h"

namespace kestran {

/// The caller on line, from the host's drop file, each field exactly as read.
struct CallerInfo {
    std::string name;
    std::string phone;
    std::string location;
};

/// The two drop files Kestran reads. Nearly every host writes DOOR.SYS;
/// the configured file's name says which one it is.
enum class DropFileFormat { TribbsSys, DoorSys };

/// DoorSys when the file-name part of the configured drop file (after the
/// last slash, backslash or drive colon) is DOOR.SYS in any letter case.
DropFileFormat dropFileFormat(std::string_view dropFilePath);

/// The name the screen gives the drop file, in capitals.
const char* dropFileName(DropFileFormat format);

/// Reads the drop file named by the configuration: the first ten lines of a
/// TRIBBS.SYS (name 2, phone 8, place 9) or the first twelve of a DOOR.SYS
/// (name 10, place 11, phone 12). Throws FileFailure when it is missing,
/// unreadable or shorter.
CallerInfo readCallerInfo(const Config& config);

}  // namespace kestran
