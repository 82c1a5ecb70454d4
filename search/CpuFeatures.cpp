#include "search/CpuFeatures.h"

// For which loops are built here.
#include "search/ByteChunk.h"

#ifdef KESTRAN_HAS_AVX2_LOOP
#include <cpuid.h>
#endif

namespace kestran {

#ifdef KESTRAN_HAS_AVX2_LOOP

WideLoop processorWideLoop() noexcept {
    // Three cpuid questions and one xgetbv: in a virtual machine each cpuid
    // traps to the host, so this asks no more than the loops need.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return WideLoop::None;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned kOsSavesState = 1u << 27;  // OSXSAVE: xgetbv works
    constexpr unsigned kAvx = 1u << 28;
    if ((ecx & (kOsSavesState | kAvx)) != (kOsSavesState | kAvx)) return WideLoop::None;
    // The system must save the vector registers the loop uses when it
    // switches tasks: the upper halves of the 32-byte ones (YMM) along with
    // the lower ones (XMM), and for AVX-512 the mask registers and the upper
    // halves of the 64-byte ones too.
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned kXmmAndYmmState = 0x6;
    if ((low & kXmmAndYmmState) != kXmmAndYmmState) return WideLoop::None;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kAvx2 = 1u << 5;
    if ((ebx & kAvx2) == 0) return WideLoop::None;
#ifdef KESTRAN_HAS_AVX512_LOOP
    constexpr unsigned kAvx512State = 0xe0;  // the mask registers and ZMM's upper halves
    constexpr unsigned kAvx512 = 1u << 16 | 1u << 30;  // the foundation and its BW part, for bytes
    if ((ebx & kAvx512) == kAvx512 && (low & kAvx512State) == kAvx512State) return WideLoop::Avx512;
#endif
    return WideLoop::Avx2;
}

#else

WideLoop processorWideLoop() noexcept { return WideLoop::None; }

#endif

}  // namespace kestran
