#include "check/PhoneSearch.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "io/ByteChunk.h"

namespace kestran {

namespace {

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

// Whether the tested bytes are taken in either letter case; only needed
// when one of them is a letter, which no real number's is.
enum class CaseFold { Off, On };

// Folded when one of the tested bytes is a letter.
CaseFold foldFor(const PhoneTest& phone, TestedBytes tested) {
    const bool letter = phone.letterAtEnds || (tested == TestedBytes::EndsAndMiddle && phone.letterInMiddle);
    return letter ? CaseFold::On : CaseFold::Off;
}

// The places of one chunk where the phone's tested bytes fit, and, when the
// search stops there, where a NUL or Ctrl-Z lies.
template <class Chunks, CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
struct PlaceTest {
    using Chunk = typename Chunks::Chunk;
    Chunk firstFold, firstWant, middleFold, middleWant, lastFold, lastWant;
    std::size_t middleOffset, lastOffset;

    explicit PlaceTest(const PhoneTest& phone) : middleOffset(phone.middle), lastOffset(phone.upper.size() - 1) {
        auto want = [](Chunk& fold, Chunk& wanted, char upper) {
            fillChunk(fold, foldBit(upper));
            fillChunk(wanted, static_cast<char>(upper | foldBit(upper)));
        };
        want(firstFold, firstWant, phone.upper.front());
        want(middleFold, middleWant, phone.upper[middleOffset]);
        want(lastFold, lastWant, phone.upper.back());
    }

    // The tested bytes of the places from at on, each in one case where the
    // phone's is a letter; start holds the first ones as they are.
    void loadEnds(Chunk& start, Chunk& first, Chunk& last, const char* at) const {
        loadChunk(start, at);
        loadChunk(last, at + lastOffset);
        first = start;
        if constexpr (kFold == CaseFold::On) {
            first |= firstFold;
            last |= lastFold;
        }
    }

    void loadMiddle(Chunk& middle, const char* at) const {
        loadChunk(middle, at + middleOffset);
        if constexpr (kFold == CaseFold::On) middle |= middleFold;
    }

    void places(Chunk& fit, const char* at) const {
        Chunk start, first, last;
        loadEnds(start, first, last, at);
        fit = (first == firstWant) & (last == lastWant);
        if constexpr (kTested == TestedBytes::EndsAndMiddle) {
            Chunk middle;
            loadMiddle(middle, at);
            fit &= middle == middleWant;
        }
        if constexpr (kAtDropped == AtNulOrCtrlZ::Stop) {
            Chunk dropped;
            Chunks::markNulOrCtrlZ(dropped, start);
            fit |= dropped;
        }
    }

    // The same test as a difference: each byte is zero exactly where
    // places() sets it, since a tested byte differs from the wanted one by
    // nothing where it fits, and a NUL or a Ctrl-Z is zero itself or once
    // Ctrl-Z is taken away. Differences join by their least byte, so that
    // a whole step is tested for a zero once, with no comparison before.
    void misses(Chunk& miss, const char* at) const {
        Chunk start, first, last;
        loadEnds(start, first, last, at);
        miss = (first ^ firstWant) | (last ^ lastWant);
        if constexpr (kTested == TestedBytes::EndsAndMiddle) {
            Chunk middle;
            loadMiddle(middle, at);
            miss |= middle ^ middleWant;
        }
        if constexpr (kAtDropped == AtNulOrCtrlZ::Stop) {
            Chunk ctrlZ;
            fillChunk(ctrlZ, kCtrlZ);
            Chunk dropped = start ^ ctrlZ;
            keepLeastBytes(dropped, start);
            keepLeastBytes(miss, dropped);
        }
    }

    // Whether places() sets anything in the step's chunks from at on.
    bool stepHolds(const char* at) const {
        Chunk joined, miss;
        misses(joined, at);
        for (std::size_t k = 1; k != Chunks::kChunksPerStep; ++k) {
            misses(miss, at + k * Chunks::kSize);
            keepLeastBytes(joined, miss);
        }
        return Chunks::bits(joined == Chunk{}) != 0;
    }
};

#ifdef KESTRAN_HAS_AVX512_LOOP

// The same test with AVX-512, whose comparisons give a mask of bits, and a
// comparison under a mask joins it to the bits before (written with the
// processor's operations: the compiler takes 64-byte vector code apart).
template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
struct PlaceTest<Avx512Chunks, kFold, kTested, kAtDropped> {
    __m512i firstFold, firstWant, middleFold, middleWant, lastFold, lastWant;
    __m512i dropped;  // the table of Avx512Chunks::markNulOrCtrlZ
    __m512i ctrlZ;    // a Ctrl-Z in every byte
    std::size_t middleOffset, lastOffset;

