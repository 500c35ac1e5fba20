// Box mean filter: column sums kept running down the image, window sums along each row. Up to
// 8100 cells the mean is (sum x multiplier) >> shift in integers, above that in single precision.
#include "primitives/filter/filter_kernel.h"
#include "primitives/filter/box_sums.h"

namespace IP_NS {
namespace {

constexpr Ipp64s kMaxIntegerCells = 8100;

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
    IP_INLINE const Ipp8u* row(int y) const { return row_at(src, step, y); }
};

// Counted in 64 bits: sizing must not wrap where size_t is 32 bits wide. Once the work block for
// these bytes exists they fit size_t too.
template <int kCh>
IP_INLINE Ipp64s area_bytes(const Area& a) { return (Ipp64s(a.width) + a.mw - 1) * kCh; }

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
    const size_t n = size_t(area_bytes<kCh>(a));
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
    const size_t n = size_t(area_bytes<kCh>(a));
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
template <int kCh, bool kWide, class Sink>
IP_INLINE void box_rows_simd(const Area& a, Scale s, Lane<kWide>* col, Lane<kWide>* pre, Sink& sink) {
    const size_t n = size_t(area_bytes<kCh>(a)), span = (size_t(a.mw) - 1) * kCh, outBytes = size_t(a.width) * kCh;
    const Mul<kWide> mul(s);
    for (int y = 0; y + 1 < a.mh; ++y) sum_columns<kCh, kWide>(col, pre, a.row(y), nullptr, n, false);
    for (int y = 0; y < a.height; ++y) {
        sum_columns<kCh, kWide>(col, pre, a.row(y + a.mh - 1), y > 0 ? a.row(y - 1) : nullptr, n, true);
        emit_means<kCh, kWide>(pre, sink.row(y), outBytes, span, mul);
        sink.done(y);
    }
    sink.finish(a.height);
}

// Vector lanes of the sums: the area row rounded up to whole vectors.
IP_INLINE Ipp64s vector_lanes(Ipp64s n) { return (n + 7) / 8 * 8; }
// Behind the prefix sums: 8 zero lanes in front (P[-kCh] = 0) and room for the last block to over-read.
constexpr Ipp64s kPrefixPad = 32;
#endif

// Work bytes for the sums of one call (the in-place ring comes on top).
template <int kCh>
IP_INLINE WorkBytes sum_bytes(const Area& a, Ipp64s cells) {
    const Ipp64s n = area_bytes<kCh>(a);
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
    const Ipp64s n = area_bytes<kCh>(a);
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
        for (int y = 0; y < roi.height; ++y)
            copy_pixels<kCh>(row_at(pDst, dstStep, y), row_at(pSrc, srcStep, y), bytes);
        return ippStsNoErr;
    }
    const Area a = area_of<kCh>(pSrc, srcStep, roi, mask, anchor);
    ScopedBlock work(sum_bytes<kCh>(a, cells));
    if (!work) return ippStsMemAllocErr;
    DirectRows sink{pDst, dstStep};
    // 1/N, the multiplier and the single-precision path round by the rounding mode.
    round_to_nearest([&] { box_filter<kCh>(a, cells, work.get(), sink); });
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
    const int slots = Ipp64s(lag) + 1 < roi.height ? lag + 1 : roi.height;
    const WorkBytes ringStep = work_bytes(Ipp64s(roi.width) * kCh).aligned(32), ring = ringStep * slots;
    ScopedBlock work(ring + sum_bytes<kCh>(a, cells));
    if (!work) return ippStsMemAllocErr;
    Carver c{work.get()};
    // Zeroed, so the alpha bytes that four-byte pixels keep from the ring are defined.
    HeldRows<kCh> sink{p, step, size_t(roi.width) * kCh, c.take_zeroed<Ipp8u>(ring), size_t(ringStep.value()), slots,
                       lag};
    round_to_nearest([&] { box_filter<kCh>(a, cells, c.at, sink); });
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
