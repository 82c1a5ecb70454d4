#pragma once

#include <string_view>

namespace kestran {

/// Writes the short usage to standard output, and nothing else.
void showUsage();

/// Writes the usage and a line naming the option, shown, to standard
/// error, and nothing else.
void showUnknownOption(std::string_view option);

/// Writes "kestran" and the version to standard output, and nothing else.
void showVersion();

}  // namespace kestran
