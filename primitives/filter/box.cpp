// Box mean filter: column sums kept running down the image, window sums along each row. Up to
// 8100 cells the mean is (sum x multiplier) >> shift in integers, above that in single precision.
#include "primitives/filter/filter_kernel.h"

namespace IP_NS {
namespace {

constexpr Ipp64s kMaxIntegerCells = 8100;

struct Scale {
    Ipp32u mul;
    int shift;
};

// The multiplier is rounded up, so exact multiples of the cell count give exact means.
IP_INLINE Scale box_scale(int cells) {
    const Ipp32f r = f32(1.0f / Ipp32f(cells));
    if (r == 1.0f) return {256, 8};
    Ipp32u t = Ipp32u(f64(Ipp64f(r) * 4294967295.0));
    int k = 0;
    for (; k < 24 && !(t & 0x80000000u); ++k) t <<= 1;
    return {(t >> 20) + 1, k + 12};
}

// What one call reads: `src` is the top-left of the source area (the region's first pixel moved
// up and left by the anchor); output row y reads area rows y ... y + mh - 1.
struct Area {
    const Ipp8u* src;
    int step;
    int width, height, mw, mh;
    const Ipp8u* row(int y) const { return row_at(src, step, y); }
};

template <int kCh>
IP_INLINE size_t area_bytes(const Area& a) { return (size_t(a.width) + size_t(a.mw) - 1) * kCh; }

// Result rows straight into the destination.
struct DirectRows {
    Ipp8u* dst;
    int step;
    IP_INLINE Ipp8u* row(int y) const { return row_at(dst, step, y); }
    IP_INLINE void done(int) const {}
    IP_INLINE void finish(int) const {}
};

// In place: result row y replaces a source row that row y + anchor.y + 1 still reads as the row
// leaving its column sums, so it waits in a ring of anchor.y + 2 rows until that row is done.
template <int kCh>
struct HeldRows {
    Ipp8u* img;
    int step;
    size_t bytes;
    Ipp8u* ring;
    size_t ringStep;
    int slots, lag;
    IP_INLINE Ipp8u* row(int y) const { return ring + size_t(y % slots) * ringStep; }
    IP_INLINE void flush(int y) const { copy_pixels<kCh>(row_at(img, step, y), row(y), bytes); }
    IP_INLINE void done(int y) const {
        if (y >= lag) flush(y - lag);
    }
    IP_INLINE void finish(int height) const {
        for (int y = height > lag ? height - lag : 0; y < height; ++y) flush(y);
    }
};

template <int kCh>
constexpr int kProcessed = kCh == 1 ? 1 : 3;

// The single-precision path, operation by operation as the running sums define it; the same
// scalar code in every build.
template <int kCh, class Sink>
IP_INLINE void box_rows_float(const Area& a, Ipp64s cells, Ipp32f* col, Sink& sink) {
    const size_t n = area_bytes<kCh>(a);
    const Ipp32f r = f32(1.0f / Ipp32f(cells));
    for (int y = 0; y < a.mh; ++y) {
        const Ipp8u* in = a.row(y);
        for (size_t j = 0; j < n; ++j) col[j] = f32(col[j] + Ipp32f(in[j]));
    }
    for (int y = 0; y < a.height; ++y) {
        if (y > 0) {
            const Ipp8u* in = a.row(y + a.mh - 1);
            const Ipp8u* out = a.row(y - 1);
            for (size_t j = 0; j < n; ++j) col[j] = f32(f32(col[j] + Ipp32f(in[j])) - Ipp32f(out[j]));
        }
        Ipp8u* d = sink.row(y);
        for (int c = 0; c < kProcessed<kCh>; ++c) {
            Ipp32f s = 0.0f;
            for (int k = 0; k < a.mw; ++k) s = f32(s + col[size_t(k) * kCh + c]);
            for (int x = 0;;) {
                d[size_t(x) * kCh + c] = Ipp8u(int(f32(f32(s * r) + 0.000009f)));
                if (++x == a.width) break;
                s = f32(f32(s + col[size_t(x + a.mw - 1) * kCh + c]) - col[size_t(x - 1) * kCh + c]);
            }
        }
        sink.done(y);
    }
    sink.finish(a.height);
}

#if IP_ISA < IP_ISA_SSE2
template <int kCh, class Sink>
IP_INLINE void box_rows_int(const Area& a, Scale s, Ipp32u* col, Sink& sink) {
    const size_t n = area_bytes<kCh>(a);
    for (int y = 0; y + 1 < a.mh; ++y) {
        const Ipp8u* in = a.row(y);
        for (size_t j = 0; j < n; ++j) col[j] += in[j];
    }
    for (int y = 0; y < a.height; ++y) {
        const Ipp8u* in = a.row(y + a.mh - 1);
        for (size_t j = 0; j < n; ++j) col[j] += in[j];
        if (y > 0) {
            const Ipp8u* out = a.row(y - 1);
            for (size_t j = 0; j < n; ++j) col[j] -= out[j];
        }
        Ipp8u* d = sink.row(y);
        for (int c = 0; c < kProcessed<kCh>; ++c) {
            Ipp32u sum = 0;
            for (int k = 0; k < a.mw; ++k) sum += col[size_t(k) * kCh + c];
            for (int x = 0;;) {
                d[size_t(x) * kCh + c] = Ipp8u((sum * s.mul) >> s.shift);
                if (++x == a.width) break;
                sum += col[size_t(x + a.mw - 1) * kCh + c] - col[size_t(x - 1) * kCh + c];
            }
        }
        sink.done(y);
    }
    sink.finish(a.height);
}
#else
// Sums in 16-bit lanes while 255 x cells fits them, else in 32-bit lanes. Lane arithmetic wraps,
// which leaves every difference of sums exact. Along a row the sums are differences of running
// prefix sums P (per channel: P[j] = col[j] + P[j - kCh]): window(j) = P[j + (mw - 1) kCh] - P[j - kCh].
template <bool kWide>
IP_INLINE __m128i add(__m128i a, __m128i b) { return kWide ? _mm_add_epi32(a, b) : _mm_add_epi16(a, b); }

// Prefix sums with stride kCh lanes inside one vector.
template <int kCh, bool kWide>
IP_INLINE __m128i prefix(__m128i v) {
    constexpr int s = kCh * (kWide ? 4 : 2);
    if constexpr (s < 16) v = add<kWide>(v, _mm_slli_si128(v, s));
    if constexpr (2 * s < 16) v = add<kWide>(v, _mm_slli_si128(v, 2 * s));
    if constexpr (4 * s < 16) v = add<kWide>(v, _mm_slli_si128(v, 4 * s));
    return v;
}

// Lane i gets the previous vector's last sum of the same channel: lane n - kCh + i mod kCh.
template <int kCh, bool kWide>
IP_INLINE __m128i carry_of(__m128i p) {
    if constexpr (kWide) {
        if constexpr (kCh == 1) return _mm_shuffle_epi32(p, 0xFF);
        else if constexpr (kCh == 3) return _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 3, 2, 1));
        else return p;
    } else if constexpr (kCh == 1) {
        const __m128i h = _mm_shufflehi_epi16(p, 0xFF);
        return _mm_unpackhi_epi64(h, h);
    } else if constexpr (kCh == 4) {
        return _mm_unpackhi_epi64(p, p);
    } else {
#if IP_ISA >= IP_ISA_SSSE3
        return _mm_shuffle_epi8(p, _mm_setr_epi8(10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13));
#else
        const __m128i t = _mm_srli_si128(p, 10);
        return _mm_or_si128(_mm_or_si128(t, _mm_slli_si128(t, 6)), _mm_slli_si128(t, 12));
#endif
    }
}

