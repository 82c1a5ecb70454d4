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

// The phone's first and last byte tested at the places of one chunk; the
// folding is left out when neither is a letter, as in every real number.
template <bool kFold>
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
        if constexpr (kFold) {
            first |= firstFold;
            last |= lastFold;
        }
        fit = (first == firstWant) & (last == lastWant);
    }
};

// Tests the phone's first and last byte at many places at once, and
// compares the whole phone only where both fit: in a list of numbers that
// leaves few places to look at closely.
template <bool kFold>
[[gnu::always_inline]] inline std::size_t findInPlaces(const char* data, std::size_t places, std::string_view upperPhone) {
    const EndsTest<kFold> ends(upperPhone);
    ByteChunk fit, anyFit;
    auto findInChunk = [&](std::size_t chunk) {
        ends.places(fit, data + chunk);
        for (std::uint32_t bits = chunkBits(fit); bits != 0; bits &= bits - 1) {
            std::size_t place = chunk + static_cast<std::size_t>(__builtin_ctz(bits));
            if (occursAt(data + place, upperPhone)) return place;
        }
        return std::string_view::npos;
    };
    std::size_t at = 0;
    for (; at + kStepSize <= places; at += kStepSize) {
        anyFit = ByteChunk{};
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize) {
            ends.places(fit, data + chunk);
            anyFit |= fit;
        }
        if (!anyByteSet(anyFit)) continue;
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize)
            if (std::size_t found = findInChunk(chunk); found != std::string_view::npos) return found;
    }
    for (; at + kChunkSize <= places; at += kChunkSize)
        if (std::size_t found = findInChunk(at); found != std::string_view::npos) return found;
    for (; at < places; ++at)
        if (occursAt(data + at, upperPhone)) return at;
    return std::string_view::npos;
}

KESTRAN_CHUNK_LOOP
std::size_t findInPlacesFolded(const char* data, std::size_t places, std::string_view upperPhone) {
    return findInPlaces<true>(data, places, upperPhone);
}

KESTRAN_CHUNK_LOOP
std::size_t findInPlacesExact(const char* data, std::size_t places, std::string_view upperPhone) {
    return findInPlaces<false>(data, places, upperPhone);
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

    std::size_t places = text.size() - length + 1;
    if (isUpperLetter(upperPhone.front()) || isUpperLetter(upperPhone.back()))
        return findInPlacesFolded(text.data(), places, upperPhone);
    return findInPlacesExact(text.data(), places, upperPhone);
}

bool lineMatches(std::string_view line, std::string_view upperPhone) {
    return !line.empty() && findUpperCased(line, upperPhone) != std::string_view::npos;
}

bool scanForPhone(TextFile& list, std::string_view phone) {
    const std::string upperPhone = upperCaseAscii(phone);
    // A phone free of line-end and dropped bytes occurs in a line of a run
    // exactly when it occurs in the run (see TextFile::peekLines). Any other
    // phone is looked for line by line; an empty one matches the first line
    // that is not empty, one with a NUL or Ctrl-Z no line at all.
    const bool searchRuns = !upperPhone.empty() && !holdsLineBreakOrDropped(upperPhone);
    while (!list.atEnd()) {
        std::string_view lines = searchRuns ? list.peekLines() : std::string_view{};
        if (lines.empty()) {
            if (lineMatches(list.readLineView(), upperPhone)) return true;
            continue;
        }
        std::size_t found = findUpperCased(lines, upperPhone);
        if (found == std::string_view::npos) {
            list.skipPeeked(lines.size());
            continue;
        }
        // The rest of the matching line is read, to leave the list past it.
        list.skipPeeked(found);
        list.readLineView();
        return true;
    }
    return false;
}

}  // namespace kestran
