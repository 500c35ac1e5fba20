// Statistics of a region: minimum and maximum per channel, the positions of the extremes and the
// mean. Every result is exact (integers, or a comparison of floats), so the vector bodies only
// have to visit the same samples; rows re-run their last full block where a repeat is harmless.
#include "primitives/match/match_kernel.h"

namespace IP_NS {
namespace {

// ---- Minimum and maximum per channel.

// Channel c of kCh-byte pixels (kCh 4: the first three) of one row folded into lo[c], hi[c].
template <int kCh>
IP_INLINE void row_min_max(const Ipp8u* row, int width, Ipp8u* lo, Ipp8u* hi) {
    const size_t n = size_t(width) * kCh;
    size_t x = 0;
#if IP_ISA >= IP_ISA_SSE2
    // Three-byte pixels repeat every 48 bytes: three accumulators, each a fixed phase.
    constexpr size_t kBlock = kCh == 3 ? 48 : 16;
    if (n >= kBlock) {
        __m128i mn[3], mx[3];
        for (int k = 0; k < 3; ++k) mn[k] = _mm_set1_epi8(char(0xFF)), mx[k] = _mm_setzero_si128();
        auto fold = [&](size_t i) IP_LAMBDA_INLINE {
            for (size_t k = 0; k < kBlock / 16; ++k) {
                const __m128i v = load16(row + i + 16 * k);
                mn[k] = _mm_min_epu8(mn[k], v);
                mx[k] = _mm_max_epu8(mx[k], v);
            }
        };
        for (; x + kBlock <= n; x += kBlock) fold(x);
        if (x < n) fold(n - kBlock);
        if (kCh == 1) {
            lo[0] = hmin_u8(mn[0]) < lo[0] ? hmin_u8(mn[0]) : lo[0];
            hi[0] = hmax_u8(mx[0]) > hi[0] ? hmax_u8(mx[0]) : hi[0];
            return;
        }
        alignas(16) Ipp8u a[48], b[48];
        for (size_t k = 0; k < kBlock / 16; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(a + 16 * k), mn[k]);
            _mm_store_si128(reinterpret_cast<__m128i*>(b + 16 * k), mx[k]);
        }
        for (size_t i = 0; i < kBlock; ++i) {
            const size_t c = i % kCh;
            if (c == 3) continue;
            if (a[i] < lo[c]) lo[c] = a[i];
            if (b[i] > hi[c]) hi[c] = b[i];
        }
        return;
    }
#endif
    for (; x < n; x += kCh)
        for (int c = 0; c < (kCh == 4 ? 3 : kCh); ++c) {
            const Ipp8u v = row[x + size_t(c)];
            if (v < lo[c]) lo[c] = v;
            if (v > hi[c]) hi[c] = v;
        }
}

template <int kCh>
IP_INLINE IppStatus min_max(const Ipp8u* pSrc, int srcStep, IppiSize roi, Ipp8u* pMin, Ipp8u* pMax) {
    if (!pSrc || !pMin || !pMax) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    constexpr int kOut = kCh == 1 ? 1 : 3;
    Ipp8u lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int y = 0; y < roi.height; ++y) {
        row_min_max<kCh>(row_at(pSrc, srcStep, y), roi.width, lo, hi);
        bool full = true;
        for (int c = 0; c < kOut; ++c) full = full && lo[c] == 0 && hi[c] == 255;
        if (full) break;
    }
    for (int c = 0; c < kOut; ++c) pMin[c] = lo[c], pMax[c] = hi[c];
    return ippStsNoErr;
}

// ---- Positions of the 8-bit extremes: channel `off` of kCh-byte pixels.