// Entering minus leaving bytes as lanes: 16-bit differences, sign-extended for 32-bit lanes.
template <bool kWide>
IP_INLINE void lane_diffs(__m128i in, __m128i out, __m128i (&d)[kWide ? 4 : 2]) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(in, z), _mm_unpacklo_epi8(out, z));
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(in, z), _mm_unpackhi_epi8(out, z));
    if constexpr (kWide) {
        d[0] = _mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16);
        d[1] = _mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16);
        d[2] = _mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16);
        d[3] = _mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16);
    } else {
        d[0] = lo;
        d[1] = hi;
    }
}

template <bool kWide>
struct LaneOf {
    using T = Ipp16u;
};
template <>
struct LaneOf<true> {
    using T = Ipp32u;
};
template <bool kWide>
using Lane = typename LaneOf<kWide>::T;

IP_INLINE __m128i loadl(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// col += in - out over n bytes (out null: nothing leaves), then pre = running prefix sums of col.
// col and pre are padded with zero lanes to a whole vector.
template <int kCh, bool kWide>
IP_INLINE void sum_columns(Lane<kWide>* col, Lane<kWide>* pre, const Ipp8u* in, const Ipp8u* out, size_t n,
                           bool withPrefix) {
    constexpr int kLanes = kWide ? 4 : 8;
    constexpr int kParts = 16 / kLanes;
    __m128i carry = _mm_setzero_si128();
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        __m128i d[kParts];
        lane_diffs<kWide>(load16(in + j), out ? load16(out + j) : _mm_setzero_si128(), d);
#pragma GCC unroll 4
        for (int i = 0; i < kParts; ++i) {
            const __m128i c = add<kWide>(loadl(col + j + i * kLanes), d[i]);
            store16(col + j + i * kLanes, c);
            if (!withPrefix) continue;
            carry = add<kWide>(prefix<kCh, kWide>(c), carry_of<kCh, kWide>(carry));
            store16(pre + j + i * kLanes, carry);
        }
    }
    for (size_t i = j; i < n; ++i) col[i] = Lane<kWide>(col[i] + in[i] - (out ? out[i] : 0));
    if (!withPrefix) return;
    for (; j < n; j += kLanes) {
        carry = add<kWide>(prefix<kCh, kWide>(loadl(col + j)), carry_of<kCh, kWide>(carry));
        store16(pre + j, carry);
    }
}

