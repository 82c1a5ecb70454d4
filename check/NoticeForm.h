#pragma once

#include <string>
#include <string_view>

namespace kestran {

/// How the sysop notice writes its display codes. Hosts show a logon screen
/// in one of three ways: with their own @ codes expanded, as ANSI, or as
/// plain text; the name of the file says which one the sysop set up.
enum class NoticeForm { HostCodes, Ansi, Plain };

/// Ansi when the configured name ends in .ANS, Plain when it ends in .ASC
/// or .TXT (in any letter case), HostCodes for every other name.
NoticeForm noticeFormFor(std::string_view sysopScreenPath);

/// The line with each of the notice's own codes (@CLS@, @OK@, @X and two
/// hexadecimal digits) written in the form: kept as they are, turned into
/// ANSI escape sequences (@OK@ left out), or left out. The caller's bytes
/// in the line hold no @ (they are defused first), so only codes that
/// Kestran wrote are ever turned.
std::string inNoticeForm(std::string_view line, NoticeForm form);

/// The notice's last line in the form: empty, or in ANSI the reset of the
/// colours set before it, so that the host's next screen starts in its own.
std::string noticeEnd(NoticeForm form);

}  // namespace kestran
