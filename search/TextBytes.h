#pragma once

#include <string>
#include <string_view>

// The bytes of DOS text that every layer reads by: those that carry meaning
// in a DOS text file, and ASCII's letters and digits, whose case a match
// ignores. It includes nothing of the program's, so any layer may use it.

namespace kestran {

/// The bytes that carry meaning in a DOS text file.
inline constexpr char kNul = 0;  ///< dropped when read
inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kCtrlZ = 26;  ///< ends the data

/// True for a CR or a LF, each of which ends a line.
inline constexpr bool isLineEnd(char c) { return c == kLineFeed || c == kCarriageReturn; }

/// True for the bytes that reading drops (NUL) or at which the data ends
/// (Ctrl-Z).
inline constexpr bool isNulOrCtrlZ(char c) { return c == kNul || c == kCtrlZ; }

/// True for 0 to 9.
inline constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

/// True for A to Z.
inline constexpr bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

/// True for A to Z and a to z; no byte above ASCII.
inline constexpr bool isAsciiLetter(char c) { return isUpperLetter(c) || (c >= 'a' && c <= 'z'); }

inline constexpr bool isAsciiLetterOrDigit(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }

/// The byte with a to z turned to A to Z.
inline constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// The byte with A to Z turned to a to z.
inline constexpr char lowerAscii(char c) { return isUpperLetter(c) ? static_cast<char>(c - 'A' + 'a') : c; }

/// The bytes with a to z turned to A to Z and every other byte unchanged.
inline std::string upperCaseAscii(std::string_view bytes) {
    std::string upper(bytes);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

}  // namespace kestran
