// Sobel derivatives, 3 x 3 and 5 x 5: each output row combines its source rows into one row of
// 16-bit values (a difference or a smoothing down the columns), then combines that row across.
// Every sum is exact and below 2^15 in magnitude, so 16-bit lanes give the same values.
#include "primitives/filter/filter_kernel.h"

namespace IP_NS {
namespace {

constexpr int kMask3 = 33;
constexpr int kMask5 = 55;

// Weights down the columns (rows y - r ... y + r) and across (columns x - r ... x + r).
struct Taps {
    int r;
    int down[5];
    int across[5];
};

// Horizontal: differences down, smoothing across; vertical: smoothing down, left minus right across.
constexpr Taps kHoriz3{1, {-1, 0, 1}, {1, 2, 1}};
constexpr Taps kVert3{1, {1, 2, 1}, {1, 0, -1}};
constexpr Taps kHoriz5{2, {-1, -2, 0, 2, 1}, {1, 4, 6, 4, 1}};
constexpr Taps kVert5{2, {1, 4, 6, 4, 1}, {1, 2, 0, -2, -1}};

#if IP_ISA >= IP_ISA_SSE2
template <int kW>
IP_INLINE __m128i times(__m128i v) {
    if constexpr (kW == 1) return v;
    else if constexpr (kW == 2) return _mm_slli_epi16(v, 1);
    else if constexpr (kW == 4) return _mm_slli_epi16(v, 2);
    else return _mm_mullo_epi16(v, _mm_set1_epi16(short(kW)));
}

// acc += w x v for weight k down (or across) of kT; nothing for a zero weight or k past the taps.
template <const Taps& kT, bool kDown, int k>
IP_INLINE void accumulate(__m128i& acc, const __m128i& v) {
    if constexpr (k < 2 * kT.r + 1) {
        constexpr int w = kDown ? kT.down[k] : kT.across[k];
        if constexpr (w > 0) acc = _mm_add_epi16(acc, times<w>(v));
        else if constexpr (w < 0) acc = _mm_sub_epi16(acc, times<-w>(v));
    }
}
#endif

// t[j] = sum of down[k] x rows[k][j] over n bytes.
template <const Taps& kT>
IP_INLINE void combine_down(Ipp16s* t, const Ipp8u* const* rows, size_t n) {
    constexpr int kTaps = 2 * kT.r + 1;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        struct Halves {
            i16x8 lo, hi;
        };
        auto compute = [&](size_t j) IP_LAMBDA_INLINE {
            Halves h{_mm_setzero_si128(), _mm_setzero_si128()};
            __m128i v[5];
#pragma GCC unroll 5
            for (int k = 0; k < kTaps; ++k) v[k] = load16(rows[k] + j);
#define IP_DOWN(k)                                                          \
    accumulate<kT, true, k>(h.lo, widen_lo_u8(v[k < kTaps ? k : 0])); \
    accumulate<kT, true, k>(h.hi, widen_hi_u8(v[k < kTaps ? k : 0]));
            IP_DOWN(0) IP_DOWN(1) IP_DOWN(2) IP_DOWN(3) IP_DOWN(4)
#undef IP_DOWN
            return h;
        };
        for_each_block<16>(n, compute, [&](size_t j, const Halves& h) IP_LAMBDA_INLINE {
            store16(t + j, h.lo);
            store16(t + j + 8, h.hi);
        });
        return;
    }
#endif
    for (size_t j = 0; j < n; ++j) {
        int s = 0;
        for (int k = 0; k < kTaps; ++k) s += kT.down[k] * rows[k][j];
        t[j] = Ipp16s(s);
    }
}

// d[x] = sum of across[k] x t[x + k] for x < w; d's rows may be misaligned for 16-bit samples.
template <const Taps& kT>
IP_INLINE void combine_across(Ipp16s* d, const Ipp16s* t, size_t w) {
    constexpr int kTaps = 2 * kT.r + 1;
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 8) {
        auto compute = [&](size_t x) IP_LAMBDA_INLINE {
            __m128i s = _mm_setzero_si128();
#define IP_ACROSS(k) accumulate<kT, false, k>(s, load16(t + x + (k < kTaps ? k : 0)));
            IP_ACROSS(0) IP_ACROSS(1) IP_ACROSS(2) IP_ACROSS(3) IP_ACROSS(4)
#undef IP_ACROSS
            return s;
        };
        for_each_block<8>(w, compute, [&](size_t x, __m128i v) IP_LAMBDA_INLINE { store16(d + x, v); });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) {
        int s = 0;
        for (int k = 0; k < kTaps; ++k) s += kT.across[k] * t[x + k];
        store_sample(d + x, Ipp16s(s));
    }
}

// The weights are template arguments so that every multiply folds into shifts or vanishes.
template <const Taps& kT>
IP_INLINE void sobel_rows(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roi, Ipp16s* t) {
    constexpr int kR = kT.r, kTaps = 2 * kR + 1;
    const size_t w = size_t(roi.width), n = w + 2 * kR;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* rows[kTaps];
        for (int k = 0; k < kTaps; ++k) rows[k] = row_at(pSrc, srcStep, y + k - kR) - kR;
        combine_down<kT>(t, rows, n);
        combine_across<kT>(row_at(pDst, dstStep, y), t, w);
    }
}

template <const Taps& kT3, const Taps& kT5>
IP_INLINE IppStatus sobel(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roi, int mask) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (mask != kMask3 && mask != kMask5) return ippStsMaskSizeErr;
    ScopedBlock work(work_bytes(Ipp64s(roi.width) + 4, 2));
    if (!work) return ippStsMemAllocErr;
    Ipp16s* t = work.get<Ipp16s>();
    if (mask == kMask3) sobel_rows<kT3>(pSrc, srcStep, pDst, dstStep, roi, t);
    else sobel_rows<kT5>(pSrc, srcStep, pDst, dstStep, roi, t);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiFilterSobelHoriz_8u16s_C1R)(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                                          IppiSize roiSize, int mask) {
    return sobel<kHoriz3, kHoriz5>(pSrc, srcStep, pDst, dstStep, roiSize, mask);
}
IP_DEFINE(ippiFilterSobelVert_8u16s_C1R)(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                                         IppiSize roiSize, int mask) {
    return sobel<kVert3, kVert5>(pSrc, srcStep, pDst, dstStep, roiSize, mask);
}

} // namespace IP_NS
