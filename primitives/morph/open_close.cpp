// Opening and closing with a replicated border, through the state's intermediate image.
#include "primitives/core/simd.h"
#include "primitives/morph/morph_state.h"

#include "primitives/core/kernel.h"
#include "primitives/morph/morph_pass.h"

namespace IP_NS {
namespace {

using ipmorph::Pass;

template <class Op>
IP_INLINE void bordered_pass(const Pass& pass, int ch, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep,
                             IppiSize roi) {
    if (pass.plan.maskClass == ipmorph::kEmpty) {
        for (int y = 0; y < roi.height; ++y)
            __builtin_memcpy(row_at(dst, dstStep, y), row_at(src, srcStep, y), size_t(roi.width) * ch);
        return;
    }
    const Layout lay = layout_for(pass.plan, roi.width, ch, true);
    ImageRows out{dst, dstStep};
    run_pass<Op, false>(pass.plan, ch, roi, src, srcStep, true, pass.buffer, lay, out);
}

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

    bordered_pass<First>(*state->first, ch, src, srcStep, state->image, int(imageStep), roi);
    bordered_pass<Second>(*state->second, ch, state->image, int(imageStep), dst, dstStep, roi);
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