template <int kCh>
IP_INLINE void row_extremes(const Ipp8u* row, int width, int off, Ipp8u& lo, Ipp8u& hi) {
    Ipp8u mn = 255, mx = 0;
#if IP_ISA >= IP_ISA_SSE2
    const size_t n = size_t(width) * kCh;
    constexpr size_t kBlock = kCh == 3 ? 48 : 16;
    if (n >= kBlock) {
        // Bytes of other channels are raised to 255 for the minimum and cleared for the maximum.
        __m128i keep[3];
        for (int k = 0; k < 3; ++k) {
            alignas(16) Ipp8u m[16];
            for (int i = 0; i < 16; ++i) m[i] = (16 * k + i) % kCh == off ? 0xFF : 0;
            keep[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
        }
        __m128i vmn = _mm_set1_epi8(char(0xFF)), vmx = _mm_setzero_si128();
        auto fold = [&](size_t i) IP_LAMBDA_INLINE {
            for (size_t k = 0; k < kBlock / 16; ++k) {
                const __m128i v = load16(row + i + 16 * k);
                if (kCh == 1) {
                    vmn = _mm_min_epu8(vmn, v);
                    vmx = _mm_max_epu8(vmx, v);
                } else {
                    vmn = _mm_min_epu8(vmn, _mm_or_si128(v, _mm_andnot_si128(keep[k], _mm_set1_epi8(char(0xFF)))));
                    vmx = _mm_max_epu8(vmx, _mm_and_si128(v, keep[k]));
                }
            }
        };
        size_t x = 0;
        for (; x + kBlock <= n; x += kBlock) fold(x);
        if (x < n) fold(n - kBlock);
        lo = hmin_u8(vmn);
        hi = hmax_u8(vmx);
        return;
    }
#endif
    for (int x = 0; x < width; ++x) {
        const Ipp8u v = row[size_t(x) * kCh + size_t(off)];
        if (v < mn) mn = v;
        if (v > mx) mx = v;
    }
    lo = mn;
    hi = mx;
}

IP_INLINE int first_column(const Ipp8u* row, int kCh, int off, Ipp8u value) {
    int x = 0;
    while (row[size_t(x) * size_t(kCh) + size_t(off)] != value) ++x;
    return x;
}

// Rows keep their extreme only when it beats the best so far strictly, so the first row holding
// the extreme wins, and the first column of that row holding it gives x.
template <int kCh>
IP_INLINE void min_max_indx(const Ipp8u* pSrc, int srcStep, IppiSize roi, int off, Ipp32f* pMinVal,
                            Ipp32f* pMaxVal, IppiPoint* pMinIndex, IppiPoint* pMaxIndex) {
    Ipp8u bestLo = 255, bestHi = 0;
    int rowLo = 0, rowHi = 0;
    bool seenLo = false, seenHi = false;
    for (int y = 0; y < roi.height; ++y) {
        Ipp8u lo, hi;
        row_extremes<kCh>(row_at(pSrc, srcStep, y), roi.width, off, lo, hi);
        if (lo < bestLo) bestLo = lo, rowLo = y, seenLo = true;
        if (hi > bestHi) bestHi = hi, rowHi = y, seenHi = true;
        // Nothing can beat 0 and 255 strictly.
        if (bestLo == 0 && bestHi == 255) break;
    }
    const IppiPoint lo{seenLo ? first_column(row_at(pSrc, srcStep, rowLo), kCh, off, bestLo) : 0, rowLo};
    const IppiPoint hi{seenHi ? first_column(row_at(pSrc, srcStep, rowHi), kCh, off, bestHi) : 0, rowHi};
    if (pMinVal) *pMinVal = Ipp32f(bestLo);
    if (pMaxVal) *pMaxVal = Ipp32f(bestHi);
    if (pMinIndex) *pMinIndex = lo;
    if (pMaxIndex) *pMaxIndex = hi;
}

// ---- Positions of the float extremes. kMax picks the comparison; `better(a, b)` is a < b (a > b).
// A NaN never compares better, so it is taken only as the starting pixel, and then nothing beats it.

template <bool kMax>
IP_INLINE bool better(Ipp32f a, Ipp32f b) {
    return kMax ? a > b : a < b;
}

// The best of the row and `best` by the scalar scan's rule (a value replaces only when strictly
// better), as a value; the vector lanes each keep that rule, and so does their merge.
template <bool kMax>
IP_INLINE Ipp32f row_best(const Ipp32f* row, int width, Ipp32f best) {
#if IP_ISA >= IP_ISA_SSE2
    if (width >= 4) {
        // minps(v, acc) is v < acc ? v : acc: a NaN in v is passed over, a NaN in acc stays.
        // Two accumulators hide the comparison's latency; each keeps the rule, and so does
        // folding one into the other.
        __m128 acc = _mm_set1_ps(best), acc2 = acc;
        const size_t n = size_t(width);
        auto pick = [](__m128 v, __m128 a) IP_LAMBDA_INLINE { return kMax ? _mm_max_ps(v, a) : _mm_min_ps(v, a); };
        auto fold = [&](size_t i) IP_LAMBDA_INLINE { acc = pick(_mm_loadu_ps(row + i), acc); };
        size_t x = 0;
        for (; x + 8 <= n; x += 8) {
            acc = pick(_mm_loadu_ps(row + x), acc);
            acc2 = pick(_mm_loadu_ps(row + x + 4), acc2);
        }
        acc = pick(acc2, acc);
        for (; x + 4 <= n; x += 4) fold(x);
        if (x < n) fold(n - 4);
        alignas(16) Ipp32f lanes[4];
        _mm_store_ps(lanes, acc);
        for (int k = 0; k < 4; ++k)
            if (better<kMax>(lanes[k], best)) best = lanes[k];
        return best;
    }
#endif
    for (int x = 0; x < width; ++x)
        if (better<kMax>(row[x], best)) best = row[x];
    return best;
}

template <bool kMax>
IP_INLINE IppStatus extreme_indx(const Ipp32f* pSrc, int srcStep, IppiSize roi, Ipp32f* pVal, int* pX, int* pY) {
    if (!pSrc || !pVal || !pX || !pY) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    Ipp32f best = load_sample(pSrc);
    int bx = 0, by = 0;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp32f* row = row_at(pSrc, srcStep, y);
        const Ipp32f r = row_best<kMax>(row, roi.width, best);
        if (!better<kMax>(r, best)) continue;
        // The first pixel equal to the row's best is where a left-to-right scan stops taking
        // values (-0 and +0 compare equal, and the pixel's own value is reported).
        int x = 0;
        while (!(load_sample(row + x) == r)) ++x;
        best = load_sample(row + x);
        bx = x;
        by = y;
    }
    *pVal = best;
    *pX = bx;
    *pY = by;
    return ippStsNoErr;
}

