#include "check/PhoneMatch.h"

#include <algorithm>

#include "io/ByteChunk.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

bool holdsLineBreakOrDropped(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c == 0 || c == kLineFeed || c == kCarriageReturn || c == 26; });
}

bool occursAt(const char* text, std::string_view upperPhone) {
    for (std::size_t i = 0; i < upperPhone.size(); ++i)
        if (upperAscii(text[i]) != upperPhone[i]) return false;
    return true;
}

// Which bytes of the text a phone byte can stand for once the text is
// upper-cased: for a letter both of its cases, which setting bit 5 folds
// together (and nothing else, since only letters differ by that bit alone);
// for any other byte the byte itself. A lower-case letter in the phone then
// matches only itself, which the exact check turns down.
char foldBit(char upper) { return isUpperLetter(upper) ? 0x20 : 0; }

// The phone's first and last byte tested at the places of one chunk.
struct EndsTest {
    ByteChunk firstFold, firstWant, lastFold, lastWant;
    std::size_t lastOffset;

    explicit EndsTest(std::string_view upperPhone) : lastOffset(upperPhone.size() - 1) {
        fillChunk(firstFold, foldBit(upperPhone.front()));
        fillChunk(firstWant, static_cast<char>(upperPhone.front() | foldBit(upperPhone.front())));
        fillChunk(lastFold, foldBit(upperPhone.back()));
        fillChunk(lastWant, static_cast<char>(upperPhone.back() | foldBit(upperPhone.back())));
    }

    void places(ByteChunk& fit, const char* at) const {
        ByteChunk first, last;
        loadChunk(first, at);
        loadChunk(last, at + lastOffset);
        fit = ((first | firstFold) == firstWant) & ((last | lastFold) == lastWant);
    }
};

// Tests the phone's first and last byte at many places at once, and
// compares the whole phone only where both fit: in a list of numbers that
// leaves few places to look at closely.
KESTRAN_CHUNK_LOOP
std::size_t findInPlaces(const char* data, std::size_t places, std::string_view upperPhone) {
    const EndsTest ends(upperPhone);
    std::size_t at = 0;
    for (; at + kStepSize <= places; at += kStepSize) {
        ByteChunk fit, anyFit{};
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize) {
            ends.places(fit, data + chunk);
            anyFit |= fit;
        }
        if (!anyByteSet(anyFit)) continue;
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize) {
            ends.places(fit, data + chunk);
            for (std::uint32_t bits = chunkBits(fit); bits != 0; bits &= bits - 1) {
                std::size_t place = chunk + static_cast<std::size_t>(__builtin_ctz(bits));
                if (occursAt(data + place, upperPhone)) return place;
            }
        }
    }
    for (; at < places; ++at)
        if (occursAt(data + at, upperPhone)) return at;
    return std::string_view::npos;
}

// The lines of the run, up to and with its ends, that hold the byte at `at`.
std::size_t endOfLineHolding(std::string_view lines, std::size_t at) {
    std::size_t end = lines.find(kCarriageReturn, at) + 1;
    if (end < lines.size() && lines[end] == kLineFeed) ++end;
    return end;
}

// The length of the plain lines (see TextFile::peekPlainLines) up to and
// with the first one that matches, or npos when none does. In plain lines
// every CR and LF is a line end and no byte is dropped, so the lines'
// bytes are the file's bytes: a phone free of line-end and dropped bytes
// occurs in a line exactly when it occurs in the run, and a phone with one
// of them can occur in none of the lines.
std::size_t plainLinesMatchEnd(std::string_view lines, std::string_view upperPhone) {
    if (upperPhone.empty()) {
        auto nonEmpty = std::find_if(lines.begin(), lines.end(), [](char c) { return c != kLineFeed && c != kCarriageReturn; });
        if (nonEmpty == lines.end()) return std::string_view::npos;
        return endOfLineHolding(lines, static_cast<std::size_t>(nonEmpty - lines.begin()));
    }
    if (holdsLineBreakOrDropped(upperPhone)) return std::string_view::npos;
    std::size_t found = findUpperCased(lines, upperPhone);
    if (found == std::string_view::npos) return found;
    return endOfLineHolding(lines, found);
}

}  // namespace

std::string upperCaseAscii(std::string_view bytes) {
    std::string upper(bytes);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

std::size_t findUpperCased(std::string_view text, std::string_view upperPhone) {
    const std::size_t length = upperPhone.size();
    if (length == 0) return 0;
    if (length > text.size()) return std::string_view::npos;

    return findInPlaces(text.data(), text.size() - length + 1, upperPhone);
}

bool lineMatches(std::string_view line, std::string_view upperPhone) {
    return !line.empty() && findUpperCased(line, upperPhone) != std::string_view::npos;
}

bool scanForPhone(TextFile& list, std::string_view phone) {
    const std::string upperPhone = upperCaseAscii(phone);
    while (!list.atEnd()) {
        std::string_view lines = list.peekPlainLines();
        if (lines.empty()) {
            if (lineMatches(list.readLineView(), upperPhone)) return true;
            continue;
        }
        std::size_t matchEnd = plainLinesMatchEnd(lines, upperPhone);
        list.skipPlainLines(matchEnd == std::string_view::npos ? lines.size() : matchEnd);
        if (matchEnd != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace kestran
