#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "io/ByteChunk.h"
#include "io/DosBytes.h"

// The searches the line reader makes in its buffer, a chunk of bytes at a
// time, since a line can be thousands of bytes long. Inline, so that each
// is compiled into the reader's loop as if written there.

namespace kestran {

/// True for a byte that ends a line or the data or is dropped when read.
inline bool isSpecial(char c) { return c == kNul || c == kLineFeed || c == kCarriageReturn || c == kCtrlZ; }

/// The first byte in [p, stop) that the chunk test marks (its result holds
/// -1 in each byte looked for, 0 elsewhere) or, in the bytes after the last
/// whole chunk, that byteTest holds for; stop when there is none.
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

/// The first byte in [p, stop) that ends a line or the data or is dropped,
/// or stop.
inline const char* findSpecial(const char* p, const char* stop) {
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

/// The first byte in [p, stop) that is not a NUL, or stop.
inline const char* findEndOfNuls(const char* p, const char* stop) {
    // A file system leaves megabytes of zeros where a crash cut an append
    // short, and a sparse file reads as zeros: the whole run is passed at
    // the speed of the line-end search rather than a byte at a time.
    using Chunk = PlainChunks::Chunk;
    Chunk nul;
    fillChunk(nul, kNul);
    return findFirstMarked(
        p, stop, [&](const Chunk& chunk) -> Chunk { return ~(chunk == nul); }, [](char c) { return c != kNul; });
}

/// The last CR or LF in [start, stop), or nullptr when there is none; a
/// chunk at a time from the end.
inline const char* findLastLineEnd(const char* start, const char* stop) {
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
