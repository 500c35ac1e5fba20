// The resize entries: argument checks in the published order, the small-source mode fallbacks,
// the destination area, the mode's kernel and the frame of the edge modes; and the work-buffer
// size query.
#include "primitives/resize/resize_kernel.h"

namespace IP_NS {
namespace {

// The interpolation argument packs the mode in its low 30 bits and the two edge flags in the top
// two; both flags at once is an interpolation error.
constexpr Ipp32u kSmoothEdge = 0x80000000u, kSubpixelEdge = 0x40000000u, kModeBits = 0x3FFFFFFFu;

// Accepted modes, as the switch below dispatches them: 1 nearest, 2 linear, 4 to 7 the cubic
// kernels, 8 supersampling, 16 Lanczos.
IP_INLINE bool known_mode(Ipp32u mode) {
    return mode == 1 || mode == 2 || (mode >= 4 && mode <= 8) || mode == 16;
}

IP_INLINE bool bad_rect(IppiRect r) { return r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0; }

// The frame pixel (x, y) from the computed pixel (ix, iy) at coverage c.
template <int N>
IP_INLINE void edge_pixel(const ResizeJob& j, int x, int y, int ix, int iy, Ipp32f c, bool smooth) {
    // p is the frame pixel being written and q the computed area pixel beside it; q always lies
    // inside the area, so frame pixels never read each other.
    Ipp8u* p = row_at(j.dst, j.dstStep, y) + std::ptrdiff_t(x) * N;
    const Ipp8u* q = row_at(j.dst, j.dstStep, iy) + std::ptrdiff_t(ix) * N;
    for (int k = 0; k < N; ++k) {
        const Ipp32f inner = Ipp32f(q[k]), old = Ipp32f(p[k]);
        // Smooth moves the old destination value toward the inner one by c, while the other edge
        // mode scales the inner value by c. For example, inner 200, old 100 and c 0.25 give 125
        // and 50.
        p[k] = float_to_byte(smooth ? f32(old + f32(f32(inner - old) * c)) : f32(inner * c));
    }
}

// Sides in the order top (with its corners), bottom (with its corners), left, right; a side only
// when its coverage lies strictly between 0 and 1, a corner only when both of its sides do.
template <int N>
void edge_frame(const ResizeJob& j, const IpResizeArea& a, bool smooth) {
    // Coverages come from the unrounded clipped bounds: x0f 0.3 and x1f 20.3 give cl 0.7 and cr
    // 0.3. With a partial left side, x0 - 1 is floor(x0f), which stays inside the destination ROI
    // because x0f was clipped to its integer start.
    const Ipp32f cl = ip_resize_cover_before(a.x0f), cr = ip_resize_cover_after(a.x1f);
    const Ipp32f ct = ip_resize_cover_before(a.y0f), cb = ip_resize_cover_after(a.y1f);
    auto partial = [](Ipp32f c) { return c > 0.0f && c < 1.0f; };
    const bool left = partial(cl), right = partial(cr);
    for (int side = 0; side < 2; ++side) {
        const Ipp32f c = side == 0 ? ct : cb;
        if (!partial(c)) continue;
        // The top frame row copies the first area row and the bottom one the last; each corner
        // takes the product of both coverages.
        const int y = side == 0 ? a.y0 - 1 : a.y1, iy = side == 0 ? a.y0 : a.y1 - 1;
        if (left) edge_pixel<N>(j, a.x0 - 1, y, a.x0, iy, f32(cl * c), smooth);
        for (int x = a.x0; x < a.x1; ++x) edge_pixel<N>(j, x, y, x, iy, c, smooth);
        if (right) edge_pixel<N>(j, a.x1, y, a.x1 - 1, iy, f32(cr * c), smooth);
    }
    // The side columns cover rows y0 to y1 only, so no corner is written twice.
    if (left)
        for (int y = a.y0; y < a.y1; ++y) edge_pixel<N>(j, a.x0 - 1, y, a.x0, y, cl, smooth);
    if (right)
        for (int y = a.y0; y < a.y1; ++y) edge_pixel<N>(j, a.x1, y, a.x1 - 1, y, cr, smooth);
}

// Checks run in a fixed order, so a call with several faults reports the first: pointers, sizes,
// factors, interpolation, the mode 8 rule, then the ROI origin.
template <int N>
IppStatus resize_sqr_pixel(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                           int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                           double yShift, int interpolation, Ipp8u* pBuffer) {
    if (!pSrc || !pDst || !pBuffer) return ippStsNullPtrErr;
    if (srcSize.width <= 0 || srcSize.height <= 0 || bad_rect(srcRoi) || bad_rect(dstRoi)) return ippStsSizeErr;
    // NaN is no factor either: it would reach the integer conversions of the geometry.
    if (!(xFactor > 0.0) || !(yFactor > 0.0)) return ippStsResizeFactorErr;
    const Ipp32u flags = Ipp32u(interpolation) & ~kModeBits;
    Ipp32u mode = Ipp32u(interpolation) & kModeBits;
    if (!known_mode(mode) || flags == (kSmoothEdge | kSubpixelEdge)) return ippStsInterpolationErr;
    if (mode == 8 && (xFactor >= 1.0 || yFactor >= 1.0)) return ippStsResizeFactorErr;
    // The ROI may run past the source's right or bottom edge, since ip_resize_area clips it, but
    // its origin must lie inside.
    if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return ippStsWrongIntersectROI;

    // Too few pixels for the taps: Lanczos falls back to cubic, the cubics to linear. Values
    // carrying an edge flag keep their mode.
    if (interpolation == 16 && (srcSize.width < 6 || srcSize.height < 6)) mode = 4;
    // The fallbacks chain: a plain Lanczos request on a 3-pixel-wide source becomes 4 above and
    // then 2 here.
    if (flags == 0 && (srcSize.width < 4 || srcSize.height < 4) && mode >= 4 && mode <= 7) mode = 2;

    // An empty area after clipping returns ippStsNoOperation before any destination pixel is
    // written.
    IpResizeArea area;
    if (!ip_resize_area(srcSize, srcRoi, dstRoi, xFactor, yFactor, xShift, yShift, flags != 0, &area))
        return ippStsNoOperation;

    // The supersampling buffer: 8 N A16(source ROI width) bytes after the 16 that alignment may take.
    const size_t superBytes = size_t(8) * N * ((size_t(srcRoi.width) + 15) & ~size_t(15));
    // For example, a 100-pixel-wide ROI with three channels gives 8 * 3 * 112 = 2688 bytes,
    // matching the buffer query for mode 8. The job carries the whole source size, not the ROI.
    const ResizeJob job{pSrc,    srcStep, srcSize.width, srcSize.height, pDst,    dstStep, area.x0,
                        area.x1, area.y0, area.y1,       xFactor,        yFactor, xShift,  yShift,
                        align_ptr(pBuffer, 16), mode == 8 ? superBytes : 0};
    // The default branch takes modes 4 to 7, the only values left after the checks and fallbacks;
    // the mode then picks the cubic kernel.
    switch (mode) {
    case 1: resize_nearest(job, N); break;
    case 2: resize_linear(job, N); break;
    case 8: resize_super(job, N); break;
    case 16: resize_lanczos(job, N); break;
    default: resize_cubic(job, N, int(mode)); break;
    }
    // The frame runs after the kernel because it reads the computed area pixels; kSmoothEdge alone
    // selects blending, and kSubpixelEdge alone selects scaling.
    if (flags) edge_frame<N>(job, area, flags == kSmoothEdge);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiResizeSqrPixel_8u_C1R)(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                     int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                                     double yShift, int interpolation, Ipp8u* pBuffer) {
    return resize_sqr_pixel<1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                               yShift, interpolation, pBuffer);
}
IP_DEFINE(ippiResizeSqrPixel_8u_C3R)(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                     int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                                     double yShift, int interpolation, Ipp8u* pBuffer) {
    return resize_sqr_pixel<3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                               yShift, interpolation, pBuffer);
}
IP_DEFINE(ippiResizeSqrPixel_8u_C4R)(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                     int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                                     double yShift, int interpolation, Ipp8u* pBuffer) {
    return resize_sqr_pixel<4>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                               yShift, interpolation, pBuffer);
}

