#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A console older than Windows 10 takes no escape sequences: the few that
// the program writes (colours, clearing the window, the cursor) are read
// here into console actions, which OldConsole_win.cpp carries out, and the
// rest (the scroll region, saving the cursor) are left out, so the text
// simply scrolls the whole window. No system call is made here, so that
// every platform can test it.

namespace kestran {

/// What an old console does for one piece of the bytes written to it.
enum class ConsoleActionKind { Text, SetAttributes, ClearWindow, HomeCursor, ShowCursor, HideCursor };

/// One thing for an old console to do.
struct ConsoleAction {
    ConsoleActionKind kind = ConsoleActionKind::Text;
    std::string_view text;         ///< Text: bytes to write as they stand
    std::uint16_t attributes = 0;  ///< SetAttributes, ClearWindow: the console's colour bits to use
};

/// The console's colour bits (blue 1, green 2, red 4, bright 8; the
/// background in the next four): those it had when the run began, which
/// ESC [ 0 m gives back, and the current ones.
struct ConsoleColours {
    std::uint16_t original = 0x07;
    std::uint16_t current = 0x07;
};

/// Reads the next action from bytes at offset at on, moving at past the
/// bytes it stands for and past any sequence an old console cannot carry
/// out, and colours on by a colour sequence. False when nothing is left to
/// do; a sequence cut off by the end of the bytes is left out.
bool nextConsoleAction(std::string_view bytes, std::size_t& at, ConsoleColours& colours,
                       ConsoleAction& action) noexcept;

}  // namespace kestran
