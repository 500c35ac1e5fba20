/*
 * Is compiled once per build, with IP_ISA choosing the widest summing loop that build may use. The
 * exported variant checks its pointers and length, records the build number in IP_BUILD, and sums
 * the bytes with that loop. Every path ends in the same scalar tail, so all builds agree on the
 * result.
 */
#include "primitives/core/simd.h"

#include "tests/core/probe/probe.h"
#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

IP_INLINE Ipp32u sum_bytes(const Ipp8u* p, int len) {
    Ipp32u sum = 0;
    int i = 0;
#if IP_ISA >= IP_ISA_SSE41
    // pmovzxbd is SSE4.1: running this build on an older processor traps.
    __m128i acc = _mm_setzero_si128();
    // Four bytes are copied into an int and zero-extended into four 32-bit lanes; the memcpy reads
    // them without any alignment requirement.
    for (; i + 4 <= len; i += 4) {
        int32_t w;
        __builtin_memcpy(&w, p + i, 4);
        acc = _mm_add_epi32(acc, _mm_cvtepu8_epi32(_mm_cvtsi32_si128(w)));
    }
    // Two horizontal adds fold the four lane totals into lane 0.
    acc = _mm_hadd_epi32(acc, acc);
    acc = _mm_hadd_epi32(acc, acc);
    sum = Ipp32u(_mm_cvtsi128_si32(acc));
#elif IP_ISA >= IP_ISA_SSSE3
    __m128i acc = _mm_setzero_si128();
    for (; i + 4 <= len; i += 4) {
        int32_t w;
        __builtin_memcpy(&w, p + i, 4);
        __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(w), _mm_setzero_si128()),
                                       _mm_setzero_si128());
        // The values are zero-extended and never negative, so the absolute value leaves them
        // unchanged and the sum matches the other builds.
        acc = _mm_add_epi32(acc, _mm_abs_epi32(v));
    }
    acc = _mm_hadd_epi32(acc, acc);
    acc = _mm_hadd_epi32(acc, acc);
    sum = Ipp32u(_mm_cvtsi128_si32(acc));
#elif IP_ISA >= IP_ISA_SSE3
    __m128 acc = _mm_setzero_ps();
    // Float lanes add exactly only while each lane total stays below 2^24.
    for (; i + 4 <= len; i += 4)
        acc = _mm_add_ps(acc, _mm_setr_ps(p[i], p[i + 1], p[i + 2], p[i + 3]));
    acc = _mm_hadd_ps(acc, acc);
    acc = _mm_hadd_ps(acc, acc);
    sum = Ipp32u(_mm_cvtss_f32(acc));
#elif IP_ISA >= IP_ISA_SSE2
    __m128i acc = _mm_setzero_si128();
    // A sum of absolute differences against zero adds each group of eight bytes into one 64-bit
    // half.
    for (; i + 16 <= len; i += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                              _mm_setzero_si128()));
    sum = Ipp32u(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
#endif
    // Picks up whatever the vector loop left; with no vector path, it sums every byte.
    for (; i < len; ++i) sum += p[i];
    return sum;
}

} // namespace

extern "C" IP_HIDDEN IppStatus IP_VARIANT(ipTestProbe_8u)(const Ipp8u* pSrc, int len, int* pBuild, Ipp32u* pSum) {
    if (!pSrc || !pBuild || !pSum) return ippStsNullPtrErr;
    // The null check runs first, so null data with length 0 reports ippStsNullPtrErr, as the
    // dispatch test expects.
    if (len < 1) return ippStsSizeErr;
    *pBuild = IP_BUILD;
    *pSum = sum_bytes(pSrc, len);
    return ippStsNoErr;
}

} // namespace IP_NS