// (sum x mul) >> shift per lane. 16-bit lanes: the high half of the product, the multiplier raised
// so that the shift is at least 16 (it stays below 2^16 since mul <= 4096 and shift >= 13).
template <bool kWide>
struct Mul {
    __m128i mul, shift;
    IP_INLINE explicit Mul(Scale s) {
        if (!kWide && s.shift < 16) {
            mul = _mm_set1_epi16(short(s.mul << (16 - s.shift)));
            shift = _mm_cvtsi32_si128(0);
        } else {
            mul = kWide ? _mm_set1_epi32(int(s.mul)) : _mm_set1_epi16(short(s.mul));
            shift = _mm_cvtsi32_si128(kWide ? s.shift : s.shift - 16);
        }
    }
    IP_INLINE __m128i operator()(__m128i sum) const {
        if constexpr (!kWide) {
            return _mm_srl_epi16(_mm_mulhi_epu16(sum, mul), shift);
        } else {
#if IP_ISA >= IP_ISA_SSE41
            return _mm_srl_epi32(_mm_mullo_epi32(sum, mul), shift);
#else
            // Products modulo 2^32 of the even lanes, then of the odd ones, shifted as 32-bit words.
            const __m128i even = _mm_srl_epi32(_mm_mul_epu32(sum, mul), shift);
            const __m128i odd = _mm_srl_epi32(_mm_mul_epu32(_mm_srli_epi64(sum, 32), mul), shift);
            return _mm_or_si128(_mm_and_si128(even, _mm_set_epi32(0, -1, 0, -1)), _mm_slli_epi64(odd, 32));
#endif
        }
    }
};

