#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "search/ByteChunk.h"
#include "search/Search.h"

// The test of one chunk of places for the phone search (PhoneSearch.cpp):
// where the phone's tested bytes fit, built once for each kind of chunk.

namespace kestran {

// Which bytes of the text a phone byte can stand for once the text is
// upper-cased: for a letter both of its cases, which setting bit 5 folds
// together (and nothing else, since only letters differ by that bit alone);
// for any other byte the byte itself. A lower-case letter in the phone then
// matches only itself, which the exact check turns down.
inline char foldBit(char upper) { return isUpperLetter(upper) ? 0x20 : 0; }

// Whether the tested bytes are taken in either letter case; only needed
// when one of them is a letter, which no real number's is.
enum class CaseFold { Off, On };

// Folded when one of the tested bytes is a letter.
inline CaseFold foldFor(const PhoneTest& phone, TestedBytes tested) {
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

}  // namespace kestran
