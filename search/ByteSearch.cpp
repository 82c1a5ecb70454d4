#include "search/Search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "search/TextBytes.h"
#include "search/ByteChunk.h"

namespace kestran {

namespace {

bool isSpecial(char c) { return isNulOrCtrlZ(c) || isLineEnd(c); }

// The first byte in [p, stop) that the chunk test marks (its result holds
// -1 in each byte looked for, 0 elsewhere) or, in the bytes after the last
// whole chunk, that byteTest holds for; stop when there is none.
template <class ChunkTest, class ByteTest>
const char* findFirstMarked(const char* p, const char* stop, ChunkTest chunkTest, ByteTest byteTest) {
    using Chunk = PlainChunks::Chunk;
    constexpr std::size_t kChunkSize = PlainChunks::kSize;
    Chunk chunk;
    for (; static_cast<std::size_t>(stop - p) >= kChunkSize; p += kChunkSize) {
        loadChunk(chunk, p);
        if (std::uint32_t bits = PlainChunks::bits(chunkTest(chunk))) return p + __builtin_ctz(bits);
    }
    return std::find_if(p, stop, byteTest);
}

}  // namespace

const char* findSpecial(const char* p, const char* stop) {
    using Chunk = PlainChunks::Chunk;
    Chunk nul, lineFeed, carriageReturn, ctrlZ;
    fillChunk(nul, kNul);
    fillChunk(lineFeed, kLineFeed);
    fillChunk(carriageReturn, kCarriageReturn);
    fillChunk(ctrlZ, kCtrlZ);
    return findFirstMarked(
        p, stop,
        [&](const Chunk& chunk) -> Chunk {
            return (chunk == nul) | (chunk == lineFeed) | (chunk == carriageReturn) | (chunk == ctrlZ);
        },
        isSpecial);
}

const char* findEndOfNuls(const char* p, const char* stop) {
    // A file system leaves megabytes of zeros where a crash cut an append
    // short, and a sparse file reads as zeros: the whole run is passed at
    // about the speed of the phone search rather than a byte at a time.
    // While eight chunks at once are NULs alone, they are joined and tested
    // with one branch; the chunk test then finds the first other byte.
    using Chunk = PlainChunks::Chunk;
    constexpr std::size_t kChunkSize = PlainChunks::kSize;
    constexpr std::size_t kStepSize = 8 * kChunkSize;
    constexpr std::uint32_t kAllNul = (1u << kChunkSize) - 1;
    Chunk nul;
    fillChunk(nul, kNul);
    for (; static_cast<std::size_t>(stop - p) >= kStepSize; p += kStepSize) {
        Chunk joined, chunk;
        loadChunk(joined, p);
        for (std::size_t k = 1; k != kStepSize / kChunkSize; ++k) {
            loadChunk(chunk, p + k * kChunkSize);
            joined |= chunk;
        }
        if (PlainChunks::bits(joined == nul) != kAllNul) break;
    }
    return findFirstMarked(
        p, stop, [&](const Chunk& chunk) -> Chunk { return ~(chunk == nul); }, [](char c) { return c != kNul; });
}

const char* findLastLineEnd(const char* start, const char* stop) {
    using Chunk = PlainChunks::Chunk;
    constexpr std::size_t kChunkSize = PlainChunks::kSize;
    Chunk lineFeed, carriageReturn, chunk;
    fillChunk(lineFeed, kLineFeed);
    fillChunk(carriageReturn, kCarriageReturn);
    for (const char* p = stop; static_cast<std::size_t>(p - start) >= kChunkSize;) {
        p -= kChunkSize;
        loadChunk(chunk, p);
        if (std::uint32_t bits = PlainChunks::bits((chunk == lineFeed) | (chunk == carriageReturn)))
            return p + (31 - __builtin_clz(bits));
        stop = p;
    }
    for (const char* p = stop; p != start;)
        if (isLineEnd(*--p)) return p;
    return nullptr;
}

}  // namespace kestran
