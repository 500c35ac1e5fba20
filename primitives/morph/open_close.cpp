// Opening and closing with a replicated border, through the state's intermediate image.
#include "primitives/core/simd.h"
#include "primitives/morph/morph_state.h"

#include "primitives/core/kernel.h"
#include "primitives/morph/morph_pass.h"

namespace IP_NS {
namespace {

using ipmorph::Pass;

// Rows of the first pass's result, made as the second pass asks for them. The second pass copies
// each row into its own ring as it arrives and asks for rows in order, clamped to the region, so one
// row of the intermediate image is enough and the result never makes a round trip through memory.
template <class First>
struct FedSource {
    First* first;
    Ipp8u* row0;
    int height;
    int made;
    IP_INLINE const Ipp8u* row(int v) {
        for (const int c = clamp_index(v, height); made < c; ++made) first->template next<false>(row0);
        return row0;
    }
};

// Opening: First = MinOp, Second = MaxOp; closing the other way round.
template <class First, class Second>
IppStatus open_close(int ch, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, int borderType,
                     IppiMorphAdvState* state) {
    if (!src || !dst || !state) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < int64_t(roi.width) * ch || dstStep < int64_t(roi.width) * ch) return ippStsStepErr;
    if (borderType != 1) return ippStsBadArgErr;
    // The pass buffers hold rows of the state's channel count: a wider pixel would overrun them.
    if (state->first->channels != ch) return ippStsContextMatchErr;
    if (roi.width > state->first->maxWidth) return ippStsSizeErr;
    const int64_t imageStep = work_bytes(roi.width, ch).aligned(32).value();
    if (imageStep * roi.height > state->imageSize) return ippStsSizeErr;

    // Each destination row is written after the source rows it depends on and the one below it have
    // been copied into the first pass's ring: the second pass looks as far down as the first looks
    // up, so the source may be the destination.
    const Layout firstLayout = layout_for(state->first->plan, roi.width, ch, true);
    const Layout secondLayout = layout_for(state->second->plan, roi.width, ch, true);
    using FirstPass = PassStream<First, ClampedSource>;
    FirstPass first(state->first->plan, ch, roi.width, ClampedSource{src, srcStep, roi.height}, true,
                    state->first->buffer, firstLayout);
    first.start();
    PassStream<Second, FedSource<FirstPass>> second(state->second->plan, ch, roi.width,
                                                    FedSource<FirstPass>{&first, state->image, roi.height, -1},
                                                    true, state->second->buffer, secondLayout);
    second.start();
    int y = 0;
    for (; y + 1 < roi.height; y += 2) second.template next_two<false>(row_at(dst, dstStep, y), row_at(dst, dstStep, y + 1));
    if (y < roi.height) second.template next<false>(row_at(dst, dstStep, y));
    return ippStsNoErr;
}

} // namespace

#define IP_MORPH_OPEN_CLOSE(name, First, Second, ch)                                                          \
    IP_DEFINE(name)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, int borderType, \
                    IppiMorphAdvState* pState) {                                                             \
        return open_close<First, Second>(ch, pSrc, srcStep, pDst, dstStep, roiSize, borderType, pState);     \
    }

IP_MORPH_OPEN_CLOSE(ippiMorphOpenBorder_8u_C1R, MinOp, MaxOp, 1)
IP_MORPH_OPEN_CLOSE(ippiMorphOpenBorder_8u_C3R, MinOp, MaxOp, 3)
IP_MORPH_OPEN_CLOSE(ippiMorphOpenBorder_8u_C4R, MinOp, MaxOp, 4)
IP_MORPH_OPEN_CLOSE(ippiMorphCloseBorder_8u_C1R, MaxOp, MinOp, 1)
IP_MORPH_OPEN_CLOSE(ippiMorphCloseBorder_8u_C3R, MaxOp, MinOp, 3)
IP_MORPH_OPEN_CLOSE(ippiMorphCloseBorder_8u_C4R, MaxOp, MinOp, 4)

} // namespace IP_NS
