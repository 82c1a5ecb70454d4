#pragma once

namespace kestran {

/// The program's name, version and maker's credit: 25 characters, the same
/// on the screen, in the callers log and on the sysop's logon screen.
inline constexpr const char* kTitle = "Kestran V1.1 Kestran Team";

}  // namespace kestran
