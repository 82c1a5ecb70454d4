#include "check/PhoneMatch.h"

#include <algorithm>

#include "io/ByteChunk.h"
#include "io/DosBytes.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// An upper-cased byte that a number is made of, as opposed to its
// separators.
bool isLetterOrDigit(char upper) { return isUpperLetter(upper) || (upper >= '0' && upper <= '9'); }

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

// A phone as the search tests it: which of its bytes are tested before it
// is compared whole. The first and last byte always; on a list where many
// places pass those two, also one between them: the first of the run of
// letters and digits the phone ends with (the last group of a number such
// as 503-555-0142), else the middle byte. Callers close to each other share
// their first groups, so on a list of neighbours the first and last byte
// fit a tenth of the lines, and the last group's first byte turns down most
// of those.
struct PhoneTest {
    std::string_view upper;
    std::size_t middle = 0;
    bool foldEnds = false;    // the first or last byte is a letter
    bool foldMiddle = false;  // so is the one between them

    explicit PhoneTest(std::string_view upperPhone) : upper(upperPhone) {
        if (upper.empty()) return;  // never searched for
        const std::size_t last = upper.size() - 1;
        std::size_t group = last;
        while (group > 0 && isLetterOrDigit(upper[group - 1])) --group;
        middle = isLetterOrDigit(upper[last]) && group != 0 && group != last ? group : upper.size() / 2;
        foldEnds = isUpperLetter(upper.front()) || isUpperLetter(upper.back());
        foldMiddle = isUpperLetter(upper[middle]);
    }
};

// The places of one chunk where the phone's tested bytes fit; the folding
// is left out when none is a letter, as in every real number. With
// kStopAtDropped, also the places that hold a NUL or Ctrl-Z, where the
// search of a run of lines must stop (see TextFile::peekLines).
template <class Chunk, bool kFold, bool kMiddle, bool kStopAtDropped>
struct PlaceTest {
    Chunk firstFold, firstWant, middleFold, middleWant, lastFold, lastWant, nul, ctrlZ;
    std::size_t middleOffset, lastOffset;

    explicit PlaceTest(const PhoneTest& phone) : middleOffset(phone.middle), lastOffset(phone.upper.size() - 1) {
        auto want = [](Chunk& fold, Chunk& wanted, char upper) {
            fillChunk(fold, foldBit(upper));
            fillChunk(wanted, static_cast<char>(upper | foldBit(upper)));
        };
        want(firstFold, firstWant, phone.upper.front());
        want(middleFold, middleWant, phone.upper[middleOffset]);
        want(lastFold, lastWant, phone.upper.back());
        fillChunk(nul, kNul);
        fillChunk(ctrlZ, kCtrlZ);
    }

    void places(Chunk& fit, const char* at) const {
        Chunk start, last;
        loadChunk(start, at);
        loadChunk(last, at + lastOffset);
        Chunk first = start;
        if constexpr (kFold) {
            first |= firstFold;
            last |= lastFold;
        }
        fit = (first == firstWant) & (last == lastWant);
        if constexpr (kMiddle) {
            Chunk middle;
            loadChunk(middle, at + middleOffset);
            if constexpr (kFold) middle |= middleFold;
            fit &= middle == middleWant;
        }
        if constexpr (kStopAtDropped) fit |= (start == nul) | (start == ctrlZ);
    }
};

