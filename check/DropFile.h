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

/// The kinds of drop file Kestran knows. Nearly every host writes DOOR.SYS;
/// the configured file's name says which one it is. The formats that hold
/// no phone at all (DOOR32.SYS, DORINFOn.DEF, CHAIN.TXT, PCBOARD.SYS,
/// DOORFILE.SR) are WithoutPhone: reading a line of them for the phone would
/// take some other field, shared by many callers, for the number.
enum class DropFileFormat { TribbsSys, DoorSys, WithoutPhone };

/// The format the file-name part of the configured drop file names, in any
/// letter case and as the host resolves it (on Windows without trailing
/// spaces and dots; elsewhere nothing is trimmed): DOOR.SYS, one of the
/// formats without a phone, else TRIBBS.SYS.
DropFileFormat dropFileFormat(std::string_view dropFilePath);

/// The name the screen gives the configured drop file: TRIBBS.SYS or
/// DOOR.SYS, and for a format without a phone its file-name part in capitals.
std::string dropFileName(std::string_view dropFilePath);

/// How many lines a drop file of that format must have (0 for a format
/// without a phone, which is never read).
int dropFileLinesNeeded(DropFileFormat format);

/// Reads the drop file named by the configuration: the first ten lines of a
/// TRIBBS.SYS (name 2, phone 8, place 9) or the first twelve of a DOOR.SYS
/// (name 10, place 11, phone 12). A format without a phone is not opened:
/// the caller comes back with every field empty. Throws FileFailure when the
/// file is missing, unreadable or shorter.
CallerInfo readCallerInfo(const Config& config);

}  // namespace kestran
