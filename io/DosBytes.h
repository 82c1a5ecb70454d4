#pragma once

namespace kestran {

/// The bytes that carry meaning in a DOS text file.
inline constexpr char kNul = 0;             ///< dropped when read
inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kCtrlZ = 26;          ///< ends the data

}  // namespace kestran
