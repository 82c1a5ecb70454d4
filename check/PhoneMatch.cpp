#include "check/PhoneMatch.h"

#include <algorithm>

#include "io/ByteChunk.h"
#include "io/DosBytes.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The bytes that reading drops (NUL) or at which the data ends (Ctrl-Z).
bool isNulOrCtrlZ(char c) { return c == kNul || c == kCtrlZ; }

bool holdsLineBreakOrDropped(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isNulOrCtrlZ(c) || c == kLineFeed || c == kCarriageReturn; });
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

// The places of one chunk where the phone's first and last byte fit; the
// folding is left out when neither is a letter, as in every real number.
// With kStopAtDropped, also the places that hold a NUL or Ctrl-Z, where the
// search of a run of lines must stop (see TextFile::peekLines).
template <bool kFold, bool kStopAtDropped>
struct PlaceTest {
    ByteChunk firstFold, firstWant, lastFold, lastWant, nul, ctrlZ;
    std::size_t lastOffset;

    explicit PlaceTest(std::string_view upperPhone) : lastOffset(upperPhone.size() - 1) {
        fillChunk(firstFold, foldBit(upperPhone.front()));
        fillChunk(firstWant, static_cast<char>(upperPhone.front() | foldBit(upperPhone.front())));
        fillChunk(lastFold, foldBit(upperPhone.back()));
        fillChunk(lastWant, static_cast<char>(upperPhone.back() | foldBit(upperPhone.back())));
        fillChunk(nul, kNul);
        fillChunk(ctrlZ, kCtrlZ);
    }

    void places(ByteChunk& fit, const char* at) const {
        ByteChunk first, last;
        loadChunk(first, at);
        loadChunk(last, at + lastOffset);
        ByteChunk stop = (first == nul) | (first == ctrlZ);
        if constexpr (kFold) {
            first |= firstFold;
            last |= lastFold;
        }
        fit = (first == firstWant) & (last == lastWant);
        if constexpr (kStopAtDropped) fit |= stop;
    }
};

// The first place in the text where the phone occurs (or, with
// kStopAtDropped, where a NUL or Ctrl-Z lies), or npos. Tests many places
// at once and compares the whole phone only where its first and last byte
// fit: in a list of numbers that leaves few places to look at closely.
template <bool kFold, bool kStopAtDropped>
[[gnu::always_inline]] inline std::size_t findFirstPlace(std::string_view text, std::string_view upperPhone) {
    const PlaceTest<kFold, kStopAtDropped> test(upperPhone);
    const char* data = text.data();
    auto holds = [&](std::size_t place) {
        return (kStopAtDropped && isNulOrCtrlZ(data[place])) || occursAt(data + place, upperPhone);
    };
    ByteChunk fit, anyFit;
    auto findInChunk = [&](std::size_t chunk) {
        test.places(fit, data + chunk);
        for (std::uint32_t bits = chunkBits(fit); bits != 0; bits &= bits - 1) {
            std::size_t place = chunk + static_cast<std::size_t>(__builtin_ctz(bits));
            if (holds(place)) return place;
        }
        return std::string_view::npos;
    };
    const std::size_t places = text.size() - upperPhone.size() + 1;
    std::size_t at = 0;
    for (; at + kStepSize <= places; at += kStepSize) {
        anyFit = ByteChunk{};
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize) {
            test.places(fit, data + chunk);
            anyFit |= fit;
        }
        if (!anyByteSet(anyFit)) continue;
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize)
            if (std::size_t found = findInChunk(chunk); found != std::string_view::npos) return found;
    }
    for (; at + kChunkSize <= places; at += kChunkSize)
        if (std::size_t found = findInChunk(at); found != std::string_view::npos) return found;
    for (; at < places; ++at)
        if (holds(at)) return at;
    // The phone cannot start in its own length from the end; a NUL or
    // Ctrl-Z can still lie there.
    if constexpr (kStopAtDropped)
        for (; at < text.size(); ++at)
            if (isNulOrCtrlZ(data[at])) return at;
    return std::string_view::npos;
}

