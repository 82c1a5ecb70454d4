#pragma once

namespace kestran {

/// The bytes that carry meaning in a DOS text file.
inline constexpr char kNul = 0;             ///< dropped when read
inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kCtrlZ = 26;          ///< ends the data

/// True for a CR or a LF, each of which ends a line.
inline constexpr bool isLineEnd(char c) { return c == kLineFeed || c == kCarriageReturn; }

/// True for the bytes that reading drops (NUL) or at which the data ends
/// (Ctrl-Z).
inline constexpr bool isNulOrCtrlZ(char c) { return c == kNul || c == kCtrlZ; }

}  // namespace kestran
