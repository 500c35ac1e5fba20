// Colour twist: a 3 x 4 single-precision matrix applied to each pixel, rounded to nearest even.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

// 255 from 255 up, 0 from 0 down (and for NaN), otherwise nearest with ties to even. x + 0.5
// is formed in double, where it is exact: in single precision 0.5 + 2^-24 would sum to 1.0, a
// false tie that would round it down to 0.
IP_INLINE Ipp8u twist_round(float x) {
    if (x >= 255.0f) return 255;
    if (!(x > 0.0f)) return 0;
    double up = double(x) + 0.5;
    int n = int(up);
    if (double(n) == up && (n & 1)) --n;
    return Ipp8u(n);
}

struct Twist {
    float t[12];

    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        float c0 = s[0], c1 = s[1], c2 = s[2];
        Ipp8u out[3];
        for (int k = 0; k < 3; ++k) {
            const float* row = t + 4 * k;
            out[k] = twist_round(row[0] * c0 + row[3] + row[1] * c1 + row[2] * c2);
        }
        // The whole pixel is read before any byte of it is written (in place).
        d[0] = out[0];
        d[1] = out[1];
        d[2] = out[2];
    }
#if IP_ISA >= IP_ISA_SSE2
    // Rounds under the round-to-nearest mode that the SIMD entry points establish.
    IP_INLINE Planes block(const Planes& p) const {
        __m128 c[3][4];
        to_float(p.c0, c[0]);
        to_float(p.c1, c[1]);
        to_float(p.c2, c[2]);
        __m128i out[3][4];
        for (int k = 0; k < 3; ++k) {
            const float* row = t + 4 * k;
            __m128 t0 = _mm_set1_ps(row[0]), t1 = _mm_set1_ps(row[1]), t2 = _mm_set1_ps(row[2]);
            __m128 t3 = _mm_set1_ps(row[3]);
            for (int q = 0; q < 4; ++q) {
                __m128 x = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(t0, c[0][q]), t3), _mm_mul_ps(t1, c[1][q])),
                                      _mm_mul_ps(t2, c[2][q]));
                // max(x, 0) takes 0 for NaN.
                x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(255.0f));
                out[k][q] = _mm_cvtps_epi32(x);
            }
        }
        return Planes{pack_bytes(out[0]), pack_bytes(out[1]), pack_bytes(out[2])};
    }
#endif
};

template <int Ch>
IP_INLINE IppStatus twist(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                          const Ipp32f tw[3][4]) {
    if (!pSrc || !pDst || !tw) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    Twist op;
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 4; ++m) op.t[4 * k + m] = tw[k][m];
#if IP_ISA >= IP_ISA_SSE2
    const Ipp32u saved = ip_mxcsr_round_nearest();
    convert_image<Ch, Ch>(pSrc, srcStep, pDst, dstStep, roi, op);
    ip_mxcsr_write(saved);
#else
    convert_image<Ch, Ch>(pSrc, srcStep, pDst, dstStep, roi, op);
#endif
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiColorTwist32f_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                    const Ipp32f twist[3][4]) {
    return IP_NS::twist<3>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}
IP_DEFINE(ippiColorTwist32f_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                     const Ipp32f twist[3][4]) {
    return IP_NS::twist<4>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}
IP_DEFINE(ippiColorTwist32f_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp32f twist[3][4]) {
    return IP_NS::twist<3>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, twist);
}
IP_DEFINE(ippiColorTwist32f_8u_AC4IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp32f twist[3][4]) {
    return IP_NS::twist<4>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, twist);
}

} // namespace IP_NS
