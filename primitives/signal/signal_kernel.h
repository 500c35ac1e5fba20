// Shared by the signal kernel sources. Include after primitives/core/kernel.h.
#ifndef IP_SIGNAL_KERNEL_H
#define IP_SIGNAL_KERNEL_H

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// Runs body with every double operation rounded once to 53 bits. The SSE builds do so anyway;
// a 32-bit generic build computes on x87, whose default 64-bit significands would round each
// result twice (once more on the store) and now and then land one unit away from the other
// builds. With the precision field at 53 bits the stores are exact and the builds agree.
// Not a scope object, for the reason given at round_to_nearest.
template <class Body>
IP_INLINE void in_double_precision(Body body) {
#if defined(__SSE2_MATH__)
    body();
#else
    constexpr Ipp16u kPrecisionField = 0x0300; // control word bits 8-9
    constexpr Ipp16u kDouble = 0x0200;
    const Ipp16u saved = ip_x87_control_word();
    const Ipp16u wanted = Ipp16u((saved & ~kPrecisionField) | kDouble);
    if (wanted != saved) ip_x87_set_control_word(wanted);
    body();
    if (wanted != saved) ip_x87_set_control_word(saved);
#endif
}

// NaN results in one bit pattern. Where infinities meet, the builds make the same NaNs but
// not with the same sign: x + (-y) and x - y are interchangeable for every other value, and
// compilers and vector forms take either.
IP_INLINE double canonical(double v) {
    if (v == v) return v;
    const Ipp64u quiet = 0x7FF8000000000000ull;
    double nan;
    __builtin_memcpy(&nan, &quiet, sizeof nan);
    return nan;
}

} // namespace
} // namespace IP_NS

#endif