// Means of n output bytes into d (four-byte pixels keep d's alpha); span = (mw - 1) kCh.
template <int kCh, bool kWide>
IP_INLINE void emit_means(const Lane<kWide>* pre, Ipp8u* d, size_t n, size_t span, const Mul<kWide>& mul) {
    constexpr int kLanes = kWide ? 4 : 8;
    auto block = [&](Ipp8u* out, size_t j) IP_LAMBDA_INLINE {
        __m128i r[16 / kLanes];
#pragma GCC unroll 4
        for (int i = 0; i < 16 / kLanes; ++i) {
            const Lane<kWide>* p = pre + j + size_t(i) * kLanes;
            r[i] = mul(kWide ? _mm_sub_epi32(loadl(p + span), loadl(p - kCh))
                             : _mm_sub_epi16(loadl(p + span), loadl(p - kCh)));
        }
        __m128i v;
        if constexpr (kWide) v = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
        else v = _mm_packus_epi16(r[0], r[1]);
        if (kCh == 4) v = select_bytes(v, load16(out), alpha_bytes());
        store16(out, v);
    };
    if (n >= 16) {
        for_each_block16(n, [&](size_t j) IP_LAMBDA_INLINE { block(d + j, j); });
        return;
    }
    alignas(16) Ipp8u tmp[16];
    __builtin_memcpy(tmp, d, n);
    block(tmp, 0);
    __builtin_memcpy(d, tmp, n);
}

template <int kCh, bool kWide, class Sink>
IP_INLINE void box_rows_simd(const Area& a, Scale s, Lane<kWide>* col, Lane<kWide>* pre, Sink& sink) {
    const size_t n = area_bytes<kCh>(a), span = (size_t(a.mw) - 1) * kCh, outBytes = size_t(a.width) * kCh;
    const Mul<kWide> mul(s);
    for (int y = 0; y + 1 < a.mh; ++y) sum_columns<kCh, kWide>(col, pre, a.row(y), nullptr, n, false);
    for (int y = 0; y < a.height; ++y) {
        sum_columns<kCh, kWide>(col, pre, a.row(y + a.mh - 1), y > 0 ? a.row(y - 1) : nullptr, n, true);
        emit_means<kCh, kWide>(pre, sink.row(y), outBytes, span, mul);
        sink.done(y);
    }
    sink.finish(a.height);
}
#endif

// Vector lanes of the sums: the area row rounded up to whole vectors.
IP_INLINE Ipp64s vector_lanes(Ipp64s n) { return (n + 7) / 8 * 8; }
// Behind the prefix sums: 8 zero lanes in front (P[-kCh] = 0) and room for the last block to over-read.
constexpr Ipp64s kPrefixPad = 32;

// Work bytes for the sums of one call (the in-place ring comes on top).
template <int kCh>
IP_INLINE WorkBytes sum_bytes(const Area& a, Ipp64s cells) {
    const Ipp64s n = Ipp64s(area_bytes<kCh>(a));
#if IP_ISA >= IP_ISA_SSE2
    if (cells <= kMaxIntegerCells) {
        const Ipp64s lane = cells * 255 <= 0xFFFF ? 2 : 4;
        return work_bytes(vector_lanes(n), lane).aligned(32) + work_bytes(vector_lanes(n) + kPrefixPad, lane);
    }
#endif
    (void)cells;
    return work_bytes(n, 4);
}

template <int kCh, class Sink>
IP_INLINE void box_filter(const Area& a, Ipp64s cells, Ipp8u* work, Sink& sink) {
    Carver c{work};
    const Ipp64s n = Ipp64s(area_bytes<kCh>(a));
    if (cells > kMaxIntegerCells) return box_rows_float<kCh>(a, cells, c.take_zeroed<Ipp32f>(work_bytes(n, 4)), sink);
    const Scale s = box_scale(int(cells));
#if IP_ISA >= IP_ISA_SSE2
    const Ipp64s lanes = vector_lanes(n);
    if (cells * 255 <= 0xFFFF) {
        Ipp16u* col = c.take_zeroed<Ipp16u>(work_bytes(lanes, 2));
        box_rows_simd<kCh, false>(a, s, col, c.take_zeroed<Ipp16u>(work_bytes(lanes + kPrefixPad, 2)) + 8, sink);
    } else {
        Ipp32u* col = c.take_zeroed<Ipp32u>(work_bytes(lanes, 4));
        box_rows_simd<kCh, true>(a, s, col, c.take_zeroed<Ipp32u>(work_bytes(lanes + kPrefixPad, 4)) + 8, sink);
    }
#else
    box_rows_int<kCh>(a, s, c.take_zeroed<Ipp32u>(work_bytes(n, 4)), sink);
#endif
}

