#pragma once

#include <string_view>

namespace kestran {

/// True when the phone holds no ASCII letter and its ASCII digits, read in
/// order with every other byte left out, are all zeros (0, 00-0000-0000),
/// one digit repeated at least eight times (555-555-5555), or exactly
/// 1234567890. Hosts that keep no number for their callers write such a
/// constant for everyone; 777-7777 is a local number.
bool isPlaceholderPhone(std::string_view phone);

/// True when the phone is worth checking: it holds an ASCII letter or digit
/// and is no placeholder. A phone without one (empty, blanks, punctuation
/// only) or a placeholder would match every caller after the first.
bool carriesNumber(std::string_view phone);

}  // namespace kestran
