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

// Where the phone's two tested bytes stand: its last byte and the first
// byte of the run of letters and digits it ends with (the last group of a
// number such as 503-555-0142). Callers close to each other share their
// first groups, so the last one tells their numbers apart: on a list of
// neighbours the first and last byte of the phone fit a tenth of the lines,
// the two ends of its last group a hundredth. A phone that does not end in
// a letter or digit, or whose last group is one byte, has its first and last
// byte tested.
struct TestedBytes {
    std::size_t first = 0, last = 0;
};

bool isLetterOrDigit(char upper) { return isUpperLetter(upper) || (upper >= '0' && upper <= '9'); }

TestedBytes testedBytes(std::string_view upperPhone) {
    TestedBytes tested{0, upperPhone.size() - 1};
    std::size_t group = tested.last;
    while (group > 0 && isLetterOrDigit(upperPhone[group - 1])) --group;
    if (isLetterOrDigit(upperPhone[tested.last]) && group != tested.last) tested.first = group;
    return tested;
}

// The places of one chunk where the phone's two tested bytes fit; the
// folding is left out when neither is a letter, as in every real number.
// With kStopAtDropped, also the places that hold a NUL or Ctrl-Z, where the
// search of a run of lines must stop (see TextFile::peekLines).
template <class Chunk, bool kFold, bool kStopAtDropped>
struct PlaceTest {
    Chunk firstFold, firstWant, lastFold, lastWant, nul, ctrlZ;
    std::size_t firstOffset, lastOffset;

    PlaceTest(std::string_view upperPhone, TestedBytes tested)
        : firstOffset(tested.first), lastOffset(tested.last) {
        const char first = upperPhone[firstOffset];
        const char last = upperPhone[lastOffset];
        fillChunk(firstFold, foldBit(first));
        fillChunk(firstWant, static_cast<char>(first | foldBit(first)));
        fillChunk(lastFold, foldBit(last));
        fillChunk(lastWant, static_cast<char>(last | foldBit(last)));
        fillChunk(nul, kNul);
        fillChunk(ctrlZ, kCtrlZ);
    }

    void places(Chunk& fit, const char* at) const {
        Chunk first, last;
        loadChunk(first, at + firstOffset);
        loadChunk(last, at + lastOffset);
        if constexpr (kFold) {
            first |= firstFold;
            last |= lastFold;
        }
        fit = (first == firstWant) & (last == lastWant);
        if constexpr (kStopAtDropped) {
            Chunk start;
            loadChunk(start, at);
            fit |= (start == nul) | (start == ctrlZ);
        }
    }
};

// The first place in the text where the phone occurs (or, with
// kStopAtDropped, where a NUL or Ctrl-Z lies), or npos. Tests many places
// at once and compares the whole phone only where its two tested bytes
// fit: in a list of numbers that leaves few places to look at closely.
template <class Chunks, bool kFold, bool kStopAtDropped>
std::size_t findFirstPlace(std::string_view text, std::string_view upperPhone) {
    using Chunk = typename Chunks::Chunk;
    constexpr std::size_t kChunkSize = Chunks::kSize;
    constexpr std::size_t kStepSize = kChunksPerStep * kChunkSize;
    const PlaceTest<Chunk, kFold, kStopAtDropped> test(upperPhone, testedBytes(upperPhone));
    const char* data = text.data();
    auto holds = [&](std::size_t place) {
        return (kStopAtDropped && isNulOrCtrlZ(data[place])) || occursAt(data + place, upperPhone);
    };
    auto findInFit = [&](const Chunk& fit, std::size_t chunk) {
        for (std::uint32_t bits = Chunks::bits(fit); bits != 0; bits &= bits - 1) {
            std::size_t place = chunk + static_cast<std::size_t>(__builtin_ctz(bits));
            if (holds(place)) return place;
        }
        return std::string_view::npos;
    };
    const std::size_t places = text.size() - upperPhone.size() + 1;
    std::size_t at = 0;
    for (; at + kStepSize <= places; at += kStepSize) {
        Chunk fit[kChunksPerStep];
        Chunk anyFit = Chunk{};
        for (std::size_t k = 0; k != kChunksPerStep; ++k) {
            test.places(fit[k], data + at + k * kChunkSize);
            anyFit |= fit[k];
        }
        if (!Chunks::anyByteSet(anyFit)) continue;
        for (std::size_t k = 0; k != kChunksPerStep; ++k)
            if (std::size_t found = findInFit(fit[k], at + k * kChunkSize); found != std::string_view::npos)
                return found;
    }
    for (; at + kChunkSize <= places; at += kChunkSize) {
        Chunk fit;
        test.places(fit, data + at);
        if (std::size_t found = findInFit(fit, at); found != std::string_view::npos) return found;
    }
    for (; at < places; ++at)
        if (holds(at)) return at;
    // The phone cannot start in its own length from the end; a NUL or
    // Ctrl-Z can still lie there.
    if constexpr (kStopAtDropped)
        for (; at < text.size(); ++at)
            if (isNulOrCtrlZ(data[at])) return at;
    return std::string_view::npos;
}

// Each search built for AVX2 and plain, the one for this processor called.
template <bool kFold, bool kStopAtDropped>
KESTRAN_AVX2_LOOP std::size_t findWithAvx2(std::string_view text, std::string_view upperPhone) {
    return findFirstPlace<Avx2Chunks, kFold, kStopAtDropped>(text, upperPhone);
}

template <bool kFold, bool kStopAtDropped>
KESTRAN_PLAIN_LOOP std::size_t findPlain(std::string_view text, std::string_view upperPhone) {
    return findFirstPlace<PlainChunks, kFold, kStopAtDropped>(text, upperPhone);
}

template <bool kFold, bool kStopAtDropped>
std::size_t find(std::string_view text, std::string_view upperPhone) {
    return useAvx2Loop() ? findWithAvx2<kFold, kStopAtDropped>(text, upperPhone)
                         : findPlain<kFold, kStopAtDropped>(text, upperPhone);
}

bool foldsATestedByte(std::string_view upperPhone) {
    const TestedBytes tested = testedBytes(upperPhone);
    return isUpperLetter(upperPhone[tested.first]) || isUpperLetter(upperPhone[tested.last]);
}

// Where the phone first occurs in a run of lines or a NUL or Ctrl-Z first
// lies, whichever comes first, or npos; the phone is neither empty nor
// holds a line-end or dropped byte.
std::size_t findInRun(std::string_view lines, std::string_view upperPhone) {
    if (upperPhone.size() > lines.size()) {
        auto dropped = std::find_if(lines.begin(), lines.end(), isNulOrCtrlZ);
        return dropped == lines.end() ? std::string_view::npos : static_cast<std::size_t>(dropped - lines.begin());
    }
    return foldsATestedByte(upperPhone) ? find<true, true>(lines, upperPhone) : find<false, true>(lines, upperPhone);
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
    return foldsATestedByte(upperPhone) ? find<true, false>(text, upperPhone) : find<false, false>(text, upperPhone);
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
