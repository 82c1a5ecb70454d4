#include "search/Search.h"

#include "search/ByteChunk.h"

namespace kestran {

// A place that passes the test but holds no phone costs a comparison of the
// whole phone and a branch the processor guesses wrong, while the AVX2 and
// AVX-512 loops test one byte more at dozens of places in one operation:
// there the middle byte is tested once a run lets more than a few places
// through (four; the first and last digit alone let the start of one record
// in eighty through on an ordinary list). The plain loop pays for a byte
// more at every place and waits for more (32). The middle byte is left out
// again now and then to see whether the list has changed. The plain loop
// searches the first kPlainLoopBytes: on a list that small the question to
// the processor would cost more than the wider loop saves. bench/ compares
// the choices side by side on the processor at hand.

namespace {

constexpr int kRunsBeforeRetry = 32;
constexpr std::size_t kPlainLoopBytes = 256 * 1024;

}  // namespace

Search SearchChoice::next() const {
    return {.tested = runsWithMiddle_ > 0 ? TestedBytes::EndsAndMiddle : TestedBytes::Ends,
            .atDropped = AtNulOrCtrlZ::Stop,
            .loop = searched_ < kPlainLoopBytes ? Loop::Plain : Loop::Widest};
}

void SearchChoice::after(std::size_t runSize, std::size_t fits) {
    searched_ += runSize;
    if (runsWithMiddle_ > 0) {
        --runsWithMiddle_;
    } else if (fits > manyFits()) {
        runsWithMiddle_ = kRunsBeforeRetry;
    }
}

// In a run of up to 32 KB, for the loop that searches the next one.
std::size_t SearchChoice::manyFits() const {
    const bool plain = searched_ < kPlainLoopBytes || wideLoop() == WideLoop::None;
    return plain ? 32 : 4;
}

}  // namespace kestran