// The first place in the text where the phone occurs (or, with
// kStopAtDropped, where a NUL or Ctrl-Z lies), or npos. Tests many places
// at once and compares the whole phone only where its tested bytes fit; adds
// the number of those places to fits.
template <class Chunks, bool kFold, bool kMiddle, bool kStopAtDropped>
std::size_t findFirstPlace(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    using Chunk = typename Chunks::Chunk;
    constexpr std::size_t kChunkSize = Chunks::kSize;
    constexpr std::size_t kStepSize = kChunksPerStep * kChunkSize;
    const PlaceTest<Chunk, kFold, kMiddle, kStopAtDropped> test(phone);
    const std::string_view upperPhone = phone.upper;
    const char* data = text.data();
    auto holds = [&](std::size_t place) {
        return (kStopAtDropped && isNulOrCtrlZ(data[place])) || occursAt(data + place, upperPhone);
    };
    auto findInFit = [&](std::uint32_t bits, std::size_t chunk) {
        for (; bits != 0; bits &= bits - 1) {
            ++fits;
            std::size_t place = chunk + static_cast<std::size_t>(__builtin_ctz(bits));
            if (holds(place)) return place;
        }
        return std::string_view::npos;
    };
    const std::size_t places = text.size() - upperPhone.size() + 1;
    std::size_t at = 0;
    Chunk fit;
    // The bits of a step's chunks are taken at once, so that no vector is
    // kept in memory (which a Windows build cannot keep aligned for AVX).
    for (; at + kStepSize <= places; at += kStepSize) {
        std::uint32_t bits[kChunksPerStep];
        std::uint32_t any = 0;
        for (std::size_t k = 0; k != kChunksPerStep; ++k) {
            test.places(fit, data + at + k * kChunkSize);
            bits[k] = Chunks::bits(fit);
            any |= bits[k];
        }
        if (any == 0) continue;
        for (std::size_t k = 0; k != kChunksPerStep; ++k)
            if (std::size_t found = findInFit(bits[k], at + k * kChunkSize); found != std::string_view::npos)
                return found;
    }
    for (; at + kChunkSize <= places; at += kChunkSize) {
        test.places(fit, data + at);
        if (std::size_t found = findInFit(Chunks::bits(fit), at); found != std::string_view::npos) return found;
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
template <bool kFold, bool kMiddle, bool kStopAtDropped>
KESTRAN_AVX2_LOOP std::size_t findWithAvx2(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<Avx2Chunks, kFold, kMiddle, kStopAtDropped>(text, phone, fits);
}

template <bool kFold, bool kMiddle, bool kStopAtDropped>
KESTRAN_PLAIN_LOOP std::size_t findPlain(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<PlainChunks, kFold, kMiddle, kStopAtDropped>(text, phone, fits);
}

template <bool kFold, bool kMiddle, bool kStopAtDropped>
std::size_t findFor(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return useAvx2Loop() ? findWithAvx2<kFold, kMiddle, kStopAtDropped>(text, phone, fits)
                         : findPlain<kFold, kMiddle, kStopAtDropped>(text, phone, fits);
}

// The phone neither empty nor longer than the text.
template <bool kStopAtDropped>
std::size_t find(std::string_view text, const PhoneTest& phone, bool withMiddle, std::size_t& fits) {
    if (withMiddle)
        return phone.foldEnds || phone.foldMiddle ? findFor<true, true, kStopAtDropped>(text, phone, fits)
                                                  : findFor<false, true, kStopAtDropped>(text, phone, fits);
    return phone.foldEnds ? findFor<true, false, kStopAtDropped>(text, phone, fits)
                          : findFor<false, false, kStopAtDropped>(text, phone, fits);
}

// Whether the search of the next run of lines tests the middle byte too.
// A place that passes the test but holds no phone costs as much as testing
// a byte more at a few thousand places, so the middle byte is tested once a
// run lets many places through, and left out again now and then to see
// whether the list has changed.
class TestChoice {
public:
    bool withMiddle() const { return runsWithMiddle_ > 0; }

    void after(std::size_t fits) {
        if (runsWithMiddle_ > 0) {
            --runsWithMiddle_;
        } else if (fits > kManyFits) {
            runsWithMiddle_ = kRunsBeforeRetry;
        }
    }

private:
    static constexpr std::size_t kManyFits = 32;  // in a run of up to 32 KB
    static constexpr int kRunsBeforeRetry = 32;
    int runsWithMiddle_ = 0;
};

// Where the phone first occurs in a run of lines or a NUL or Ctrl-Z first
// lies, whichever comes first, or npos; the phone is neither empty nor
// holds a line-end or dropped byte.
std::size_t findInRun(std::string_view lines, const PhoneTest& phone, TestChoice& choice) {
    if (phone.upper.size() > lines.size()) {
        auto dropped = std::find_if(lines.begin(), lines.end(), isNulOrCtrlZ);
        return dropped == lines.end() ? std::string_view::npos : static_cast<std::size_t>(dropped - lines.begin());
    }
    std::size_t fits = 0;
    const std::size_t found = find<true>(lines, phone, choice.withMiddle(), fits);
    choice.after(fits);
    return found;
}

}  // namespace

std::string upperCaseAscii(std::string_view bytes) {
    std::string upper(bytes);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

std::size_t findUpperCased(std::string_view text, std::string_view upperPhone) {
    if (upperPhone.empty()) return 0;
    if (upperPhone.size() > text.size()) return std::string_view::npos;
    std::size_t fits = 0;
    return find<false>(text, PhoneTest(upperPhone), false, fits);
}

bool lineMatches(std::string_view line, std::string_view upperPhone) {
    return !line.empty() && findUpperCased(line, upperPhone) != std::string_view::npos;
}

std::optional<std::string> scanForPhone(TextFile& list, std::string_view phone) {
    const std::string upperPhone = upperCaseAscii(phone);
    // A phone free of line-end and dropped bytes is looked for in whole runs
    // of lines (see TextFile::peekLines). Any other phone is looked for line
    // by line: an empty one matches the first line that is not empty, one
    // with a NUL or Ctrl-Z no line at all.
    const bool searchRuns = !upperPhone.empty() && !holdsLineBreakOrDropped(upperPhone);
    const PhoneTest phoneTest(upperPhone);
    TestChoice choice;
    // Set when the next line holds a NUL or Ctrl-Z and so is read alone.
    bool readNextAlone = !searchRuns;
    while (!list.atEnd()) {
        std::string_view lines = readNextAlone ? std::string_view{} : list.peekLines();
        readNextAlone = !searchRuns;
        if (lines.empty()) {
            const std::string_view line = list.readLineView();
            if (lineMatches(line, upperPhone)) return std::string(line);
            continue;
        }
        std::size_t found = findInRun(lines, phoneTest, choice);
        if (found == std::string_view::npos) {
            list.skipPeeked(lines.size());
        } else if (isNulOrCtrlZ(lines[found])) {
            // The lines before it hold no match; the one that holds it is
            // read by the rules.
            list.skipLinesBefore(found);
            readNextAlone = true;
        } else {
            // The matching line is read whole, to hand it back and to leave
            // the list past it.
            list.skipLinesBefore(found);
            return std::string(list.readLineView());
        }
    }
    return std::nullopt;
}

}  // namespace kestran
