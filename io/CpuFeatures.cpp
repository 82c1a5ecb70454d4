#include "io/CpuFeatures.h"

#include "io/ByteChunk.h"

#ifdef KESTRAN_HAS_AVX2_LOOP
#include <cpuid.h>
#endif

namespace kestran {

#ifdef KESTRAN_HAS_AVX2_LOOP

bool processorRunsAvx2() noexcept {
    // Three cpuid questions and one xgetbv: in a virtual machine each cpuid
    // traps to the host, so this asks no more than the loop needs.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned kOsSavesState = 1u << 27;  // OSXSAVE: xgetbv works
    constexpr unsigned kAvx = 1u << 28;
    if ((ecx & (kOsSavesState | kAvx)) != (kOsSavesState | kAvx)) return false;
    // The system must save the upper halves of the vector registers (YMM)
    // along with the lower ones (XMM) when it switches tasks.
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned kXmmAndYmmState = 0x6;
    if ((low & kXmmAndYmmState) != kXmmAndYmmState) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kAvx2 = 1u << 5;
    return (ebx & kAvx2) != 0;
}

#endif

}  // namespace kestran
