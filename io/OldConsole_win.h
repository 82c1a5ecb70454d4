#pragma once

#include <windows.h>

#include <string_view>

// A console older than Windows 10 takes no escape sequences: the actions
// that OldConsoleEscapes reads from the bytes are carried out here as
// console calls. Used by Terminal_win.cpp only.

namespace kestran::sys {

/// Translates from now on for this console, whose attributes now are the
/// ones that resetting the colours gives back.
void startOldConsole(HANDLE console) noexcept;

/// True for the console startOldConsole was given.
bool isOldConsole(HANDLE console) noexcept;

/// Writes the bytes to that console, the escape sequences as console calls.
void writeToOldConsole(std::string_view bytes) noexcept;

}  // namespace kestran::sys