    __attribute__((target("avx512bw"))) static void want(__m512i& fold, __m512i& wanted, char upper) {
        fold = _mm512_set1_epi8(foldBit(upper));
        wanted = _mm512_set1_epi8(static_cast<char>(upper | foldBit(upper)));
    }

    __attribute__((target("avx512bw"))) explicit PlaceTest(const PhoneTest& phone)
        : middleOffset(phone.middle), lastOffset(phone.upper.size() - 1) {
        want(firstFold, firstWant, phone.upper.front());
        want(middleFold, middleWant, phone.upper[middleOffset]);
        want(lastFold, lastWant, phone.upper.back());
        Avx512Chunks::Chunk table;
        Avx512Chunks::nulOrCtrlZTable(table);
        std::memcpy(&dropped, &table, sizeof dropped);
        ctrlZ = _mm512_set1_epi8(kCtrlZ);
    }

    __attribute__((target("avx512bw"))) void places(Avx512Chunks::Bits& fit, const char* at) const {
        const __m512i start = _mm512_loadu_si512(at);
        __m512i first = start, last = _mm512_loadu_si512(at + lastOffset);
        if constexpr (kFold == CaseFold::On) {
            first = _mm512_or_si512(first, firstFold);
            last = _mm512_or_si512(last, lastFold);
        }
        __mmask64 found = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(first, firstWant), last, lastWant);
        if constexpr (kTested == TestedBytes::EndsAndMiddle) {
            __m512i middle = _mm512_loadu_si512(at + middleOffset);
            if constexpr (kFold == CaseFold::On) middle = _mm512_or_si512(middle, middleFold);
            found = _mm512_mask_cmpeq_epi8_mask(found, middle, middleWant);
        }
        if constexpr (kAtDropped == AtNulOrCtrlZ::Stop) found |= Avx512Chunks::nulOrCtrlZMask(dropped, start);
        fit = found;
    }

    // The generic test's misses() and stepHolds(): with no letter to fold,
    // each tested byte's difference is taken and joined to the others' in
    // one operation ((bytes ^ wanted) | others); a folded one takes one
    // for (bytes | fold) ^ wanted and one to join. The mask is taken once
    // for the step.
    __attribute__((target("avx512bw"))) static __m512i joinDifference(__m512i others, __m512i bytes, __m512i fold,
                                                                      __m512i wanted) {
        if constexpr (kFold == CaseFold::On)
            return _mm512_or_si512(others, _mm512_ternarylogic_epi64(bytes, fold, wanted, 0x56));
        return _mm512_ternarylogic_epi64(others, bytes, wanted, 0xF6);  // others | (bytes ^ wanted)
    }

    __attribute__((target("avx512bw"))) __m512i misses(const char* at) const {
        __m512i start = _mm512_loadu_si512(at);
        // Kept in a register: the compiler would read it from memory again
        // for each operation that takes it, and the step would then wait on
        // loads, of which the processor runs fewer a cycle than operations.
        asm("" : "+v"(start));
        __m512i miss = _mm512_loadu_si512(at + lastOffset);
        if constexpr (kFold == CaseFold::On) miss = _mm512_or_si512(miss, lastFold);
        miss = _mm512_xor_si512(miss, lastWant);
        if constexpr (kTested == TestedBytes::EndsAndMiddle)
            miss = joinDifference(miss, _mm512_loadu_si512(at + middleOffset), middleFold, middleWant);
        miss = joinDifference(miss, start, firstFold, firstWant);
        if constexpr (kAtDropped == AtNulOrCtrlZ::Stop)
            miss = _mm512_min_epu8(miss, _mm512_min_epu8(start, _mm512_xor_si512(start, ctrlZ)));
        return miss;
    }