// ---- Mean.

// Exact sum of one row.
IP_INLINE Ipp64u row_sum(const Ipp8u* row, int width) {
    const size_t n = size_t(width);
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i z = _mm_setzero_si128();
        // Two chains of additions, so that each sum waits on the one before it only every other block.
        __m128i acc = z, acc2 = z;
        size_t x = 0;
        for (; x + 32 <= n; x += 32) {
            acc = _mm_add_epi64(acc, _mm_sad_epu8(load16(row + x), z));
            acc2 = _mm_add_epi64(acc2, _mm_sad_epu8(load16(row + x + 16), z));
        }
        acc = _mm_add_epi64(acc, acc2);
        for (; x + 16 <= n; x += 16) acc = _mm_add_epi64(acc, _mm_sad_epu8(load16(row + x), z));
        if (x < n) {
            // The last 16 bytes with the ones already summed masked out.
            alignas(16) static const Ipp8u kTail[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                        0,    0,    0,    0,    0,    0,    0,    0,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            const __m128i keep = load16(kTail + (n - x));
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(load16(row + n - 16), keep), z));
        }
        alignas(16) Ipp64u s[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), acc);
        return s[0] + s[1];
    }
#endif
    Ipp64u s = 0;
    for (size_t x = 0; x < n; ++x) s += row[x];
    return s;
}

} // namespace

IP_DEFINE(ippiMinMax_8u_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp8u* pMin, Ipp8u* pMax) {
    return min_max<1>(pSrc, srcStep, roiSize, pMin, pMax);
}
IP_DEFINE(ippiMinMax_8u_C3R)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp8u pMin[3], Ipp8u pMax[3]) {
    return min_max<3>(pSrc, srcStep, roiSize, pMin, pMax);
}
IP_DEFINE(ippiMinMax_8u_AC4R)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp8u pMin[3], Ipp8u pMax[3]) {
    return min_max<4>(pSrc, srcStep, roiSize, pMin, pMax);
}

IP_DEFINE(ippiMinMaxIndx_8u_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMinVal, Ipp32f* pMaxVal,
                                 IppiPoint* pMinIndex, IppiPoint* pMaxIndex) {
    if (!pSrc) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    if (srcStep < roiSize.width) return ippStsStepErr;
    min_max_indx<1>(pSrc, srcStep, roiSize, 0, pMinVal, pMaxVal, pMinIndex, pMaxIndex);
    return ippStsNoErr;
}
IP_DEFINE(ippiMinMaxIndx_8u_C3CR)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, int coi, Ipp32f* pMinVal,
                                  Ipp32f* pMaxVal, IppiPoint* pMinIndex, IppiPoint* pMaxIndex) {
    if (!pSrc) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    if (Ipp64s(srcStep) < 3 * Ipp64s(roiSize.width)) return ippStsStepErr;
    if (coi < 1 || coi > 3) return ippStsCOIErr;
    min_max_indx<3>(pSrc, srcStep, roiSize, coi - 1, pMinVal, pMaxVal, pMinIndex, pMaxIndex);
    return ippStsNoErr;
}

IP_DEFINE(ippiMinIndx_32f_C1R)(const Ipp32f* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMin, int* pIndexX,
                               int* pIndexY) {
    return extreme_indx<false>(pSrc, srcStep, roiSize, pMin, pIndexX, pIndexY);
}
IP_DEFINE(ippiMaxIndx_32f_C1R)(const Ipp32f* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMax, int* pIndexX,
                               int* pIndexY) {
    return extreme_indx<true>(pSrc, srcStep, roiSize, pMax, pIndexX, pIndexY);
}

IP_DEFINE(ippiMean_8u_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean) {
    if (!pMean || !pSrc) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    Ipp64f sum = 0.0;
    for (int y = 0; y < roiSize.height; ++y) sum += Ipp64f(row_sum(row_at(pSrc, srcStep, y), roiSize.width));
    *pMean = sum / (Ipp64f(roiSize.width) * Ipp64f(roiSize.height));
    return ippStsNoErr;
}

} // namespace IP_NS
