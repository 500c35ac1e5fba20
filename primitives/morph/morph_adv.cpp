// Advanced-morphology state: two pass states (the mask and the mask turned by 180 degrees),
// each classified once, with its work buffer sized for the widest region the state accepts.
#include "primitives/core/simd.h"
#include "primitives/morph/morph_state.h"

#include "primitives/core/kernel.h"
#include "primitives/morph/morph_plan.h"

namespace IP_NS {
namespace {

using ipmorph::Pass;

// Cell (i, j) moves to (width - 1 - i, height - 1 - j): in row-major order, the bytes reversed.
IP_INLINE void turn_mask(Ipp8u* m, int64_t n) {
    for (int64_t a = 0, b = n - 1; a < b; ++a, --b) {
        const Ipp8u t = m[a];
        m[a] = m[b];
        m[b] = t;
    }
}

// One block: the record, the mask copy, the runs, the work buffer. Null when it cannot be had.
IP_INLINE Pass* build_pass(const Ipp8u* mask, IppiSize maskSize, IppiPoint anchor, int maxWidth, int ch) {
    MaskScan scan;
    scan_mask(mask, maskSize, anchor, scan);
    Plan plan;
    build_plan(mask, maskSize, anchor, scan, plan, nullptr);
    const int64_t head = round_up(int64_t(sizeof(Pass)), 16);
    const int64_t maskBytes = int64_t(maskSize.width) * maskSize.height;
    const int64_t runsOffset = head + round_up(maskBytes, 16);
    const int64_t bufferOffset = runsOffset + round_up(int64_t(plan.runCount) * int64_t(sizeof(Run)), 16);
    const int64_t bufferSize = plan.maskClass == ipmorph::kEmpty ? 0 : layout_for(plan, maxWidth, ch, true).total;
    if (bufferSize > kMaxBlock || bufferOffset + bufferSize > kMaxBlock) return nullptr;
    Ipp8u* block = ippsMalloc_8u(int(bufferOffset + bufferSize));
    if (!block) return nullptr;
    Pass* p = reinterpret_cast<Pass*>(block);
    p->maxWidth = maxWidth;
    p->channels = ch;
    p->maskSize = maskSize;
    p->anchor = anchor;
    p->mask = block + head;
    __builtin_memcpy(p->mask, mask, size_t(maskBytes));
    build_plan(p->mask, maskSize, anchor, scan, p->plan, reinterpret_cast<Run*>(block + runsOffset));
    p->bufferSize = Ipp32s(bufferSize);
    p->buffer = bufferSize ? block + bufferOffset : nullptr;
    return p;
}

IppStatus init_alloc(int ch, IppiMorphAdvState** ppState, IppiSize roi, const Ipp8u* mask, IppiSize maskSize,
                     IppiPoint anchor) {
    if (!ppState || !mask) return ippStsNullPtrErr;
    if (roi.width < 1 || maskSize.width < 1 || maskSize.height < 1) return ippStsSizeErr;
    if (anchor_outside(anchor, maskSize)) return ippStsAnchorErr;

    Pass* first = build_pass(mask, maskSize, anchor, roi.width, ch);
    if (!first) return ippStsMemAllocErr;
    const int64_t cells = int64_t(maskSize.width) * maskSize.height;
    turn_mask(first->mask, cells);
    Pass* second = build_pass(first->mask, maskSize,
                              IppiPoint{maskSize.width - anchor.x - 1, maskSize.height - anchor.y - 1}, roi.width, ch);
    turn_mask(first->mask, cells);
    // A height below 1 leaves no image to allocate and fails here, as an allocation.
    const int64_t imageSize = round_up(int64_t(roi.width) * ch, 32) * roi.height;
    Ipp8u* image = second && imageSize >= 1 && imageSize <= kMaxBlock ? ippsMalloc_8u(int(imageSize)) : nullptr;
    IppiMorphAdvState* state =
        image ? static_cast<IppiMorphAdvState*>(ippMalloc(int(sizeof(IppiMorphAdvState)))) : nullptr;
    if (!state) {
        ippsFree(image);
        ippsFree(second);
        ippsFree(first);
        return ippStsMemAllocErr;
    }
    state->first = first;
    state->second = second;
    state->image = image;
    state->imageSize = Ipp32s(imageSize);
    state->zero = 0;
    *ppState = state;
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiMorphAdvInitAlloc_8u_C1R)(IppiMorphAdvState** ppState, IppiSize roiSize, const Ipp8u* pMask,
                                        IppiSize maskSize, IppiPoint anchor) {
    return init_alloc(1, ppState, roiSize, pMask, maskSize, anchor);
}

IP_DEFINE(ippiMorphAdvInitAlloc_8u_C3R)(IppiMorphAdvState** ppState, IppiSize roiSize, const Ipp8u* pMask,
                                        IppiSize maskSize, IppiPoint anchor) {
    return init_alloc(3, ppState, roiSize, pMask, maskSize, anchor);
}

IP_DEFINE(ippiMorphAdvFree)(IppiMorphAdvState* pState) {
    if (!pState) return ippStsNullPtrErr;
    ippsFree(pState->first);
    ippsFree(pState->second);
    ippsFree(pState->image);
    ippFree(pState);
    return ippStsNoErr;
}

} // namespace IP_NS
