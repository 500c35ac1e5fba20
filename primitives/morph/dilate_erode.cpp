// Plain dilation and erosion: the neighbourhood is read from the source around the region.
#include "primitives/core/simd.h"
#include "primitives/morph/morph_state.h"

#include "primitives/core/kernel.h"
#include "primitives/morph/morph_pass.h"

namespace IP_NS {
namespace {

// Copies n bytes of a finished row; kKeepAlpha leaves byte 3 of every 4 as it was.
template <bool kKeepAlpha>
IP_INLINE void copy_row(const Ipp8u* s, Ipp8u* d, intptr_t n) {
    // Without alpha the row is copied as one block; the n bytes of source and destination are
    // taken as separate, since no shown call passes overlapping rows.
    if (!kKeepAlpha) {
        __builtin_memcpy(d, s, size_t(n));
        return;
    }
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        // On little-endian x86 the 32-bit value 0xFF000000 sets byte 3 of every 4-byte group,
        // which marks the bytes whose destination value is kept.
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        intptr_t b = 0;
        for (; b + 16 <= n; b += 16) store16(d + b, select(alpha, load16(d + b), load16(s + b)));
        // The tail re-does the last 16 bytes and overlaps bytes already copied, which is harmless.
        // Only 4-channel rows reach this path, so n and n - 16 are multiples of 4 and the alpha
        // bytes still line up with the mask.
        if (b < n) store16(d + n - 16, select(alpha, load16(d + n - 16), load16(s + n - 16)));
        return;
    }
#endif
    // This path is used for rows shorter than 16 bytes or builds without SSE2.
    for (intptr_t b = 0; b < n; ++b)
        if ((b & 3) != 3) d[b] = s[b];
}

// Output rows of an in-place call wait in a ring of `count` rows: row y goes back into the image
// only when row y + count is due, when no later output row reads the image row it replaces.
template <bool kKeepAlpha>
struct InPlaceRows {
    static constexpr bool kPairs = false; // row y + 1 would be due before row y is made
    Ipp8u* image;
    int step;
    Ipp8u* ring;
    intptr_t ringStep;
    int count;
    intptr_t n;
    // Row y uses ring slot y % count. With count 3, rows 0, 1 and 2 take slots 0, 1 and 2, and row
    // 3 takes slot 0 again.
    IP_INLINE Ipp8u* slot(int y) { return ring + intptr_t(y % count) * ringStep; }
    IP_INLINE Ipp8u* row(int y) {
        // The slot still holds row y - count, so that row goes into the image before the slot is
        // handed out again.
        if (y >= count) copy_row<kKeepAlpha>(slot(y), row_at(image, step, y - count), n);
        return slot(y);
    }
    IP_INLINE void finish(int height) {
        // This writes back the last min(count, height) rows. With height 5 and count 3 these are
        // rows 2, 3 and 4; rows 0 and 1 were written when rows 3 and 4 were requested.
        for (int y = height > count ? height - count : 0; y < height; ++y)
            copy_row<kKeepAlpha>(slot(y), row_at(image, step, y), n);
    }
};

// `ch` is 4 for the AC4 forms. In place, src and dst are the same image.
template <class Op>
IppStatus plain_morph(int ch, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi,
                      const Ipp8u* mask, IppiSize maskSize, IppiPoint anchor, bool inPlace) {
    if (!src || !dst || !mask) return ippStsNullPtrErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (maskSize.width < 1 || maskSize.height < 1) return ippStsMaskSizeErr;
    MaskScan scan;
    scan_mask(mask, maskSize, anchor, scan);
    // An all-zero mask is rejected before the anchor is checked.
    if (scan.cells == 0) return ippStsZeroMaskValuesErr;
    if (anchor_outside(anchor, maskSize)) return ippStsAnchorErr;
    // Each source row must hold width + maskSize.width - 1 pixels. The product is formed in 64
    // bits so that a large width cannot overflow.
    if (srcStep < (int64_t(roi.width) + maskSize.width - 1) * ch || dstStep < int64_t(roi.width) * ch)
        return ippStsStrideErr;

    Plan plan;
    // This first call has no run storage; its plan.runCount sizes the block, and the second call
    // fills the runs into that block.
    build_plan(mask, maskSize, anchor, scan, plan, nullptr);
    const Layout lay = layout_for(plan, roi.width, ch, false);
    const WorkBytes runBytes = work_bytes(plan.runCount, sizeof(Run)).aligned(16);
    const WorkBytes ringOffset = runBytes + lay.total.aligned(16);
    // With count = anchor.y + 1, anchor.y 2 gives a ring of 3 rows. The ring is capped at the
    // height, because a shorter image never fills it.
    const int ringRows = anchor.y + 1 < roi.height ? anchor.y + 1 : roi.height;
    const WorkBytes ringStep = work_bytes(roi.width, ch).aligned(16);
    // Ring rows are allocated only for in-place calls.
    ScopedBlock block(ringOffset + (inPlace ? ringStep * ringRows : WorkBytes()));
    if (!block) return ippStsMemAllocErr;
    build_plan(mask, maskSize, anchor, scan, plan, block.get<Run>());
    Ipp8u* work = block.get() + runBytes.value();
    Ipp8u* ring = block.get() + ringOffset.value();

    const intptr_t n = intptr_t(roi.width) * ch;
    // In place, the 4-channel form keeps byte 3 through InPlaceRows<true>. The second argument of
    // run_pass is true only for the out-of-place 4-channel form.
    if (inPlace && ch == 4) {
        InPlaceRows<true> out{dst, dstStep, ring, intptr_t(ringStep.value()), ringRows, n};
        run_pass<Op, false>(plan, ch, roi, PlainSource{src, srcStep}, false, work, lay, out);
    } else if (inPlace) {
        InPlaceRows<false> out{dst, dstStep, ring, intptr_t(ringStep.value()), ringRows, n};
        run_pass<Op, false>(plan, ch, roi, PlainSource{src, srcStep}, false, work, lay, out);
    } else if (ch == 4) {
        ImageRows out{dst, dstStep};
        run_pass<Op, true>(plan, ch, roi, PlainSource{src, srcStep}, false, work, lay, out);
    } else {
        ImageRows out{dst, dstStep};
        run_pass<Op, false>(plan, ch, roi, PlainSource{src, srcStep}, false, work, lay, out);
    }
    return ippStsNoErr;
}

} // namespace