    __attribute__((target("avx512bw"))) bool stepHolds(const char* at) const {
        static_assert(Avx512Chunks::kChunksPerStep == 4);
        const __m512i joined = _mm512_min_epu8(_mm512_min_epu8(misses(at), misses(at + 64)),
                                               _mm512_min_epu8(misses(at + 128), misses(at + 192)));
        return _mm512_testn_epi8_mask(joined, joined) != 0;
    }
};

#endif

// findPhone as one loop over chunks of one kind, for one kind of search.
template <class Chunks, CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
std::size_t findFirstPlace(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    constexpr std::size_t kChunkSize = Chunks::kSize;
    constexpr std::size_t kChunksPerStep = Chunks::kChunksPerStep;
    constexpr std::size_t kStepSize = kChunksPerStep * kChunkSize;
    constexpr bool kStopAtDropped = kAtDropped == AtNulOrCtrlZ::Stop;
    const PlaceTest<Chunks, kFold, kTested, kAtDropped> test(phone);
    const std::string_view upperPhone = phone.upper;
    const char* data = text.data();
    auto holds = [&](std::size_t place) {
        return (kStopAtDropped && isNulOrCtrlZ(data[place])) || occursAt(data + place, upperPhone);
    };
    auto findInChunk = [&](std::size_t chunk) {
        typename Chunks::Fit fit;
        test.places(fit, data + chunk);
        for (typename Chunks::Bits bits = Chunks::bits(fit); bits != 0; bits &= bits - 1) {
            ++fits;
            std::size_t place = chunk + static_cast<std::size_t>(std::countr_zero(bits));
            if (holds(place)) return place;
        }
        return std::string_view::npos;
    };
    auto findInStep = [&](std::size_t step) {
        if (test.stepHolds(data + step))
            for (std::size_t k = 0; k != kChunksPerStep; ++k)
                if (std::size_t found = findInChunk(step + k * kChunkSize); found != std::string_view::npos)
                    return found;
        return std::string_view::npos;
    };
    const std::size_t places = text.size() - upperPhone.size() + 1;
    std::size_t at = 0;
    // A step's chunks are tested together and their results joined, so
    // that a step where nothing fits, nearly every one, costs one branch.
    // Where something fits, its chunks are tested again one by one; the
    // results are never kept in memory (which a Windows build cannot keep
    // aligned for AVX).
    for (; at + kStepSize <= places; at += kStepSize)
        if (std::size_t found = findInStep(at); found != std::string_view::npos) return found;
    // The places left, in one more step that ends with them and so goes over
    // some of the last: those hold nothing that is looked for, so what this
    // step finds first lies beyond them.
    if (at < places && places >= kStepSize) {
        if (std::size_t found = findInStep(places - kStepSize); found != std::string_view::npos) return found;
        at = places;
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

// Each search built for AVX2 and plain, the one for this processor called.
template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
KESTRAN_AVX512_LOOP std::size_t findWithAvx512(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<Avx512Chunks, kFold, kTested, kAtDropped>(text, phone, fits);
}

template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
KESTRAN_AVX2_LOOP std::size_t findWithAvx2(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<Avx2Chunks, kFold, kTested, kAtDropped>(text, phone, fits);
}

template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
KESTRAN_PLAIN_LOOP std::size_t findPlain(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<PlainChunks, kFold, kTested, kAtDropped>(text, phone, fits);
}

template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
std::size_t findFolded(std::string_view text, const PhoneTest& phone, Loop loop, std::size_t& fits) {
    const WideLoop runs = loop == Loop::Plain ? WideLoop::None : wideLoop();
    switch (loop == Loop::Avx2 && runs == WideLoop::Avx512 ? WideLoop::Avx2 : runs) {
    case WideLoop::Avx512:
        return findWithAvx512<kFold, kTested, kAtDropped>(text, phone, fits);
    case WideLoop::Avx2:
        return findWithAvx2<kFold, kTested, kAtDropped>(text, phone, fits);
    case WideLoop::None:
        break;
    }
    return findPlain<kFold, kTested, kAtDropped>(text, phone, fits);
}

template <TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
std::size_t findInLoop(std::string_view text, const PhoneTest& phone, Loop loop, std::size_t& fits) {
    if (foldFor(phone, kTested) == CaseFold::On)
        return findFolded<CaseFold::On, kTested, kAtDropped>(text, phone, loop, fits);
    return findFolded<CaseFold::Off, kTested, kAtDropped>(text, phone, loop, fits);
}

}  // namespace

PhoneTest::PhoneTest(std::string_view upperPhone) : upper(upperPhone) {
    if (upper.empty()) return;  // never searched for
    const std::size_t last = upper.size() - 1;
    std::size_t group = last;
    while (group > 0 && isLetterOrDigit(upper[group - 1])) --group;
    middle = isLetterOrDigit(upper[last]) && group != 0 && group != last ? group : upper.size() / 2;
    letterAtEnds = isUpperLetter(upper.front()) || isUpperLetter(upper.back());
    letterInMiddle = isUpperLetter(upper[middle]);
}

std::size_t findPhone(std::string_view text, const PhoneTest& phone, const Search& search, std::size_t& fits) {
    const bool middle = search.tested == TestedBytes::EndsAndMiddle;
    if (search.atDropped == AtNulOrCtrlZ::Stop)
        return middle ? findInLoop<TestedBytes::EndsAndMiddle, AtNulOrCtrlZ::Stop>(text, phone, search.loop, fits)
                      : findInLoop<TestedBytes::Ends, AtNulOrCtrlZ::Stop>(text, phone, search.loop, fits);
    return middle ? findInLoop<TestedBytes::EndsAndMiddle, AtNulOrCtrlZ::GoOn>(text, phone, search.loop, fits)
                  : findInLoop<TestedBytes::Ends, AtNulOrCtrlZ::GoOn>(text, phone, search.loop, fits);
}

}  // namespace kestran
