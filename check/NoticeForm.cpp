#include "check/NoticeForm.h"

#include "search/TextBytes.h"
#include "io/HostPath.h"
#include "io/PcColours.h"

namespace kestran {

namespace {

constexpr std::string_view kClearScreen = "@CLS@";
constexpr std::string_view kWaitForKey = "@OK@";
constexpr const char* kAnsiClearScreen = "\033[2J\033[H";
constexpr const char* kAnsiReset = "\033[0m";

// The separators of a file name cannot stand in its last four bytes when
// they spell an extension, so the end of the whole configured name is the
// end of its file-name part.
bool endsWith(std::string_view path, std::string_view upperExtension) {
    return path.size() >= upperExtension.size() &&
           upperCaseAscii(path.substr(path.size() - upperExtension.size())) == upperExtension;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The colours of the @X code at the start of the text (the code spells the
// background first), or false when the text does not start with one.
bool colourCodeAt(std::string_view text, int& foreground, int& background) {
    if (text.size() < 4 || text[0] != '@' || text[1] != 'X') return false;
    background = hexValue(text[2]);
    foreground = hexValue(text[3]);
    return background >= 0 && foreground >= 0;
}

// The bright half of the foreground is ANSI's bold, that of the background
// its blink, which is how DOS and ANSI terminals show the high background
// bit.
std::string ansiColour(int foreground, int background) {
    std::string sequence = "\033[0;";
    if ((foreground & pc::kBright) != 0) sequence += "1;";
    if ((background & pc::kBright) != 0) sequence += "5;";
    sequence += '3';
    sequence += static_cast<char>('0' + pc::ansiOf(foreground));
    sequence += ";4";
    sequence += static_cast<char>('0' + pc::ansiOf(background));
    sequence += 'm';
    return sequence;
}

}  // namespace

NoticeForm noticeFormFor(std::string_view sysopScreenPath) {
    // By the name the file is opened under: Windows drops trailing spaces
    // and dots, so SYSOP.ANS. is the SYSOP.ANS a BBS shows in ANSI there.
    const std::string_view name = resolvedFileNamePart(sysopScreenPath);
    if (endsWith(name, ".ANS")) return NoticeForm::Ansi;
    if (endsWith(name, ".ASC") || endsWith(name, ".TXT")) return NoticeForm::Plain;
    return NoticeForm::HostCodes;
}

std::string inNoticeForm(std::string_view line, NoticeForm form) {
    if (form == NoticeForm::HostCodes) return std::string(line);
    const bool ansi = form == NoticeForm::Ansi;
    std::string written;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::string_view rest = line.substr(at);
        int foreground = 0;
        int background = 0;
        if (rest.starts_with(kClearScreen)) {
            if (ansi) written += kAnsiClearScreen;
            at += kClearScreen.size();
        } else if (rest.starts_with(kWaitForKey)) {
            at += kWaitForKey.size();
        } else if (colourCodeAt(rest, foreground, background)) {
            if (ansi) written += ansiColour(foreground, background);
            at += 4;
        } else {
            written += line[at++];
        }
    }
    return written;
}

std::string noticeEnd(NoticeForm form) { return form == NoticeForm::Ansi ? kAnsiReset : ""; }

}  // namespace kestran
