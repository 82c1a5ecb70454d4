#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "io/DosBytes.h"
#include "search/CpuFeatures.h"
#include "search/Search.h"

// Every build of x86-64 has all the loops, the sanitizer build too: the
// tests run each by name, so the plain loop that processors without AVX2
// get is tested on every processor.
#if defined(__x86_64__)
#include <immintrin.h>
#define KESTRAN_HAS_AVX2_LOOP 1
// Not on Windows, whose compilers cannot align the stack for a 64-byte
// vector that the loop might keep there.
#ifndef _WIN32
#define KESTRAN_HAS_AVX512_LOOP 1
#endif
#endif

namespace kestran {

// Many bytes tested at once with the compiler's vector extension, so that
// the loops read the same on every target. A loop over chunks is written
// once, as a template over a set of chunk operations: PlainChunks, sixteen
// bytes, which every x86-64 (SSE2) and 64-bit ARM processor holds in one
// register (a wider vector would be taken apart byte by byte there), and on
// x86-64 also Avx2Chunks, 32 bytes, and Avx512Chunks, 64 (whose loop
// writes its test of a chunk with the processor's operations, which give
// masks of bits). It is then built once for each: marked
// KESTRAN_AVX512_LOOP, KESTRAN_AVX2_LOOP and KESTRAN_PLAIN_LOOP; wideLoop()
// tells once per run which the processor runs. Elsewhere all give the plain
// loop. The choice is made in the program rather than by the loader
// (target_clones), which needs ifunc support that Windows lacks. Chunks are
// passed by reference only, because a vector passed by value changes the
// calling convention between the builds.

/// Sixteen or thirty-two bytes of a buffer; a comparison gives 0 or -1 in
/// each byte.
using ByteChunk16 = signed char __attribute__((vector_size(16)));
using ByteChunk32 = signed char __attribute__((vector_size(32)));

/// Loads the chunk's bytes from p on, which need not be aligned.
template <class Chunk>
void loadChunk(Chunk& chunk, const char* p) {
    std::memcpy(&chunk, p, sizeof chunk);
}

/// Sets every byte of the chunk to c.
template <class Chunk>
void fillChunk(Chunk& chunk, char c) {
    // Through memory, which the compiler turns into one broadcast; adding
    // the byte to a zero vector becomes separate inserts.
    char bytes[sizeof(Chunk)];
    std::memset(bytes, c, sizeof bytes);
    std::memcpy(&chunk, bytes, sizeof chunk);
}

/// Sets each byte of least to the lesser of it and the byte of other,
/// both taken as unsigned (one instruction for each width on x86-64).
template <class Chunk>
void keepLeastBytes(Chunk& least, const Chunk& other) {
    // Spelled out per width: the compiler drops a vector size that depends
    // on a template argument.
    using Unsigned16 = unsigned char __attribute__((vector_size(16)));
    using Unsigned32 = unsigned char __attribute__((vector_size(32)));
    static_assert(sizeof(Chunk) == 16 || sizeof(Chunk) == 32);
    using Unsigned = std::conditional_t<sizeof(Chunk) == 16, Unsigned16, Unsigned32>;
    Unsigned a, b;
    std::memcpy(&a, &least, sizeof a);
    std::memcpy(&b, &other, sizeof b);
    a = a < b ? a : b;
    std::memcpy(&least, &a, sizeof least);
}

/// The chunk operation that every processor has.
struct PlainChunks {
    using Chunk = ByteChunk16;
    using Bits = std::uint32_t;
    /// What a test of a chunk's places gives: a comparison result.
    using Fit = Chunk;
    static constexpr std::size_t kSize = sizeof(Chunk);
    /// How many chunks a loop tests before it asks whether any byte was set
    /// in them, so that the branch is taken once for all of them.
    static constexpr std::size_t kChunksPerStep = 8;