// Sizes come from the destination ROI, which bounds the computed area; supersampling is the
// exception and sizes from the source ROI width. The source size is not an argument here, so the
// small-source fallbacks must fit the requested mode's buffer.
IP_DEFINE(ippiResizeGetBufSize)(IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation, int* pSize) {
    if (!pSize) return ippStsNullPtrErr;
    if (bad_rect(srcRoi) || bad_rect(dstRoi)) return ippStsSizeErr;
    if (nChannel != 1 && nChannel != 3 && nChannel != 4) return ippStsNumChannelsErr;
    const Ipp32u mode = Ipp32u(interpolation) & kModeBits;
    if (!known_mode(mode) || (Ipp32u(interpolation) & ~kModeBits) == (kSmoothEdge | kSubpixelEdge))
        return ippStsInterpolationErr;
    const Ipp64s w = dstRoi.width, h = dstRoi.height;
    auto a = [](Ipp64s n, Ipp64s align) { return WorkBytes(n).aligned(align); };
    const WorkBytes tables = 4 * (a(w, 16) + a(h, 16));
    WorkBytes bytes;
    switch (mode) {
    case 1: bytes = tables; break;
    case 2: bytes = tables + 4 * (a(w, 64) + a(h, 64)) + 4 * nChannel * a(2 * w + 64, 64); break;
    case 8: bytes = 8 * nChannel * a(srcRoi.width, 16); break;
    case 16:
        bytes = tables + 4 * (a(w, 32) + a(h, 32)) + 4 * nChannel * a(6 * w + 160, 32) + 4 * a(6 * w + 160, 32) +
                4 * a(6 * h + 160, 32);
        break;
    default:
        bytes = tables + 4 * (a(w, 32) + a(h, 32)) + 4 * nChannel * a(4 * w + 192, 64) + 4 * a(4 * w + 96, 32) +
                4 * a(4 * h + 96, 32);
        break;
    }
    // The extra 16 bytes cover what align_ptr may skip at the start of pBuffer.
    return write_size(bytes + WorkBytes(16), pSize);
}

} // namespace IP_NS
