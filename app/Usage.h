#pragma once

namespace kestran {

/// Writes the short usage to standard output, and nothing else.
void showUsage();

/// Writes "kestran" and the version to standard output, and nothing else.
void showVersion();

}  // namespace kestran