    /// One bit for each byte of a comparison result, the first byte in bit 0.
    static std::uint32_t bits(const Chunk& flags) {
#if defined(__x86_64__)
        // SSE2 is part of x86-64.
        __m128i v;
        std::memcpy(&v, &flags, sizeof v);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
#else
        std::uint64_t lanes[2];
        std::memcpy(lanes, &flags, sizeof lanes);
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < std::size(lanes); ++i) {
            // Gathers the top bit of each of the lane's eight bytes into its
            // top byte; the partial products never overlap, so none carries.
            std::uint64_t gathered = ((lanes[i] & 0x8080808080808080u) >> 7) * 0x0102040810204080u;
            bits |= static_cast<std::uint32_t>(gathered >> 56) << (8 * i);
        }
        return bits;
#endif
    }

    /// Sets each byte of flags to -1 where bytes holds a NUL or Ctrl-Z, to 0
    /// elsewhere.
    static void markNulOrCtrlZ(Chunk& flags, const Chunk& bytes) {
        Chunk nul, ctrlZ;
        fillChunk(nul, kNul);
        fillChunk(ctrlZ, kCtrlZ);
        flags = (bytes == nul) | (bytes == ctrlZ);
    }

    /// The bits of the bytes equal to those of value.
    static Bits equalBits(const Chunk& bytes, const Chunk& value) { return bits(Chunk(bytes == value)); }

    /// The bits of the NULs and Ctrl-Zs among the bytes.
    static Bits nulOrCtrlZBits(const Chunk& bytes) {
        Chunk flags;
        markNulOrCtrlZ(flags, bytes);
        return bits(flags);
    }
};

#ifdef KESTRAN_HAS_AVX2_LOOP

// The loop's own calls are inlined into it (flatten), so that the AVX2
// operations below are compiled where AVX2 is allowed.
#define KESTRAN_AVX2_LOOP __attribute__((target("avx2"), flatten))

/// The same operation with one AVX2 instruction; only for code marked
/// KESTRAN_AVX2_LOOP.
struct Avx2Chunks {
    using Chunk = ByteChunk32;
    using Bits = std::uint32_t;
    using Fit = Chunk;
    static constexpr std::size_t kSize = sizeof(Chunk);
    static constexpr std::size_t kChunksPerStep = 8;

    __attribute__((target("avx2"))) static std::uint32_t bits(const Chunk& flags) {
        __m256i v;
        std::memcpy(&v, &flags, sizeof v);
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    }

    __attribute__((target("avx2"))) static void markNulOrCtrlZ(Chunk& flags, const Chunk& bytes) {
        // One lookup instead of two comparisons: vpshufb gives for each byte
        // the table entry of its low four bits (0 for a byte above 127), and
        // only a NUL and a Ctrl-Z find themselves there; the other entries
        // are 0xFF, which no byte below 128 equals.
        constexpr char kNone = -1;
        const __m256i table = _mm256_setr_epi8(kNul, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                               kCtrlZ, kNone, kNone, kNone, kNone, kNone,  // and again, per lane
                                               kNul, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                               kCtrlZ, kNone, kNone, kNone, kNone, kNone);
        static_assert(kNul == 0 && kCtrlZ == 10 + 16, "each sits at its low four bits in the table");
        __m256i v;
        std::memcpy(&v, &bytes, sizeof v);
        const __m256i found = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
        std::memcpy(&flags, &found, sizeof flags);
    }

    __attribute__((target("avx2"))) static Bits equalBits(const Chunk& bytes, const Chunk& value) {
        return bits(Chunk(bytes == value));
    }

    __attribute__((target("avx2"))) static Bits nulOrCtrlZBits(const Chunk& bytes) {
        Chunk flags;
        markNulOrCtrlZ(flags, bytes);
        return bits(flags);
    }
};

#else

#define KESTRAN_AVX2_LOOP __attribute__((flatten))
using Avx2Chunks = PlainChunks;

#endif

