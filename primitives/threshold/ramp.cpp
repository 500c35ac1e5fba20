// Synthetic ramps: f = u * slope + offset in single precision, rounded and saturated to 8 bits.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// A NaN ramp value (NaN slope or offset) fails both comparisons and stores 0.
IP_INLINE Ipp8u ramp_byte(float f) {
    if (f >= 254.5f) return 255;
    if (f >= 0.0f) return Ipp8u(int(f + 0.5f));
    return 0;
}

IP_INLINE Ipp8u ramp_at(Ipp64s u, float offset, float slope) { return ramp_byte(float(u) * slope + offset); }

#if IP_ISA >= IP_ISA_SSE2
// Clamping f to [0, 254.5] before rounding gives the same bytes as the comparisons above:
// 254.5 + 0.5 truncates to 255, 0 + 0.5 to 0, and maxps turns NaN into its second operand, 0.
IP_INLINE __m128i ramp_lanes(__m128i u, __m128 offset, __m128 slope) {
    const __m128 f = mul_add(_mm_cvtepi32_ps(u), slope, offset);
    const __m128 clamped = _mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(254.5f));
    return trunc_to_i32(_mm_add_ps(clamped, _mm_set1_ps(0.5f)));
}

// Sixteen pixel values into kCh-byte pixels: channels 0-2 take the value, AC4's fourth byte
// is written back as it was.
template <int kCh>
IP_INLINE void store_block(Ipp8u* d, __m128i v) {
    if (kCh == 1) {
        store16(d, v);
    } else if (kCh == 3) {
#if IP_ISA >= IP_ISA_SSSE3
        store16(d, shuffle_bytes(v, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5)));
        store16(d + 16, shuffle_bytes(v, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10)));
        store16(d + 32, shuffle_bytes(v, _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)));
#else
        alignas(16) Ipp8u vals[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(vals), v);
        for (int i = 0; i < 16; ++i) d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = vals[i];
#endif
    } else {
        const __m128i alpha = alpha_mask();
        const __m128i lo = _mm_unpacklo_epi8(v, v), hi = _mm_unpackhi_epi8(v, v);
        const __m128i quads[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                                  _mm_unpackhi_epi16(hi, hi)};
        for (int k = 0; k < 4; ++k) store16(d + 16 * k, select(alpha, load16(d + 16 * k), quads[k]));
    }
}
#endif

IP_INLINE void store_pixel(Ipp8u* d, int kCh, Ipp8u v) {
    d[0] = v;
    if (kCh != 1) d[1] = d[2] = v;
}

// n pixel values from `vals` into a row of kCh-byte pixels.
template <int kCh>
IP_INLINE void store_pixels(Ipp8u* d, const Ipp8u* vals, int n) {
    if (kCh == 1) {
        __builtin_memcpy(d, vals, size_t(n));
        return;
    }
    int i = 0;
#if IP_ISA >= IP_ISA_SSE2
    for (; i + 16 <= n; i += 16)
        store_block<kCh>(d + intptr_t(i) * kCh, load16(vals + i));
#endif
    for (; i < n; ++i) store_pixel(d + intptr_t(i) * kCh, kCh, vals[i]);
}

// n pixels of one value.
template <int kCh>
IP_INLINE void fill_pixels(Ipp8u* d, Ipp8u value, int n) {
    if (kCh != 4) {
        __builtin_memset(d, value, size_t(n) * kCh);
        return;
    }
    int i = 0;
#if IP_ISA >= IP_ISA_SSE2
    const __m128i alpha = alpha_mask(), v = _mm_set1_epi8(char(value));
    for (; i + 4 <= n; i += 4) store16(d + 4 * i, select(alpha, load16(d + 4 * i), v));
#endif
    for (; i < n; ++i) store_pixel(d + 4 * i, 4, value);
}

// With a finite offset and slope the ramp value is monotone in u: the conversion, the product,
// the sum and the rounding all keep order. Two equal values therefore enclose a run of that
// value, and a run can be filled without computing it.
struct Runs {
    bool monotone;  // runs may be filled
    bool longRuns;  // one step of u moves f by less than 1/256
    int noProbeBefore;
};

IP_INLINE Runs plan_runs(float offset, float slope, int mul) {
    Runs r;
    r.monotone = __builtin_isfinite(offset) && __builtin_isfinite(slope);
    const double step = double(slope < 0 ? -slope : slope) * mul;
    r.longRuns = step * 256.0 < 1.0;
    r.noProbeBefore = 0;
    return r;
}

// Whether a block whose end values are `first` and `last` may open a long run. The test is
// folded into one key so that it stays a predictable branch while a ramp climbs through
// short runs: for a fast ramp only two saturated ends (0x0000 or 0xFFFF) give key 0.
IP_INLINE bool worth_probing(const Runs& runs, int x, int first, int last) {
    const unsigned ends = unsigned(first) | (unsigned(last) << 8);
    const unsigned key = runs.longRuns ? unsigned(first ^ last) : (ends + 1) & 0xFFFEu;
    return key == 0 && x >= runs.noProbeBefore && runs.monotone;
}