KESTRAN_CHUNK_LOOP
std::size_t findFolded(std::string_view text, std::string_view upperPhone) {
    return findFirstPlace<true, false>(text, upperPhone);
}

KESTRAN_CHUNK_LOOP
std::size_t findExact(std::string_view text, std::string_view upperPhone) {
    return findFirstPlace<false, false>(text, upperPhone);
}

KESTRAN_CHUNK_LOOP
std::size_t findFoldedOrDropped(std::string_view text, std::string_view upperPhone) {
    return findFirstPlace<true, true>(text, upperPhone);
}

KESTRAN_CHUNK_LOOP
std::size_t findExactOrDropped(std::string_view text, std::string_view upperPhone) {
    return findFirstPlace<false, true>(text, upperPhone);
}

bool foldsAnEnd(std::string_view upperPhone) { return isUpperLetter(upperPhone.front()) || isUpperLetter(upperPhone.back()); }

// Where the phone first occurs in a run of lines or a NUL or Ctrl-Z first
// lies, whichever comes first, or npos; the phone is neither empty nor
// holds a line-end or dropped byte.
std::size_t findInRun(std::string_view lines, std::string_view upperPhone) {
    if (upperPhone.size() > lines.size()) {
        auto dropped = std::find_if(lines.begin(), lines.end(), isNulOrCtrlZ);
        return dropped == lines.end() ? std::string_view::npos : static_cast<std::size_t>(dropped - lines.begin());
    }
    return foldsAnEnd(upperPhone) ? findFoldedOrDropped(lines, upperPhone) : findExactOrDropped(lines, upperPhone);
}

}  // namespace

bool carriesNumber(std::string_view phone) {
    return std::any_of(phone.begin(), phone.end(), [](char c) {
        return (c >= '0' && c <= '9') || isUpperLetter(upperAscii(c));
    });
}

std::string upperCaseAscii(std::string_view bytes) {
    std::string upper(bytes);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

std::size_t findUpperCased(std::string_view text, std::string_view upperPhone) {
    if (upperPhone.empty()) return 0;
    if (upperPhone.size() > text.size()) return std::string_view::npos;
    return foldsAnEnd(upperPhone) ? findFolded(text, upperPhone) : findExact(text, upperPhone);
}

bool lineMatches(std::string_view line, std::string_view upperPhone) {
    return !line.empty() && findUpperCased(line, upperPhone) != std::string_view::npos;
}

bool scanForPhone(TextFile& list, std::string_view phone) {
    const std::string upperPhone = upperCaseAscii(phone);
    // A phone free of line-end and dropped bytes is looked for in whole runs
    // of lines (see TextFile::peekLines). Any other phone is looked for line
    // by line: an empty one matches the first line that is not empty, one
    // with a NUL or Ctrl-Z no line at all.
    const bool searchRuns = !upperPhone.empty() && !holdsLineBreakOrDropped(upperPhone);
    // Set when the next line holds a NUL or Ctrl-Z and so is read alone.
    bool readNextAlone = !searchRuns;
    while (!list.atEnd()) {
        std::string_view lines = readNextAlone ? std::string_view{} : list.peekLines();
        readNextAlone = !searchRuns;
        if (lines.empty()) {
            if (lineMatches(list.readLineView(), upperPhone)) return true;
            continue;
        }
        std::size_t found = findInRun(lines, upperPhone);
        if (found == std::string_view::npos) {
            list.skipPeeked(lines.size());
        } else if (isNulOrCtrlZ(lines[found])) {
            // The lines before it hold no match; the one that holds it is
            // read by the rules.
            list.skipLinesBefore(found);
            readNextAlone = true;
        } else {
            // The rest of the matching line is read, to leave the list past it.
            list.skipPeeked(found);
            list.readLineView();
            return true;
        }
    }
    return false;
}

}  // namespace kestran
