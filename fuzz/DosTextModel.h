#pragma once

// The DOS text rules read the plainest way, one byte at a time, straight
// from their statement: the fuzz targets and the scan's property test hold
// the real reader, scan and appender to this one model. It is slow and
// simple on purpose, and shares no code with io/ or check/.

#include <cstddef>
#include <cstdlib>
#include <string>

namespace kestran::fuzz {

constexpr char kNul = 0;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kCtrlZ = 26;
constexpr std::size_t kMaxLine = 32766;

/// Stops the fuzzer with a crash it reports and keeps.
[[noreturn]] inline void broken() { std::abort(); }

inline void require(bool condition) {
    if (!condition) broken();
}

struct ModelReader {
    std::string bytes;
    std::size_t position = 0;
    bool ended = false;  // a Ctrl-Z was met, or read up to

    bool atEnd() {
        if (ended) return true;
        if (position == bytes.size()) return true;
        if (bytes[position] == kCtrlZ) ended = true;
        return ended;
    }

    enum class Result { Line, PastTheEnd, TooLong };

    Result readLine(std::string& line) {
        line.clear();
        if (atEnd()) return Result::PastTheEnd;
        for (;;) {
            if (position == bytes.size()) return Result::Line;
            char c = bytes[position];
            if (c == kNul) {
                ++position;  // dropped, but it still stands between CR and LF
            } else if (c == kCtrlZ) {
                ended = true;
                return Result::Line;
            } else if (c == kLineFeed) {
                ++position;
                return Result::Line;
            } else if (c == kCarriageReturn) {
                ++position;
                if (position < bytes.size() && bytes[position] == kLineFeed) ++position;
                return Result::Line;
            } else {
                if (line.size() == kMaxLine) return Result::TooLong;
                line.push_back(c);
                ++position;
            }
        }
    }
};

/// Where appending starts: the first Ctrl-Z of the last 128 bytes, else the end.
inline std::size_t appendPosition(const std::string& bytes) {
    std::size_t start = bytes.size() > 128 ? bytes.size() - 128 : 0;
    for (std::size_t at = start; at < bytes.size(); ++at)
        if (bytes[at] == kCtrlZ) return at;
    return bytes.size();
}

/// Where appended text starts: at the append position, or behind a CR LF
/// there when the bytes before it end in neither CR nor LF, so that the
/// text starts a line of its own.
inline std::size_t appendedTextStart(const std::string& bytes) {
    std::size_t at = appendPosition(bytes);
    const bool startsLine = at == 0 || bytes[at - 1] == '\r' || bytes[at - 1] == '\n';
    return startsLine ? at : at + 2;
}

/// The file after text is appended to bytes: overwritten from the append
/// position, never shortened, on a line of its own.
inline std::string appended(const std::string& bytes, const std::string& text) {
    std::size_t at = appendPosition(bytes);
    std::string result = bytes.substr(0, at) + (appendedTextStart(bytes) == at ? "" : "\r\n") + text;
    if (bytes.size() > result.size()) result += bytes.substr(result.size());
    return result;
}

/// Whether a phone line holds a number worth checking: an ASCII letter or
/// digit, and not a host's placeholder, whose digits (letters none) are all
/// zeros, one digit repeated eight times or more, or 1234567890.
inline bool carriesNumber(const std::string& phone) {
    std::string digits;
    for (char c : phone) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.empty()) return false;
    const bool repeated = digits == std::string(digits.size(), digits[0]);
    return digits != "1234567890" && !(repeated && (digits[0] == '0' || digits.size() >= 8));
}

/// The text with a to z turned to A to Z and every other byte unchanged.
inline std::string upperCased(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

/// The phone test: a-z upper-cased, a plain substring, an empty line never
/// matches and an empty phone matches every other line.
inline bool lineHolds(const std::string& line, const std::string& phone) {
    if (line.empty()) return false;
    return upperCased(line).find(upperCased(phone)) != std::string::npos;
}

// True when the line, as the reader gives it, is the caller's own record:
// after her phone and a space, the first " Calling From " (letters in
// either case) follows her name, and either no other one comes after it or
// the line is her whole record (cut at the line limit), all with the NULs
// dropped from what the caller gave.
inline bool isOwnRecord(const std::string& line, const std::string& phone, const std::string& name,
                        const std::string& place) {
    auto plain = [](const std::string& bytes) {
        std::string kept;
        for (char c : bytes)
            if (c != '\0') kept += c;
        return upperCased(kept);
    };
    const std::string phrase = " CALLING FROM ";
    const std::string text = upperCased(line);
    const std::string phoneThenSpace = plain(phone) + " ";
    if (text.rfind(phoneThenSpace, 0) != 0) return false;
    const std::string rest = text.substr(phoneThenSpace.size());
    const std::string caller = plain(name);
    const std::size_t first = rest.find(phrase);
    if (first != caller.size() || rest.rfind(caller, 0) != 0) return false;
    if (rest.find(phrase, first + 1) == std::string::npos) return true;
    return text == plain((phone + " " + name + " Calling From " + place).substr(0, kMaxLine));
}

}  // namespace kestran::fuzz
