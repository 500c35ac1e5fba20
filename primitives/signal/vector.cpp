// Goertzel term, magnitudes and the string hash. The SSE2 builds carry (re, im) or two
// magnitudes in one register and do per lane what the generic build does per value.
#include <cmath>

#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/signal/signal_kernel.h"

namespace IP_NS {

IP_DEFINE(ippsHashSJ2_8u32u)(const Ipp8u* pSrc, int len, Ipp32u* pHashVal) {
    if (!pSrc || !pHashVal) return ippStsNullPtrErr;
    if (len < 0) return ippStsLengthErr;
    Ipp32u h = 0; // wraps modulo 2^32 by definition
    for (int i = 0; i < len; ++i) h = h * 31u + pSrc[i];
    *pHashVal = h;
    return ippStsNoErr;
}

IP_DEFINE(ippsMagnitude_64fc)(const Ipp64fc* pSrc, Ipp64f* pDst, int len) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (len < 1) return ippStsSizeErr;
    in_double_precision([&]() IP_LAMBDA_INLINE {
        int i = 0;
#if IP_ISA >= IP_ISA_SSE2
        for (; i + 2 <= len; i += 2) {
            const __m128d a = _mm_loadu_pd(&pSrc[i].re), b = _mm_loadu_pd(&pSrc[i + 1].re);
            const __m128d sa = _mm_mul_pd(a, a), sb = _mm_mul_pd(b, b);
            _mm_storeu_pd(pDst + i, _mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(sa, sb), _mm_unpackhi_pd(sa, sb))));
        }
#endif
        for (; i < len; ++i) pDst[i] = std::sqrt(pSrc[i].re * pSrc[i].re + pSrc[i].im * pSrc[i].im);
        for (i = 0; i < len; ++i) pDst[i] = canonical(pDst[i]);
    });
    return ippStsNoErr;
}

IP_DEFINE(ippsGoertz_64fc)(const Ipp64fc* pSrc, int len, Ipp64fc* pVal, Ipp64f rFreq) {
    if (!pSrc || !pVal) return ippStsNullPtrErr;
    if (len < 1) return ippStsSizeErr;
    // Written so that a NaN frequency is refused too.
    if (!(rFreq >= 0.0 && rFreq < 1.0)) return ippStsRelFreqErr;
    double w = 0.0;
    in_double_precision([&]() IP_LAMBDA_INLINE { w = 6.283185307179586 * rFreq; });
    // The library functions run under the caller's control word in every build.
    const double c = std::cos(w), s = std::sin(w);
    in_double_precision([&]() IP_LAMBDA_INLINE {
        const double c2 = 2.0 * c;
        double p, q, p1, q1; // last and previous values of the two recurrences
#if IP_ISA >= IP_ISA_SSE2
        const __m128d vc2 = _mm_set1_pd(c2);
        __m128d cur = _mm_setzero_pd(), prev = _mm_setzero_pd();
        for (int j = 0; j < len; ++j) {
            const __m128d next = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(vc2, cur), prev), _mm_loadu_pd(&pSrc[j].re));
            prev = cur;
            cur = next;
        }
        double lastv[2], prevv[2];
        _mm_storeu_pd(lastv, cur);
        _mm_storeu_pd(prevv, prev);
        p = lastv[0], q = lastv[1], p1 = prevv[0], q1 = prevv[1];
#else
        p = q = p1 = q1 = 0.0;
        for (int j = 0; j < len; ++j) {
            const double np = c2 * p - p1 + pSrc[j].re;
            const double nq = c2 * q - q1 + pSrc[j].im;
            p1 = p, q1 = q;
            p = np, q = nq;
        }
#endif
        pVal->re = canonical(c * p - s * q - p1);
        pVal->im = canonical(s * p + c * q - q1);
    });
    return ippStsNoErr;
}

} // namespace IP_NS
