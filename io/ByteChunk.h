#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace kestran {

// Thirty-two bytes tested at once with the compiler's vector extension, so
// that the code is the same on every target. A function that loops over
// chunks is marked KESTRAN_CHUNK_LOOP: on x86-64 it is then built twice,
// once for processors with AVX2, which hold a chunk in one register, and
// once for the rest, and the right one is picked at start-up; elsewhere it
// is built once. Chunks are passed by reference only, because a 32-byte vector
// passed by value changes the calling convention between the two builds.

/// Thirty-two bytes of a buffer; a comparison gives 0 or -1 in each byte.
using ByteChunk = signed char __attribute__((vector_size(32)));

inline constexpr std::size_t kChunkSize = sizeof(ByteChunk);

// KESTRAN_SINGLE_CHUNK_LOOP builds the plain loop alone; the sanitizer build
// sets it, so the tests also run the loop that processors without AVX2 get,
// and so does the Windows build, whose executables have no ifunc for
// target_clones to pick the build at start-up with.
#if defined(__x86_64__) && !defined(KESTRAN_SINGLE_CHUNK_LOOP)
#define KESTRAN_CHUNK_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define KESTRAN_CHUNK_LOOP
#endif

/// Loads the kChunkSize bytes from p on, which need not be aligned.
inline void loadChunk(ByteChunk& chunk, const char* p) { std::memcpy(&chunk, p, sizeof chunk); }

/// Sets every byte of the chunk to c.
inline void fillChunk(ByteChunk& chunk, char c) {
    // Through memory, which the compiler turns into one broadcast; adding
    // the byte to a zero vector becomes 32 separate inserts.
    char bytes[sizeof(ByteChunk)];
    std::memset(bytes, c, sizeof bytes);
    std::memcpy(&chunk, bytes, sizeof chunk);
}

/// How many chunks a loop tests before it asks whether any byte was set:
/// that question costs about as much as the tests of one chunk.
inline constexpr std::size_t kChunksPerStep = 4;
inline constexpr std::size_t kStepSize = kChunksPerStep * kChunkSize;

/// True when any byte of a comparison result is set.
inline bool anyByteSet(const ByteChunk& flags) {
    std::uint64_t lanes[sizeof(ByteChunk) / sizeof(std::uint64_t)];
    std::memcpy(lanes, &flags, sizeof lanes);
    std::uint64_t any = 0;
    for (std::uint64_t lane : lanes) any |= lane;
    return any != 0;
}

/// One bit for each byte of a comparison result, the first byte in bit 0.
inline std::uint32_t chunkBits(const ByteChunk& flags) {
    std::uint64_t lanes[sizeof(ByteChunk) / sizeof(std::uint64_t)];
    std::memcpy(lanes, &flags, sizeof lanes);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::size(lanes); ++i) {
        // Gathers the top bit of each of the lane's eight bytes into its top
        // byte; the partial products never overlap, so none carries.
        std::uint64_t gathered = ((lanes[i] & 0x8080808080808080u) >> 7) * 0x0102040810204080u;
        bits |= static_cast<std::uint32_t>(gathered >> 56) << (8 * i);
    }
    return bits;
}

}  // namespace kestran
