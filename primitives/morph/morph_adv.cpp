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
    const WorkBytes head = work_bytes(1, sizeof(Pass)).aligned(16);
    const WorkBytes maskBytes = work_bytes(maskSize.width) * maskSize.height;
    const WorkBytes runsOffset = head + maskBytes.aligned(16);
    const WorkBytes bufferOffset = runsOffset + work_bytes(plan.runCount, sizeof(Run)).aligned(16);
    const WorkBytes bufferSize = plan.maskClass == ipmorph::kEmpty ? WorkBytes() : layout_for(plan, maxWidth, ch, true).total;
    Ipp8u* block = static_cast<Ipp8u*>(alloc_block(bufferOffset + bufferSize));
    if (!block) return nullptr;
    Pass* p = reinterpret_cast<Pass*>(block);
    p->maxWidth = maxWidth;
    p->channels = ch;
    p->maskSize = maskSize;
    p->anchor = anchor;
    p->mask = block + head.value();
    __builtin_memcpy(p->mask, mask, size_t(maskBytes.value()));
    build_plan(p->mask, maskSize, anchor, scan, p->plan, reinterpret_cast<Run*>(block + runsOffset.value()));
    p->bufferSize = Ipp32s(bufferSize.value());
    p->buffer = bufferSize.value() ? block + bufferOffset.value() : nullptr;
    return p;
}

// The parts that are not null, then the record.
IP_INLINE void free_state(IppiMorphAdvState* s) {
    ippFree(s->first);
    ippFree(s->second);
    ippFree(s->image);
    ippFree(s);
}

IppStatus init_alloc(int ch, IppiMorphAdvState** ppState, IppiSize roi, const Ipp8u* mask, IppiSize maskSize,
                     IppiPoint anchor) {
    if (!ppState || !mask) return ippStsNullPtrErr;
    if (roi.width < 1 || maskSize.width < 1 || maskSize.height < 1) return ippStsSizeErr;
    if (anchor_outside(anchor, maskSize)) return ippStsAnchorErr;

    IppiMorphAdvState* state = new_state<IppiMorphAdvState>();
    if (!state) return ippStsMemAllocErr;
    state->first = build_pass(mask, maskSize, anchor, roi.width, ch);
    if (state->first) {
        const int64_t cells = int64_t(maskSize.width) * maskSize.height;
        turn_mask(state->first->mask, cells);
        state->second = build_pass(state->first->mask, maskSize,
                                   IppiPoint{maskSize.width - anchor.x - 1, maskSize.height - anchor.y - 1},
                                   roi.width, ch);
        turn_mask(state->first->mask, cells);
    }
    // A height below 1 leaves no image to allocate: that fails as an allocation.
    const WorkBytes imageSize = work_bytes(roi.width, ch).aligned(32) * roi.height;
    if (state->second) state->image = static_cast<Ipp8u*>(alloc_block(imageSize));
    if (!state->image) {
        free_state(state);
        return ippStsMemAllocErr;
    }
    state->imageSize = Ipp32s(imageSize.value());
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
    free_state(pState);
    return ippStsNoErr;
}

} // namespace IP_NS
