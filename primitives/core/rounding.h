// Rounding of float kernels. A float-to-integer result rounds to nearest, ties to even, in every
// build and whatever rounding mode the caller left in MXCSR: the SIMD conversion (cvtps2dq) and
// every single-precision operation, scalar ones included, round by that register (by the x87
// control word in a 32-bit generic build).
//
// A kernel whose arithmetic is defined in round-to-nearest runs inside round_to_nearest(), in
// every build, the generic one included, so that the sums round alike everywhere.
//
// The pixel conversions of the arith family are the one exception: their single-precision
// arithmetic follows the caller's mode, and only the final rounding is defined exactly. They keep
// the caller's mode and pick their conversion by caller_rounds_to_nearest().
#ifndef IP_CORE_ROUNDING_H
#define IP_CORE_ROUNDING_H

#ifndef IP_NS
#error "include primitives/core/kernel.h"
#endif

namespace IP_NS {
namespace {

constexpr Ipp32u kMxcsrRounding = 0x6000; // MXCSR bits 13-14; 0 rounds to nearest even

// Saves MXCSR, clears its rounding field when set, runs body() and gives the caller's MXCSR
// back on its way out: every path of a kernel leaves through its return, since kernels do not
// throw. Not a scope object: with a destructor, every SSE builtin in the scope (which GCC
// treats as a possible throw) would give the kernel exception tables and a personality routine.
template <class Body>
IP_INLINE void round_to_nearest(Body body) {
#if defined(__SSE_MATH__)
    const Ipp32u saved = ip_mxcsr_round_nearest();
    body();
    if (saved & kMxcsrRounding) ip_mxcsr_write(saved);
#else
    // A 32-bit generic build computes on x87, whose own control word rounds; it must not touch
    // MXCSR, which its processor may not have.
    constexpr Ipp16u kX87Rounding = 0x0C00; // control word bits 10-11; 0 rounds to nearest even
    const Ipp16u saved = ip_x87_control_word();
    if (saved & kX87Rounding) ip_x87_set_control_word(Ipp16u(saved & ~kX87Rounding));
    body();
    if (saved & kX87Rounding) ip_x87_set_control_word(saved);
#endif
}

IP_INLINE bool caller_rounds_to_nearest() { return (ip_mxcsr_read() & kMxcsrRounding) == 0; }

// The arith definitions round an offset value t (the value + 0.5) as: truncate, then step back
// from an odd result that t equals exactly. Below 2^23, where t - 0.5 is exact, that is the
// nearest integer to t - 0.5 with ties to even (checked over every float). NaN and negatives
// give 0, 256 and above give 255.
IP_INLINE Ipp8u round_half_offset_to_byte(Ipp32f t) {
    if (!(t >= 0.0f)) return 0;
    if (t >= 256.0f) return 255;
    int r = int(t);
    if ((r & 1) && Ipp32f(r) == t) --r;
    return Ipp8u(r);
}

#if IP_ISA >= IP_ISA_SSE2
// round_half_offset_to_byte on four lanes, before saturation: negatives and NaN give values <= 0
// (0x80000000 for NaN), which a saturating pack turns into 0; t must be clamped below 2^22.
// kNearest: the caller's mode rounds to nearest, so t - 0.5 converts in one instruction;
// otherwise the truncation and the odd-tie step are spelt out, exact in any mode.
template <bool kNearest>
IP_INLINE __m128i round_half_offset4(__m128 t) {
    if (kNearest) return _mm_cvtps_epi32(_mm_sub_ps(t, _mm_set1_ps(0.5f)));
    const __m128i r = _mm_cvttps_epi32(t);
    const __m128i exact = _mm_castps_si128(_mm_cmpeq_ps(_mm_cvtepi32_ps(r), t));
    return _mm_sub_epi32(r, _mm_and_si128(_mm_and_si128(r, _mm_set1_epi32(1)), exact));
}
#endif

// x87 keeps intermediates in extended precision; a store through memory rounds each operation
// to its type, so every build computes the same values. Free where floats are evaluated as such.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
IP_INLINE Ipp32f f32(Ipp32f v) {
    volatile Ipp32f t = v;
    return t;
}
IP_INLINE Ipp64f f64(Ipp64f v) {
    volatile Ipp64f t = v;
    return t;
}
#else
IP_INLINE Ipp32f f32(Ipp32f v) { return v; }
IP_INLINE Ipp64f f64(Ipp64f v) { return v; }
#endif

} // namespace
} // namespace IP_NS

#endif
