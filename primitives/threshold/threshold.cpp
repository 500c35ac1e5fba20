// Single-bound (GTVal, LTVal) and double-bound (LTValGTVal) thresholds on 8-bit samples.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// Replaces 8-bit samples above an upper bound or below a lower bound with per-channel values and
// keeps the rest. The public members fill a Bounds record through single_bound or double_bound,
// which check every argument before any pixel is written. map_image picks the channel count at run
// time, and map_rows sends each row either through a 16-byte vector form built by make_pattern or
// byte by byte through map_sample. Channels a member does not set keep bounds that match no
// sample, and AC4's fourth byte keeps its destination value.
constexpr int kCmpLess = 0;
// single_bound accepts only these two codes; any other returns ippStsNotSupportedModeErr before
// the pointers are even checked.
constexpr int kCmpGreater = 4;

// Per-channel bounds. Channel 3 (alpha of AC4) gets lt = 0 and gt = 255, which keep every sample.
struct Bounds {
    // Indexed by channel 0-3: lt and gt are the bounds, vlt and vgt the bytes written for samples
    // strictly below lt or strictly above gt.
    Ipp8u lt[4], vlt[4], gt[4], vgt[4];
};

// Strict comparisons make 0 and 255 unreachable bounds, since no byte is below 0 or above 255, so
// vlt and vgt are never read for a channel left at these defaults.
IP_INLINE void init_keep(Bounds& b) {
    for (int c = 0; c < 4; ++c) {
        b.lt[c] = 0;
        b.vlt[c] = 0;
        b.gt[c] = 255;
        b.vgt[c] = 0;
    }
}

// The upper bound wins: s > gt gives vgt before s < lt is looked at.
template <bool kLow, bool kHigh>
IP_INLINE Ipp8u map_sample(Ipp8u s, const Bounds& b, int c) {
    // Both tests are strict: with gt = 100, a sample of 100 stays 100 and 101 becomes vgt.
    if (kHigh && s > b.gt[c]) return b.vgt[c];
    if (kLow && s < b.lt[c]) return b.vlt[c];
    return s;
}

// The n bytes of a row, pixel by pixel.
template <int kCh, bool kLow, bool kHigh>
IP_INLINE void map_bytes_scalar(const Ipp8u* s, Ipp8u* d, size_t n, const Bounds& b) {
    // j steps by whole pixels, so n must be a multiple of kCh; for AC4 only channels 0-2 are
    // written and d[j + 3] is never touched.
    for (size_t j = 0; j < n; j += kCh)
        for (int c = 0; c < (kCh == 1 ? 1 : 3); ++c) d[j + c] = map_sample<kLow, kHigh>(s[j + c], b, c);
}

#if IP_ISA >= IP_ISA_SSE2
// Bounds laid out along 16 bytes of a row; the comparison bounds are biased by 0x80 so that
// the signed byte comparison of SSE2 orders them as unsigned values.
struct Pattern {
    __m128i lt, vlt, gt, vgt;
};

// Byte j of the pattern serves channel (firstByte + j) mod kCh. With kCh = 3 and firstByte = 16,
// bytes 0, 1, 2 take channels 1, 2, 0; for one or four channels 16 and 32 are multiples of kCh, so
// all three patterns match the first.
IP_INLINE Pattern make_pattern(const Bounds& b, int kCh, int firstByte) {
    Ipp8u lt[16], vlt[16], gt[16], vgt[16];
    for (int j = 0; j < 16; ++j) {
        int c = (firstByte + j) % kCh;
        // After the bias 10 becomes 0x8A (-118 signed) and 200 becomes 0x48 (72), so 10 < 200
        // still holds; the AC4 defaults 0 and 255 become -128 and 127, which no biased sample
        // passes strictly.
        lt[j] = Ipp8u(b.lt[c] ^ 0x80);
        vlt[j] = b.vlt[c];
        gt[j] = Ipp8u(b.gt[c] ^ 0x80);
        vgt[j] = b.vgt[c];
    }
    return Pattern{load16(lt), load16(vlt), load16(gt), load16(vgt)};
}

template <bool kLow, bool kHigh>
IP_INLINE __m128i map_vector(__m128i s, const Pattern& p) {
    // The sample is biased like the bounds so the comparisons order it as unsigned, while r starts
    // from the unbiased sample so unmatched bytes pass through unchanged.
    const __m128i sb = _mm_xor_si128(s, _mm_set1_epi8(char(0x80)));
    __m128i r = s;
    // The low mask is applied before the high mask, so where both fire the upper value wins, as in
    // map_sample.
    if (kLow) r = select(_mm_cmpgt_epi8(p.lt, sb), p.vlt, r);
    if (kHigh) r = select(_mm_cmpgt_epi8(sb, p.gt), p.vgt, r);
    return r;
}
#endif

