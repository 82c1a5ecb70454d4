#pragma once

// The PC text colours, and where each stands among ANSI's and the Windows
// console's, in one place for the screen, the notice and old consoles. No
// includes, so that any layer may use it.

namespace kestran {

/// The PC text colours the program shows its lines in.
namespace pc {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kRed = 4;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

/// The bit that makes a PC colour (0 to 15) its bright form.
inline constexpr int kBright = 8;

/// The ANSI colour (0 to 7) of the PC colour pc, whose bright bit is left
/// out. PC colours (and the Windows console's bits) have blue where ANSI has
/// red; the swap is its own inverse, so the same call gives the PC colour of
/// an ANSI one.
constexpr int ansiOf(int pc) {
    constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsiOfPc[pc & 7];
}
}  // namespace pc

}  // namespace kestran
