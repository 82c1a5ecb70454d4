#pragma once

namespace kestran {

/// The widest loop that the processor and the operating system run.
enum class WideLoop { None, Avx2, Avx512 };

/// The widest loop built here that this processor runs; asks the processor
/// each time it is called (wideLoop in ByteChunk.h keeps the answer).
WideLoop processorWideLoop() noexcept;

}  // namespace kestran