#ifdef KESTRAN_HAS_AVX512_LOOP

#define KESTRAN_AVX512_LOOP __attribute__((target("avx512bw"), flatten))

/// Sixty-four bytes, for code marked KESTRAN_AVX512_LOOP only.
using ByteChunk64 = signed char __attribute__((vector_size(64)));

/// The same operations on 64 bytes with AVX-512 (its BW part, for bytes);
/// only for code marked KESTRAN_AVX512_LOOP.
struct Avx512Chunks {
    using Chunk = ByteChunk64;
    using Bits = std::uint64_t;
    /// A comparison gives its mask of bits at once.
    using Fit = Bits;
    static constexpr std::size_t kSize = sizeof(Chunk);
    static constexpr std::size_t kChunksPerStep = 4;

    static Bits bits(const Bits& fit) { return fit; }

    /// The lookup of Avx2Chunks::markNulOrCtrlZ, in each of the four lanes.
    static void nulOrCtrlZTable(Chunk& table) {
        char entries[sizeof(Chunk)];
        for (std::size_t i = 0; i < sizeof entries; ++i)
            entries[i] = i % 16 == kNul ? kNul : i % 16 == kCtrlZ % 16 ? kCtrlZ : static_cast<char>(-1);
        std::memcpy(&table, entries, sizeof table);
    }

    __attribute__((target("avx512bw"))) static Bits bits(const Chunk& flags) {
        __m512i v;
        std::memcpy(&v, &flags, sizeof v);
        return _mm512_movepi8_mask(v);
    }

    /// The bits of the NULs and Ctrl-Zs among the bytes, by the table of
    /// nulOrCtrlZTable: the test the search itself runs.
    __attribute__((target("avx512bw"))) static __mmask64 nulOrCtrlZMask(const __m512i& table, const __m512i& bytes) {
        return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, bytes), bytes);
    }

    __attribute__((target("avx512bw"))) static void markNulOrCtrlZ(Chunk& flags, const Chunk& bytes) {
        Chunk entries;
        nulOrCtrlZTable(entries);
        __m512i table, v;
        std::memcpy(&table, &entries, sizeof table);
        std::memcpy(&v, &bytes, sizeof v);
        const __m512i found = _mm512_movm_epi8(nulOrCtrlZMask(table, v));
        std::memcpy(&flags, &found, sizeof flags);
    }

    /// Straight into a mask, with no vector of flags between.
    __attribute__((target("avx512bw"))) static Bits equalBits(const Chunk& bytes, const Chunk& value) {
        __m512i b, v;
        std::memcpy(&b, &bytes, sizeof b);
        std::memcpy(&v, &value, sizeof v);
        return _mm512_cmpeq_epi8_mask(b, v);
    }

    __attribute__((target("avx512bw"))) static Bits nulOrCtrlZBits(const Chunk& bytes) {
        Chunk entries;
        nulOrCtrlZTable(entries);
        __m512i table, v;
        std::memcpy(&table, &entries, sizeof table);
        std::memcpy(&v, &bytes, sizeof v);
        return nulOrCtrlZMask(table, v);
    }
};

#else

#define KESTRAN_AVX512_LOOP KESTRAN_AVX2_LOOP
using Avx512Chunks = Avx2Chunks;

#endif

/// processorWideLoop's answer, asked on the first call.
inline WideLoop wideLoop() noexcept {
    static const WideLoop loop = processorWideLoop();
    return loop;
}

/// The loop that runs for that choice on this processor.
inline WideLoop runningLoop(Loop loop) noexcept {
    const WideLoop runs = loop == Loop::Plain ? WideLoop::None : wideLoop();
    return loop == Loop::Avx2 && runs == WideLoop::Avx512 ? WideLoop::Avx2 : runs;
}

/// For a loop built with PlainChunks, as the one for AVX2 is built flat.
#define KESTRAN_PLAIN_LOOP __attribute__((flatten))

}  // namespace kestran