// Pixel x - 1 holds v, as does the block before it. Probes the scalar rule further and
// further ahead and fills every confirmed stretch; returns the first pixel left to compute.
// Saturated values (0, 255) may last to the row's end whatever the slope; other values only
// when the ramp is slow. A failed probe is not retried before the row passes it, which bounds
// the cost of probing to one scalar value per kProbe pixels.
template <int kCh>
IP_INLINE int fill_run(Ipp8u* d, int x, int width, int mul, float offset, float slope, Ipp8u v, Runs& runs) {
    constexpr int kProbe = 128;
    int same = x - 1, differs = width; // ramp(same) == v; differs is past the run or the row
    // 64-bit stride: doubling past 2^30 in a row of over 2^30 pixels must not wrap.
    for (Ipp64s stride = kProbe; stride <= width - 1 - same; stride *= 2) {
        const int probe = int(same + stride);
        if (ramp_at(Ipp64s(probe) * mul, offset, slope) != v) {
            differs = probe;
            break;
        }
        same = probe;
    }
    // Narrow a wide gap; the last stretch is left to the blocks.
    while (differs - same > kProbe) {
        const int mid = same + (differs - same) / 2;
        if (ramp_at(Ipp64s(mid) * mul, offset, slope) == v) same = mid;
        else differs = mid;
    }
    fill_pixels<kCh>(d + intptr_t(x) * kCh, v, same + 1 - x);
    runs.noProbeBefore = differs;
    return same + 1;
}

// Pixels [0, width) of a row with u = x * mul, in blocks of 16.
template <int kCh>
IP_INLINE void ramp_row(Ipp8u* d, int width, int mul, float offset, float slope) {
    Runs runs = plan_runs(offset, slope, mul);
    int x = 0;
#if IP_ISA >= IP_ISA_SSE2
    // The vector lanes count u in 32 bits; wider products take the scalar blocks.
    if (Ipp64s(width) * mul <= 0x7FFFFFFF) {
        const __m128 vo = _mm_set1_ps(offset), vs = _mm_set1_ps(slope);
        const __m128i lane = _mm_setr_epi32(0, mul, 2 * mul, 3 * mul), step4 = _mm_set1_epi32(4 * mul);
        while (x + 16 <= width) {
            __m128i u = _mm_add_epi32(_mm_set1_epi32(x * mul), lane);
            const __m128i r0 = ramp_lanes(u, vo, vs);
            u = _mm_add_epi32(u, step4);
            const __m128i r1 = ramp_lanes(u, vo, vs);
            u = _mm_add_epi32(u, step4);
            const __m128i r2 = ramp_lanes(u, vo, vs);
            u = _mm_add_epi32(u, step4);
            const __m128i r3 = ramp_lanes(u, vo, vs);
            const __m128i packed = pack_i32_to_u8(r0, r1, r2, r3);
            store_block<kCh>(d + intptr_t(x) * kCh, packed);
            x += 16;
            const int first = _mm_cvtsi128_si32(packed) & 0xFF, last = _mm_extract_epi16(packed, 7) >> 8;
            if (worth_probing(runs, x, first, last)) x = fill_run<kCh>(d, x, width, mul, offset, slope, Ipp8u(first), runs);
        }
    }
#endif
    while (x + 16 <= width) {
        Ipp8u vals[16];
        for (int k = 0; k < 16; ++k) vals[k] = ramp_at(Ipp64s(x + k) * mul, offset, slope);
        for (int k = 0; k < 16; ++k) store_pixel(d + intptr_t(x + k) * kCh, kCh, vals[k]);
        x += 16;
        if (worth_probing(runs, x, vals[0], vals[15])) x = fill_run<kCh>(d, x, width, mul, offset, slope, vals[0], runs);
    }
    for (; x < width; ++x) store_pixel(d + intptr_t(x) * kCh, kCh, ramp_at(Ipp64s(x) * mul, offset, slope));
}

template <int kCh>
IP_INLINE IppStatus ramp(Ipp8u* pDst, int dstStep, IppiSize roi, float offset, float slope, const IppiAxis& axis) {
    if (!pDst) return ippStsNullPtrErr;
    if (dstStep < 1) return ippStsStepErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    // Read as a plain int: a caller may pass any code, and unknown ones do nothing.
    int code;
    __builtin_memcpy(&code, &axis, sizeof code);
    if (code == ippAxsHorizontal) {
        Ipp8u* row = static_cast<Ipp8u*>(ippMalloc(roi.width));
        if (!row) return ippStsMemAllocErr;
        ramp_row<1>(row, roi.width, 1, offset, slope);
        for (int y = 0; y < roi.height; ++y) store_pixels<kCh>(row_at(pDst, dstStep, y), row, roi.width);
        ippFree(row);
    } else if (code == ippAxsVertical) {
        for (int y = 0; y < roi.height; ++y)
            fill_pixels<kCh>(row_at(pDst, dstStep, y), ramp_at(y, offset, slope), roi.width);
    } else if (code == ippAxsBoth) {
        // A zero slope makes u * slope a zero for every finite u: one value everywhere.
        const bool flat = slope == 0.0f;
        for (int y = 0; y < roi.height; ++y) {
            Ipp8u* d = row_at(pDst, dstStep, y);
            if (flat) fill_pixels<kCh>(d, ramp_at(0, offset, slope), roi.width);
            else ramp_row<kCh>(d, roi.width, y, offset, slope);
        }
    }
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiImageRamp_8u_C1R)(Ipp8u* pDst, int dstStep, IppiSize roiSize, float offset, float slope,
                                IppiAxis axis) {
    return ramp<1>(pDst, dstStep, roiSize, offset, slope, axis);
}
IP_DEFINE(ippiImageRamp_8u_C3R)(Ipp8u* pDst, int dstStep, IppiSize roiSize, float offset, float slope,
                                IppiAxis axis) {
    return ramp<3>(pDst, dstStep, roiSize, offset, slope, axis);
}
IP_DEFINE(ippiImageRamp_8u_AC4R)(Ipp8u* pDst, int dstStep, IppiSize roiSize, float offset, float slope,
                                 IppiAxis axis) {
    return ramp<4>(pDst, dstStep, roiSize, offset, slope, axis);
}

} // namespace IP_NS
