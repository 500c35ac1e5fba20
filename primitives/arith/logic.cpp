// Bitwise And and Or of 8u images.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// s serves rows under 16 bytes and builds without SSE2; v serves each 16-byte vector in
// binary_row.
struct AndOp {
    IP_INLINE Ipp8u s(Ipp8u a, Ipp8u b) const { return Ipp8u(a & b); }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE __m128i v(__m128i a, __m128i b) const { return _mm_and_si128(a, b); }
#endif
};

// Same contract as AndOp, with OR.
struct OrOp {
    IP_INLINE Ipp8u s(Ipp8u a, Ipp8u b) const { return Ipp8u(a | b); }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE __m128i v(__m128i a, __m128i b) const { return _mm_or_si128(a, b); }
#endif
};

// Steps are checked before the size here.
template <bool kAc4, class Op>
IP_INLINE IppStatus logic(const Ipp8u* a, int aStep, const Ipp8u* b, int bStep, Ipp8u* d, int dStep, IppiSize roi,
                          size_t bytesPerPixel) {
    // A failed check returns before any byte is read or written.
    if (!a || !b || !d) return ippStsNullPtrErr;
    if (aStep < 1 || bStep < 1 || dStep < 1) return ippStsStepErr;
    if (bad_size(roi)) return ippStsSizeErr;
    // n is bytes per row: width 8 AC4 gives 32. binary_rows merges only when bStep equals n and
    // aStep and dStep do too, so 10 rows at steps of 32 become one row of 320 bytes.
    binary_rows<kAc4>(a, aStep, b, bStep, d, dStep, size_t(roi.width) * bytesPerPixel, roi.height, Op{});
    return ippStsNoErr;
}

// The three-channel members run the one-channel member over 3 x width bytes after their own width check.
template <class Op>
IP_INLINE IppStatus logic_c3(const Ipp8u* a, int aStep, const Ipp8u* b, int bStep, Ipp8u* d, int dStep, IppiSize roi) {
    // This width test runs before logic's null and step checks, so a width of 0 returns
    // ippStsSizeErr even with null pointers; a bad height is caught later in logic.
    if (roi.width < 1) return ippStsSizeErr;
    // bytesPerPixel 3 turns the width into bytes; kAc4 is false, so every byte is combined.
    return logic<false, Op>(a, aStep, b, bStep, d, dStep, roi, 3);
}

} // namespace

IP_DEFINE(ippiAnd_8u_C1R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                          int dstStep, IppiSize roiSize) {
    // One byte per pixel.
    return logic<false, AndOp>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, 1);
}
IP_DEFINE(ippiAnd_8u_C3R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                          int dstStep, IppiSize roiSize) {
    return logic_c3<AndOp>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiAnd_8u_AC4R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                           int dstStep, IppiSize roiSize) {
    // Four bytes per pixel with kAc4 set, so byte 3 of each destination pixel is left as it was.
    return logic<true, AndOp>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, 4);
}
IP_DEFINE(ippiAnd_8u_C1IR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    // The in-place forms pass pSrcDst as both the second source and the destination with one step,
    // so bStep and dStep are equal.
    return logic<false, AndOp>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, 1);
}
IP_DEFINE(ippiAnd_8u_C3IR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return logic_c3<AndOp>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize);
}
IP_DEFINE(ippiAnd_8u_AC4IR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return logic<true, AndOp>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, 4);
}

IP_DEFINE(ippiOr_8u_C1R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                         int dstStep, IppiSize roiSize) {
    // The Or members match the And members, differing only in OrOp.
    return logic<false, OrOp>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, 1);
}
IP_DEFINE(ippiOr_8u_C3R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                         int dstStep, IppiSize roiSize) {
    return logic_c3<OrOp>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiOr_8u_AC4R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                          int dstStep, IppiSize roiSize) {
    return logic<true, OrOp>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, 4);
}
IP_DEFINE(ippiOr_8u_C1IR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return logic<false, OrOp>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, 1);
}
IP_DEFINE(ippiOr_8u_C3IR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return logic_c3<OrOp>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize);
}
IP_DEFINE(ippiOr_8u_AC4IR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return logic<true, OrOp>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, 4);
}

} // namespace IP_NS