template <int kCh, bool kLow, bool kHigh>
IP_INLINE void map_rows(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, const Bounds& b) {
    // With a height of 1 a row may hold more than 2^31 bytes.
    const size_t n = size_t(roi.width) * kCh;
#if IP_ISA >= IP_ISA_SSE2
    // The vector at byte j starts at channel j mod kCh: for three channels that is its phase.
    const Pattern p[3] = {make_pattern(b, kCh, 0), make_pattern(b, kCh, 16), make_pattern(b, kCh, 32)};
    const __m128i alpha = alpha_mask();
#endif
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = row_at(src, srcStep, y);
        Ipp8u* d = row_at(dst, dstStep, y);
#if IP_ISA >= IP_ISA_SSE2
        // A row of at least 16 bytes goes wholly through for_each_vector and skips the scalar
        // loop; a shorter row, such as 15 C1 pixels or 5 C3 pixels (15 bytes), takes
        // map_bytes_scalar.
        if (n >= 16) {
            if constexpr (kCh == 3) {
                for_each_vector<3>(d, n, [&](size_t j, int phase) IP_LAMBDA_INLINE {
                    // phase picks the pattern whose channel order matches the byte at which this
                    // vector starts.
                    return map_vector<kLow, kHigh>(load16(s + j), p[phase]);
                });
            } else {
                // Alpha bytes of AC4 take the destination's own bytes back.
                for_each_vector(d, n, [&](size_t j) IP_LAMBDA_INLINE {
                    const __m128i r = map_vector<kLow, kHigh>(load16(s + j), p[0]);
                    return kCh == 4 ? select(alpha, load16(d + j), r) : r;
                });
            }
            continue;
        }
#endif
        map_bytes_scalar<kCh, kLow, kHigh>(s, d, n, b);
    }
}

template <bool kLow, bool kHigh>
IP_INLINE void map_image(int channels, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi,
                         const Bounds& b) {
    // Any count other than 1 or 3 takes the four-byte AC4 path; the members here pass only 1, 3 or
    // 4.
    if (channels == 1) map_rows<1, kLow, kHigh>(src, srcStep, dst, dstStep, roi, b);
    else if (channels == 3) map_rows<3, kLow, kHigh>(src, srcStep, dst, dstStep, roi, b);
    else map_rows<4, kLow, kHigh>(src, srcStep, dst, dstStep, roi, b);
}

// Shared by every GTVal and LTVal member. `threshold` and `value` hold one entry per
// processed channel; for the one-channel members they point at the caller's scalars.
IP_INLINE IppStatus single_bound(int cmp, int channels, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep,
                                 IppiSize roi, const Ipp8u* threshold, const Ipp8u* value) {
    if (cmp != kCmpLess && cmp != kCmpGreater) return ippStsNotSupportedModeErr;
    if (!src || !dst) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    // The bound pointers are checked after size and step, so a null threshold with an empty ROI
    // reports ippStsSizeErr; the C1 members pass addresses of their own parameters, which are
    // never null.
    if (!threshold || !value) return ippStsNullPtrErr;
    Bounds b;
    init_keep(b);
    // AC4 sets three channels like C3; channel 3 keeps the bounds from init_keep.
    const int processed = channels == 1 ? 1 : 3;
    for (int c = 0; c < processed; ++c) {
        // Only one side is set; the other keeps its default, and its test is also compiled out by
        // the template arguments of map_image below.
        if (cmp == kCmpGreater) {
            b.gt[c] = threshold[c];
            b.vgt[c] = value[c];
        } else {
            b.lt[c] = threshold[c];
            b.vlt[c] = value[c];
        }
    }
    if (cmp == kCmpGreater) map_image<false, true>(channels, src, srcStep, dst, dstStep, roi, b);
    else map_image<true, false>(channels, src, srcStep, dst, dstStep, roi, b);
    return ippStsNoErr;
}

