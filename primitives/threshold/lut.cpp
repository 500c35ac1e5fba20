// Piecewise-linear look-up tables: build a 256-entry table per channel, then dst = T[src].
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

IP_INLINE int clamp_int(Ipp32s v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : int(v)); }

// trunc() then limited to 0..255; a value in (-1, 0) truncates to 0 as well.
IP_INLINE Ipp8u truncated_byte(double v) {
    if (v < 0.0) return 0;
    if (v >= 255.0) return 255;
    return Ipp8u(int(v));
}

// Identity below the first level and from the last level on; every rising interval in
// between is linear, and a later interval overwrites an earlier one where they overlap.
IP_INLINE void build_table(const Ipp32s* values, const Ipp32s* levels, int n, Ipp8u table[256]) {
    for (int i = 0; i < 256 && i < levels[0]; ++i) table[i] = Ipp8u(i);
    for (int k = 0; k + 1 < n; ++k) {
        if (!(levels[k + 1] > levels[k])) continue;
        const int a = clamp_int(levels[k], 0, 255);
        const int b = clamp_int(levels[k + 1], 0, 256);
        if (b - a == 1) {
            table[a] = Ipp8u(clamp_int(values[k], 0, 255));
            continue;
        }
        // Differences in double precision: exact for any pair of 32-bit integers.
        const double slope =
            (double(values[k + 1]) - double(values[k])) / (double(levels[k + 1]) - double(levels[k]));
        const double intercept = double(values[k]) + 0.5 - double(levels[k]) * slope;
        for (int i = a; i < b; ++i) table[i] = truncated_byte(double(i) * slope + intercept);
    }
    for (int i = clamp_int(levels[n - 1], 0, 256); i < 256; ++i) table[i] = Ipp8u(i);
}

IP_INLINE Ipp64u load64(const Ipp8u* p) {
    Ipp64u v;
    __builtin_memcpy(&v, p, 8);
    return v;
}

#if IP_ISA >= IP_ISA_SSE41
// Sixteen looked-up bytes gathered into one register: one store per 16 samples. `into`
// supplies the bytes that are not looked up (AC4's alpha). kPhase is the channel of the
// first byte; in AC4 every fourth byte is alpha.
template <int kCh, int kPhase>
IP_INLINE __m128i lookup16(const Ipp8u* s, const Ipp8u* tables, __m128i into) {
    const Ipp64u lo = load64(s), hi = load64(s + 8);
    __m128i r = into;
#define IP_LOOKUP(k, word, shift)                                                                          \
    if (kCh != 4 || (kPhase + k) % 4 != 3)                                                                \
        r = _mm_insert_epi8(r, tables[((kPhase + k) % kCh) * 256 + int((word >> (shift)) & 0xFF)], k);
    IP_LOOKUP(0, lo, 0) IP_LOOKUP(1, lo, 8) IP_LOOKUP(2, lo, 16) IP_LOOKUP(3, lo, 24)
    IP_LOOKUP(4, lo, 32) IP_LOOKUP(5, lo, 40) IP_LOOKUP(6, lo, 48) IP_LOOKUP(7, lo, 56)
    IP_LOOKUP(8, hi, 0) IP_LOOKUP(9, hi, 8) IP_LOOKUP(10, hi, 16) IP_LOOKUP(11, hi, 24)
    IP_LOOKUP(12, hi, 32) IP_LOOKUP(13, hi, 40) IP_LOOKUP(14, hi, 48) IP_LOOKUP(15, hi, 56)
#undef IP_LOOKUP
    return r;
}
#endif

// Rows of kCh-byte pixels; `tables` holds one 256-entry table per processed channel.
// AC4 leaves the destination's fourth byte as it was.
template <int kCh>
IP_INLINE void apply_rows(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi,
                          const Ipp8u* tables) {
    const size_t n = size_t(roi.width) * kCh;
    constexpr int kProcessed = kCh == 1 ? 1 : 3;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = row_at(src, srcStep, y);
        Ipp8u* d = row_at(dst, dstStep, y);
        size_t j = 0;
#if IP_ISA >= IP_ISA_SSE41
        if (n >= 16) {
            const __m128i z = _mm_setzero_si128();
            if constexpr (kCh == 3) {
                for_each_vector<3>(d, n, [&](size_t i, int phase) IP_LAMBDA_INLINE {
                    return phase == 0   ? lookup16<3, 0>(s + i, tables, z)
                           : phase == 1 ? lookup16<3, 1>(s + i, tables, z)
                                        : lookup16<3, 2>(s + i, tables, z);
                });
            } else {
                for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE {
                    return lookup16<kCh, 0>(s + i, tables, kCh == 4 ? load16(d + i) : z);
                });
            }
            continue;
        }
#else
        // Eight pixels' lookups ahead of their stores keep the table reads independent.
        if (kCh == 1)
            for (; j + 8 <= n; j += 8) {
                Ipp8u r[8];
                for (int k = 0; k < 8; ++k) r[k] = tables[s[j + k]];
                for (int k = 0; k < 8; ++k) d[j + k] = r[k];
            }
#endif
        for (; j < n; j += kCh) {
            Ipp8u r[3];
            for (int c = 0; c < kProcessed; ++c) r[c] = tables[c * 256 + s[j + c]];
            for (int c = 0; c < kProcessed; ++c) d[j + c] = r[c];
        }
    }
}

IP_INLINE IppStatus lut_three(int channels, const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                              IppiSize roiSize, const Ipp32s* pValues[3], const Ipp32s* pLevels[3],
                              int nLevels[3]) {
    if (!pSrc || !pDst || !pValues || !pLevels || !nLevels) return ippStsNullPtrErr;
    for (int c = 0; c < 3; ++c) {
        if (!pValues[c] || !pLevels[c]) return ippStsNullPtrErr;
        if (nLevels[c] < 2) return ippStsLUTNofLevelsErr;
    }
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    Ipp8u tables[3 * 256];
    for (int c = 0; c < 3; ++c) build_table(pValues[c], pLevels[c], nLevels[c], tables + 256 * c);
    if (channels == 3) apply_rows<3>(pSrc, srcStep, pDst, dstStep, roiSize, tables);
    else apply_rows<4>(pSrc, srcStep, pDst, dstStep, roiSize, tables);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiLUT_Linear_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                 const Ipp32s* pValues, const Ipp32s* pLevels, int nLevels) {
    if (!pSrc || !pDst || !pValues || !pLevels) return ippStsNullPtrErr;
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (nLevels < 2) return ippStsLUTNofLevelsErr;
    Ipp8u table[256];
    build_table(pValues, pLevels, nLevels, table);
    apply_rows<1>(pSrc, srcStep, pDst, dstStep, roiSize, table);
    return ippStsNoErr;
}

IP_DEFINE(ippiLUT_Linear_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                 const Ipp32s* pValues[3], const Ipp32s* pLevels[3], int nLevels[3]) {
    return lut_three(3, pSrc, srcStep, pDst, dstStep, roiSize, pValues, pLevels, nLevels);
}

IP_DEFINE(ippiLUT_Linear_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                  const Ipp32s* pValues[3], const Ipp32s* pLevels[3], int nLevels[3]) {
    return lut_three(4, pSrc, srcStep, pDst, dstStep, roiSize, pValues, pLevels, nLevels);
}

} // namespace IP_NS
