#pragma once

#include "io/SystemFiles.h"

// The screen: each call answers what it can, kNoFile or false for
// nothing, and none fails.

namespace kestran::sys {

/// The program's standard output, or kNoFile when it has none.
FileHandle standardOutput() noexcept;

/// The program's standard error, or kNoFile when it has none.
FileHandle standardError() noexcept;

/// The terminal or console window the program runs in, opened for writing
/// even when standard output goes elsewhere; kNoFile when there is none.
FileHandle openTerminal() noexcept;

/// True when the file is a terminal or console window.
bool isTerminal(FileHandle file) noexcept;

/// Rows and columns of the terminal's visible window; false when unknown.
bool terminalSize(FileHandle file, int& rows, int& columns) noexcept;

/// Readies a terminal for the ANSI sequences written to it.
void prepareTerminal(FileHandle terminal) noexcept;

/// Gives the terminal back in the mode prepareTerminal found it in.
void releaseTerminal(FileHandle terminal) noexcept;

}  // namespace kestran::sys
