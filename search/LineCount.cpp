#include "search/Search.h"

#include <bit>
#include <cstdint>

#include "io/DosBytes.h"
#include "search/ByteChunk.h"

namespace kestran {

namespace {

// Lines and the lines that are not empty in a run of whole lines, as the
// reader splits them, up to the first NUL or Ctrl-Z (where counting stops,
// at stop). A line that is not empty is one run of bytes other than CR and
// LF, so those runs are counted where they begin; a line end is a CR, or a
// LF that does not follow one.
template <class Chunks>
RunCount countLinesWith(std::string_view run) {
    using Chunk = typename Chunks::Chunk;
    using Bits = typename Chunks::Bits;
    constexpr std::size_t kSize = Chunks::kSize;
    constexpr Bits kAll = kSize == 8 * sizeof(Bits) ? ~Bits{0} : static_cast<Bits>((std::uint64_t{1} << kSize) - 1);
    RunCount count;
    Chunk carriageReturn, lineFeed, chunk;
    fillChunk(carriageReturn, kCarriageReturn);
    fillChunk(lineFeed, kLineFeed);
    // The byte before the first of the chunk: the run starts a line.
    Bits lineEndBefore = 1, carriageReturnBefore = 0;
    std::size_t at = 0;
    for (; run.size() - at >= kSize; at += kSize) {
        loadChunk(chunk, run.data() + at);
        if (Chunks::nulOrCtrlZBits(chunk)) break;
        const Bits cr = Chunks::equalBits(chunk, carriageReturn);
        const Bits lf = Chunks::equalBits(chunk, lineFeed);
        const Bits ends = cr | lf;
        count.filled += std::popcount(static_cast<Bits>(~ends & ((ends << 1) | lineEndBefore) & kAll));
        count.lines += std::popcount(cr) + std::popcount(static_cast<Bits>(lf & ~((cr << 1) | carriageReturnBefore)));
        lineEndBefore = ends >> (kSize - 1);
        carriageReturnBefore = cr >> (kSize - 1);
    }
    for (; at < run.size() && !isNulOrCtrlZ(run[at]); ++at) {
        const char c = run[at];
        if (!isLineEnd(c) && lineEndBefore) ++count.filled;
        if (c == kCarriageReturn || (c == kLineFeed && !carriageReturnBefore)) ++count.lines;
        lineEndBefore = isLineEnd(c);
        carriageReturnBefore = c == kCarriageReturn;
    }
    count.stop = at;
    // The line that the NUL or Ctrl-Z lies in is left to the reader.
    if (at < run.size() && !lineEndBefore) --count.filled;
    return count;
}

KESTRAN_AVX512_LOOP RunCount countLinesAvx512(std::string_view run) { return countLinesWith<Avx512Chunks>(run); }
KESTRAN_AVX2_LOOP RunCount countLinesAvx2(std::string_view run) { return countLinesWith<Avx2Chunks>(run); }
KESTRAN_PLAIN_LOOP RunCount countLinesPlain(std::string_view run) { return countLinesWith<PlainChunks>(run); }

}  // namespace

RunCount countLines(std::string_view run, Loop loop) {
    switch (runningLoop(loop)) {
    case WideLoop::Avx512:
        return countLinesAvx512(run);
    case WideLoop::Avx2:
        return countLinesAvx2(run);
    case WideLoop::None:
        break;
    }
    return countLinesPlain(run);
}

}  // namespace kestran
