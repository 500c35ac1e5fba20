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
    // Rounds under the round-to-nearest mode that twist() holds. When every result is known to
    // fit an int (Bounded), the conversion saturates through the packs; otherwise the values are
    // first limited to 0 .. 255 (max(x, 0) takes 0 for NaN).
    __m128 tv[12]; // the coefficients broadcast, set by broadcast()

    IP_INLINE void broadcast() {
        for (int m = 0; m < 12; ++m) tv[m] = _mm_set1_ps(t[m]);
    }
    template <bool Bounded, int K>
    IP_INLINE __m128i output(__m128 c0, __m128 c1, __m128 c2) const {
        const __m128* row = tv + 4 * K;
        __m128 x = _mm_add_ps(_mm_add_ps(mul_add(row[0], c0, row[3]), _mm_mul_ps(row[1], c1)), _mm_mul_ps(row[2], c2));
        if (!Bounded) x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        return round_to_i32(x);
    }
    template <bool Bounded, int Q>
    IP_INLINE void group(const Planes& p, __m128i& o0, __m128i& o1, __m128i& o2) const {
        __m128 c0 = widen_u8_to_f32<Q>(p.c0), c1 = widen_u8_to_f32<Q>(p.c1), c2 = widen_u8_to_f32<Q>(p.c2);
        o0 = output<Bounded, 0>(c0, c1, c2);
        o1 = output<Bounded, 1>(c0, c1, c2);
        o2 = output<Bounded, 2>(c0, c1, c2);
    }
    template <bool Bounded>
    IP_INLINE Planes block_as(const Planes& p) const {
        __m128i o[3][4];
        group<Bounded, 0>(p, o[0][0], o[1][0], o[2][0]);
        group<Bounded, 1>(p, o[0][1], o[1][1], o[2][1]);
        group<Bounded, 2>(p, o[0][2], o[1][2], o[2][2]);
        group<Bounded, 3>(p, o[0][3], o[1][3], o[2][3]);
        return Planes{pack_i32_to_u8(o[0]), pack_i32_to_u8(o[1]), pack_i32_to_u8(o[2])};
    }
#endif
};

template <bool Bounded>
struct TwistAs : Twist {
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE Planes block(const Planes& p) const { return this->template block_as<Bounded>(p); }
#endif
};

// True when every |out_k| stays far below 2^31 for samples 0 .. 255 (finite coefficients; the
// bound leaves room for the rounding of the single-precision sums).
IP_INLINE bool results_fit_int(const float* t) {
    for (int k = 0; k < 3; ++k) {
        double bound = 0.0;
        for (int m = 0; m < 4; ++m) {
            double a = t[4 * k + m] < 0.0f ? -double(t[4 * k + m]) : double(t[4 * k + m]);
            if (!(a < 1e6)) return false; // also NaN
            bound += m == 3 ? a : 255.0 * a;
        }
        if (!(bound < 1e9)) return false;
    }
    return true;
}

template <int Ch>
IP_INLINE IppStatus twist(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                          const Ipp32f tw[3][4]) {
    if (!pSrc || !pDst || !tw) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    TwistAs<false> op;
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 4; ++m) op.t[4 * k + m] = tw[k][m];
    // The sums too run under round-to-nearest in every build, so a caller's directed mode
    // cannot make the generic build differ from the SIMD ones.
    round_to_nearest([&]() IP_LAMBDA_INLINE {
#if IP_ISA >= IP_ISA_SSE2
        op.broadcast();
        if (results_fit_int(op.t)) convert_image<Ch, Ch>(pSrc, srcStep, pDst, dstStep, roi, TwistAs<true>{op});
        else convert_image<Ch, Ch>(pSrc, srcStep, pDst, dstStep, roi, op);
#else
        convert_image<Ch, Ch>(pSrc, srcStep, pDst, dstStep, roi, op);
#endif
    });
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
