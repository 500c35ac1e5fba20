// SSE and x87 control registers. Plain instructions in inline assembly, so the routines
// need no SSE code-generation flag on 32-bit x86.
#include "primitives/core/cpuid.h"

#include <cstring>

namespace {

constexpr Ipp32u kRoundingField = 0x6000; // MXCSR bits 13-14; 0 rounds to nearest even
constexpr Ipp32u kMxcsrDefault = 0x1F80;  // all exceptions masked, round to nearest
constexpr Ipp32u kDazBit = 0x40;
constexpr int kMxcsrMaskOffset = 28;      // in the FXSAVE area

} // namespace

extern "C" {

Ipp32u ip_mxcsr_read(void) {
    Ipp32u value;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value));
    return value;
}

void ip_mxcsr_write(Ipp32u value) { __asm__ __volatile__("ldmxcsr %0" : : "m"(value)); }

Ipp32u ip_mxcsr_round_nearest(void) {
    const Ipp32u saved = ip_mxcsr_read();
    if (saved & kRoundingField) ip_mxcsr_write(saved & ~kRoundingField);
    return saved;
}

void ip_mxcsr_set_default(void) { ip_mxcsr_write(kMxcsrDefault); }

Ipp16u ip_x87_control_word(void) {
    Ipp16u cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

void ip_x87_set_control_word(Ipp16u cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }

Ipp16u ip_x87_status_word(void) {
    Ipp16u sw;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw));
    return sw;
}

int ip_cpu_has_daz(void) {
#if !defined(__x86_64__)
    // FXSAVE exists only when leaf 1 EDX bit 24 (FXSR) says so.
    if (!ip_has_cpuid()) return 0;
    Ipp32u r[4];
    ip_cpuid(1, 0, r);
    if (!(r[3] & (Ipp32u(1) << 24))) return 0;
#endif
    alignas(16) Ipp8u area[512];
    std::memset(area, 0, sizeof(area));
    __asm__ __volatile__("fxsave %0" : "=m"(area));
    Ipp32u mask;
    std::memcpy(&mask, area + kMxcsrMaskOffset, sizeof(mask));
    // A zero mask means the processor predates the field: DAZ is unsupported.
    return (mask & kDazBit) ? 1 : 0;
}

} // extern "C"
