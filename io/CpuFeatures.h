#pragma once

namespace kestran {

/// True when the processor and the operating system run AVX2 code; asks
/// the processor each time it is called (useAvx2Loop keeps the answer), and
/// is defined only where an AVX2 loop is built (KESTRAN_HAS_AVX2_LOOP).
bool processorRunsAvx2() noexcept;

}  // namespace kestran
