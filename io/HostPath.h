#pragma once

#include <string>
#include <string_view>

#include "io/System.h"

namespace kestran {

/// Maps a DOS-style file name onto the host file system. On Windows the name
/// is used as it stands. Elsewhere backslashes become
/// slashes, a leading drive letter and colon is dropped, and each part of the
/// path is matched to an existing entry without regard to ASCII letter case
/// (an exact match wins; among several case-insensitive matches the one
/// first in byte order is taken). A part with no match, such as a file about
/// to be created, keeps the name as written. Throws FileFailure for an empty
/// name.
std::string hostPath(std::string_view dosName);

/// The DOS-style name as hostPath spells it before any part is looked up:
/// slashes for backslashes, no drive. Throws FileFailure for an empty name.
std::string hostSpelling(std::string_view dosName);

/// Opens the file a DOS-style name maps onto with that access, and sets
/// path to the host name it was opened by. A name to read is tried as
/// written first; one that may be created is looked up first, so that it
/// opens an existing file whose name differs only in case. Throws
/// FileFailure when the file cannot be opened.
sys::FileHandle openHostFile(std::string_view dosName, sys::Access access, std::string& path);

/// The DOS-style name without its leading drive letter and colon, if it
/// has them ("C:" followed by anything; nothing else counts as a drive).
std::string_view withoutDrive(std::string_view dosName);

/// The file-name part of a DOS-style name: what follows the last slash or
/// backslash, or a leading drive letter and colon. Nothing is trimmed, and
/// the letter case stays as written.
std::string_view fileNamePart(std::string_view dosName);

/// The file-name part of the file the host opens for a DOS-style name.
/// Windows drops the spaces and dots at the end of it (unless the name
/// starts with \\?\), so there they are left out; elsewhere it is
/// fileNamePart as written. A name whose part differs from fileNamePart's
/// ends in spaces or dots that the host ignores.
std::string_view resolvedFileNamePart(std::string_view dosName);

}  // namespace kestran
