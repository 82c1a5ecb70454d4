#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/ByteChunk.h"

namespace kestran {
namespace {

// Every byte value at every place of a chunk, among bytes that are neither
// NUL nor Ctrl-Z (0x0A and 0x8A share the Ctrl-Z's low four bits, 0x80 the
// NUL's and 0xFF is the table's own filler): only the NUL and the Ctrl-Z are
// marked, and only where they lie.
template <class Chunks>
void expectOnlyNulAndCtrlZMarked() {
    using Chunk = typename Chunks::Chunk;
    const std::string fillers =
        "\x0a\x8a\x80\xff"
        "A\x1b\x10";
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        const bool dropped = c == kNul || c == kCtrlZ;
        for (std::size_t place = 0; place < Chunks::kSize; ++place) {
            char bytes[sizeof(Chunk)];
            for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = fillers[(i + place) % fillers.size()];
            bytes[place] = c;
            Chunk chunk, flags;
            loadChunk(chunk, bytes);
            Chunks::markNulOrCtrlZ(flags, chunk);
            const typename Chunks::Bits expected = dropped ? typename Chunks::Bits{1} << place : 0;
            ASSERT_EQ(Chunks::bits(flags), expected) << "byte " << value << " at " << place;
        }
    }
}

TEST(ByteChunk, PlainChunksMarkOnlyNulAndCtrlZ) { expectOnlyNulAndCtrlZMarked<PlainChunks>(); }

TEST(ByteChunk, Avx2ChunksMarkOnlyNulAndCtrlZ) {
    if (wideLoop() == WideLoop::None) GTEST_SKIP() << "this build or processor has no AVX2 loop";
    expectOnlyNulAndCtrlZMarked<Avx2Chunks>();
}

TEST(ByteChunk, Avx512ChunksMarkOnlyNulAndCtrlZ) {
    if (wideLoop() != WideLoop::Avx512) GTEST_SKIP() << "this build or processor has no AVX-512 loop";
    expectOnlyNulAndCtrlZMarked<Avx512Chunks>();
}

}  // namespace
}  // namespace kestran