#define IP_MORPH_PLAIN(name, Op, ch)                                                                          \
    IP_DEFINE(name)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,             \
                    const Ipp8u* pMask, IppiSize maskSize, IppiPoint anchor) {                              \
        return plain_morph<Op>(ch, pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskSize, anchor, false);   \
    }
// The in-place form passes one pointer and one step as both source and destination.
#define IP_MORPH_IN_PLACE(name, Op, ch)                                                                       \
    IP_DEFINE(name)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp8u* pMask, IppiSize maskSize, \
                    IppiPoint anchor) {                                                                      \
        return plain_morph<Op>(ch, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, pMask, maskSize, anchor, \
                               true);                                                                        \
    }

// Dilation uses MaxOp and erosion uses MinOp; the AC4 forms pass 4 channels.
IP_MORPH_PLAIN(ippiDilate_8u_C1R, MaxOp, 1)
IP_MORPH_PLAIN(ippiDilate_8u_C3R, MaxOp, 3)
IP_MORPH_PLAIN(ippiDilate_8u_AC4R, MaxOp, 4)
IP_MORPH_PLAIN(ippiErode_8u_C1R, MinOp, 1)
IP_MORPH_PLAIN(ippiErode_8u_C3R, MinOp, 3)
IP_MORPH_PLAIN(ippiErode_8u_AC4R, MinOp, 4)
IP_MORPH_IN_PLACE(ippiDilate_8u_C1IR, MaxOp, 1)
IP_MORPH_IN_PLACE(ippiDilate_8u_C3IR, MaxOp, 3)
IP_MORPH_IN_PLACE(ippiDilate_8u_AC4IR, MaxOp, 4)
IP_MORPH_IN_PLACE(ippiErode_8u_C1IR, MinOp, 1)
IP_MORPH_IN_PLACE(ippiErode_8u_C3IR, MinOp, 3)
IP_MORPH_IN_PLACE(ippiErode_8u_AC4IR, MinOp, 4)

} // namespace IP_NS