IP_INLINE IppStatus double_bound(int channels, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep,
                                 IppiSize roi, const Ipp8u* thresholdLT, const Ipp8u* valueLT,
                                 const Ipp8u* thresholdGT, const Ipp8u* valueGT) {
    if (!src || !dst) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (!thresholdLT || !valueLT || !thresholdGT || !valueGT) return ippStsNullPtrErr;
    const int processed = channels == 1 ? 1 : 3;
    // Equal bounds pass: with lt = gt = 128, samples below 128 take vlt, samples above take vgt,
    // and 128 stays. Only processed channels are checked, and a rejected call returns before any
    // destination byte is written.
    for (int c = 0; c < processed; ++c)
        if (thresholdGT[c] < thresholdLT[c]) return ippStsThresholdErr;
    Bounds b;
    init_keep(b);
    for (int c = 0; c < processed; ++c) {
        b.lt[c] = thresholdLT[c];
        b.vlt[c] = valueLT[c];
        b.gt[c] = thresholdGT[c];
        b.vgt[c] = valueGT[c];
    }
    // With gt >= lt no sample is both above gt and below lt, so the test order in map_sample
    // cannot change the result here.
    map_image<true, true>(channels, src, srcStep, dst, dstStep, roi, b);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiThreshold_GTVal_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                      Ipp8u threshold, Ipp8u value) {
    // The scalars are passed by address as one-entry arrays, the per-channel form single_bound
    // reads.
    return single_bound(kCmpGreater, 1, pSrc, srcStep, pDst, dstStep, roiSize, &threshold, &value);
}
IP_DEFINE(ippiThreshold_GTVal_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                      const Ipp8u threshold[3], const Ipp8u value[3]) {
    return single_bound(kCmpGreater, 3, pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}
IP_DEFINE(ippiThreshold_GTVal_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                       const Ipp8u threshold[3], const Ipp8u value[3]) {
    // Three thresholds for four-byte pixels: the fourth byte of each destination pixel is not
    // taken from the source.
    return single_bound(kCmpGreater, 4, pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}
IP_DEFINE(ippiThreshold_LTVal_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                      const Ipp8u threshold[3], const Ipp8u value[3]) {
    return single_bound(kCmpLess, 3, pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}
IP_DEFINE(ippiThreshold_LTVal_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                       const Ipp8u threshold[3], const Ipp8u value[3]) {
    return single_bound(kCmpLess, 4, pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}

IP_DEFINE(ippiThreshold_GTVal_8u_C1IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, Ipp8u threshold,
                                       Ipp8u value) {
    // The in-place members pass one buffer and one step as both source and destination, so they
    // return the same statuses as the members they call.
    return IP_VARIANT(ippiThreshold_GTVal_8u_C1R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold,
                                                  value);
}
IP_DEFINE(ippiThreshold_GTVal_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp8u threshold[3],
                                       const Ipp8u value[3]) {
    return IP_VARIANT(ippiThreshold_GTVal_8u_C3R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold,
                                                  value);
}
IP_DEFINE(ippiThreshold_GTVal_8u_AC4IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                        const Ipp8u threshold[3], const Ipp8u value[3]) {
    return IP_VARIANT(ippiThreshold_GTVal_8u_AC4R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold,
                                                   value);
}
IP_DEFINE(ippiThreshold_LTVal_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp8u threshold[3],
                                       const Ipp8u value[3]) {
    return IP_VARIANT(ippiThreshold_LTVal_8u_C3R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold,
                                                  value);
}
IP_DEFINE(ippiThreshold_LTVal_8u_AC4IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                        const Ipp8u threshold[3], const Ipp8u value[3]) {
    return IP_VARIANT(ippiThreshold_LTVal_8u_AC4R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold,
                                                   value);
}

IP_DEFINE(ippiThreshold_LTValGTVal_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                           IppiSize roiSize, Ipp8u thresholdLT, Ipp8u valueLT, Ipp8u thresholdGT,
                                           Ipp8u valueGT) {
    // As in the single-bound C1 member, the four scalars go by address as one-entry arrays.
    return double_bound(1, pSrc, srcStep, pDst, dstStep, roiSize, &thresholdLT, &valueLT, &thresholdGT, &valueGT);
}
IP_DEFINE(ippiThreshold_LTValGTVal_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                           IppiSize roiSize, const Ipp8u thresholdLT[3], const Ipp8u valueLT[3],
                                           const Ipp8u thresholdGT[3], const Ipp8u valueGT[3]) {
    return double_bound(3, pSrc, srcStep, pDst, dstStep, roiSize, thresholdLT, valueLT, thresholdGT, valueGT);
}
IP_DEFINE(ippiThreshold_LTValGTVal_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                            IppiSize roiSize, const Ipp8u thresholdLT[3], const Ipp8u valueLT[3],
                                            const Ipp8u thresholdGT[3], const Ipp8u valueGT[3]) {
    return double_bound(4, pSrc, srcStep, pDst, dstStep, roiSize, thresholdLT, valueLT, thresholdGT, valueGT);
}
// srcDstStep is checked once, inside the out-of-place member, under the same rules as srcStep and
// dstStep.
IP_DEFINE(ippiThreshold_LTValGTVal_8u_C1IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, Ipp8u thresholdLT,
                                            Ipp8u valueLT, Ipp8u thresholdGT, Ipp8u valueGT) {
    return IP_VARIANT(ippiThreshold_LTValGTVal_8u_C1R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize,
                                                       thresholdLT, valueLT, thresholdGT, valueGT);
}
IP_DEFINE(ippiThreshold_LTValGTVal_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                            const Ipp8u thresholdLT[3], const Ipp8u valueLT[3],
                                            const Ipp8u thresholdGT[3], const Ipp8u valueGT[3]) {
    return IP_VARIANT(ippiThreshold_LTValGTVal_8u_C3R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize,
                                                       thresholdLT, valueLT, thresholdGT, valueGT);
}
IP_DEFINE(ippiThreshold_LTValGTVal_8u_AC4IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                             const Ipp8u thresholdLT[3], const Ipp8u valueLT[3],
                                             const Ipp8u thresholdGT[3], const Ipp8u valueGT[3]) {
    return IP_VARIANT(ippiThreshold_LTValGTVal_8u_AC4R)(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize,
                                                        thresholdLT, valueLT, thresholdGT, valueGT);
}

} // namespace IP_NS
