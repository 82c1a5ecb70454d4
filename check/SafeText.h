#pragma once

#include <string>
#include <string_view>

namespace kestran {

/// Where a text that holds strangers' bytes (a caller's fields, a list
/// line, a name from a file) is read.
enum class ReadWhere {
    HostScreen,  ///< the sysop's screen through a host that acts on its own display codes: the report and the notice
    Shell,       ///< a terminal at a shell, in any code page: the set-up check, --add and the usage
};

/// The bytes with every byte that could act where they are read made
/// harmless: on the host's screen each becomes a question mark, at a shell
/// it is written as \xNN, so that it stays visible there.
std::string madeSafe(std::string_view bytes, ReadWhere where);

/// The caller's bytes as the report and the notice show them: control
/// bytes, DEL, at signs, pipes and the two bytes of each UTF-8 encoded C1
/// control (C2 80 to C2 9F) become question marks.
inline std::string defused(std::string_view callerBytes) { return madeSafe(callerBytes, ReadWhere::HostScreen); }

/// The bytes as the sysop's commands show them at a shell: every byte
/// outside printable ASCII (32 to 126) as \xNN.
inline std::string shown(std::string_view bytes) { return madeSafe(bytes, ReadWhere::Shell); }

/// The name in double quotes, shown.
std::string quoted(std::string_view bytes);

}  // namespace kestran