template <int kCh>
IP_INLINE Area area_of(const Ipp8u* p, int step, IppiSize roi, IppiSize mask, IppiPoint anchor) {
    return Area{window_origin(p, step, anchor, kCh), step, roi.width, roi.height, mask.width, mask.height};
}

template <int kCh>
IP_INLINE IppStatus box_not_in_place(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                     IppiSize mask, IppiPoint anchor) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (IppStatus st = check_mask(mask, anchor)) return st;
    const Ipp64s cells = Ipp64s(mask.width) * mask.height;
    const size_t bytes = size_t(roi.width) * kCh;
    if (cells == 1) {
        for (int y = 0; y < roi.height; ++y) copy_pixels<kCh>(row_at(pDst, dstStep, y), row_at(pSrc, srcStep, y), bytes);
        return ippStsNoErr;
    }
    const Area a = area_of<kCh>(pSrc, srcStep, roi, mask, anchor);
    ScopedBlock work(sum_bytes<kCh>(a, cells));
    if (!work) return ippStsMemAllocErr;
    DirectRows sink{pDst, dstStep};
    box_filter<kCh>(a, cells, work.get(), sink);
    return ippStsNoErr;
}

template <int kCh>
IP_INLINE IppStatus box_in_place(Ipp8u* p, int step, IppiSize roi, IppiSize mask, IppiPoint anchor) {
    if (!p) return ippStsNullPtrErr;
    if (step < 1) return ippStsStepErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (IppStatus st = check_mask(mask, anchor)) return st;
    const Ipp64s cells = Ipp64s(mask.width) * mask.height;
    if (cells == 1) return ippStsNoErr;
    const Area a = area_of<kCh>(p, step, roi, mask, anchor);
    const int lag = anchor.y + 1;
    const int slots = lag + 1 < roi.height ? lag + 1 : roi.height;
    const size_t bytes = size_t(roi.width) * kCh;
    const WorkBytes ringStep = work_bytes(Ipp64s(bytes)).aligned(32), ring = ringStep * slots;
    ScopedBlock work(ring + sum_bytes<kCh>(a, cells));
    if (!work) return ippStsMemAllocErr;
    Carver c{work.get()};
    // Zeroed, so the alpha bytes that four-byte pixels keep from the ring are defined.
    HeldRows<kCh> sink{p, step, bytes, c.take_zeroed<Ipp8u>(ring), size_t(ringStep.value()), slots, lag};
    box_filter<kCh>(a, cells, c.at, sink);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiFilterBox_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                IppiSize maskSize, IppiPoint anchor) {
    return box_not_in_place<1>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterBox_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                IppiSize maskSize, IppiPoint anchor) {
    return box_not_in_place<3>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterBox_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                 IppiSize maskSize, IppiPoint anchor) {
    return box_not_in_place<4>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterBox_8u_C1IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiSize maskSize,
                                 IppiPoint anchor) {
    return box_in_place<1>(pSrcDst, srcDstStep, roiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterBox_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiSize maskSize,
                                 IppiPoint anchor) {
    return box_in_place<3>(pSrcDst, srcDstStep, roiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterBox_8u_AC4IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiSize maskSize,
                                  IppiPoint anchor) {
    return box_in_place<4>(pSrcDst, srcDstStep, roiSize, maskSize, anchor);
}

} // namespace IP_NS
