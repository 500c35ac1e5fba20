// Shared by the colour kernel sources: includes in the order kernels need (standard and
// intrinsics headers before kernel.h), argument checks, 16-pixel block loads and stores
// for the SIMD builds and the row driver that runs a conversion over an image.
#ifndef IP_COLOR_KERNEL_H
#define IP_COLOR_KERNEL_H

#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/color/color_tables.h"

namespace IP_NS {
namespace {

IP_INLINE IppStatus check_images(const void* src, const void* dst, IppiSize roi) {
    if (!src || !dst) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    return ippStsNoErr;
}


IP_INLINE int max3(int a, int b, int c) {
    int m = a > b ? a : b;
    return m > c ? m : c;
}
IP_INLINE int min3(int a, int b, int c) {
    int m = a < b ? a : b;
    return m < c ? m : c;
}

// Pixels per SIMD block: every SIMD conversion works on 16 pixels at a time.
constexpr size_t kBlock = 16;

#if IP_ISA >= IP_ISA_SSE2

// Sixteen pixels as three planes of bytes (R, G, B or the three components of another space).
struct Planes {
    __m128i c0, c1, c2;
};


#if IP_ISA < IP_ISA_SSSE3
// Moves byte i of the 48 bytes a:b:c to position 2i mod 47 (byte 47 stays); four steps move
// byte 3p + c of interleaved pixels to 16c + p, i.e. split them into planes.
IP_INLINE void spread_step(__m128i& a, __m128i& b, __m128i& c) {
    __m128i t0 = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
    __m128i t1 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
    __m128i t2 = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
    a = t0;
    b = t1;
    c = t2;
}

// The inverse step: the even bytes of a:b:c, then the odd ones.
IP_INLINE void gather_step(__m128i& a, __m128i& b, __m128i& c) {
    __m128i t0 = low_bytes_i16(a, b);
    __m128i t1 = _mm_packus_epi16(_mm_and_si128(c, _mm_set1_epi16(0x00FF)), _mm_srli_epi16(a, 8));
    __m128i t2 = _mm_packus_epi16(_mm_srli_epi16(b, 8), _mm_srli_epi16(c, 8));
    a = t0;
    b = t1;
    c = t2;
}

// Moves byte i of the 64 bytes a:b:c:d to position 2i mod 63; four steps split four channels.
IP_INLINE void spread4_step(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    __m128i t0 = _mm_unpacklo_epi8(a, c);
    __m128i t1 = _mm_unpackhi_epi8(a, c);
    __m128i t2 = _mm_unpacklo_epi8(b, d);
    __m128i t3 = _mm_unpackhi_epi8(b, d);
    a = t0;
    b = t1;
    c = t2;
    d = t3;
}
#endif

IP_INLINE Planes load_c3(const Ipp8u* p) {
    __m128i a = load16(p), b = load16(p + 16), c = load16(p + 32);
#if IP_ISA >= IP_ISA_SSSE3
    const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    Planes out;
    out.c0 = _mm_or_si128(_mm_or_si128(shuffle_bytes(a, r0), shuffle_bytes(b, r1)), shuffle_bytes(c, r2));
    out.c1 = _mm_or_si128(_mm_or_si128(shuffle_bytes(a, g0), shuffle_bytes(b, g1)), shuffle_bytes(c, g2));
    out.c2 = _mm_or_si128(_mm_or_si128(shuffle_bytes(a, b0), shuffle_bytes(b, b1)), shuffle_bytes(c, b2));
    return out;
#else
    spread_step(a, b, c);
    spread_step(a, b, c);
    spread_step(a, b, c);
    spread_step(a, b, c);
    return Planes{a, b, c};
#endif
}

IP_INLINE void store_c3(Ipp8u* p, const Planes& v) {
#if IP_ISA >= IP_ISA_SSSE3
    const __m128i a0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    const __m128i a1 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i a2 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i b0 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i b1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i b2 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i c0 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i c1 = _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i c2 = _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
    store16(p, _mm_or_si128(_mm_or_si128(shuffle_bytes(v.c0, a0), shuffle_bytes(v.c1, a1)),
                            shuffle_bytes(v.c2, a2)));
    store16(p + 16, _mm_or_si128(_mm_or_si128(shuffle_bytes(v.c0, b0), shuffle_bytes(v.c1, b1)),
                                 shuffle_bytes(v.c2, b2)));
    store16(p + 32, _mm_or_si128(_mm_or_si128(shuffle_bytes(v.c0, c0), shuffle_bytes(v.c1, c1)),
                                 shuffle_bytes(v.c2, c2)));
#else
    __m128i a = v.c0, b = v.c1, c = v.c2;
    gather_step(a, b, c);
    gather_step(a, b, c);
    gather_step(a, b, c);
    gather_step(a, b, c);
    store16(p, a);
    store16(p + 16, b);
    store16(p + 32, c);
#endif
}

// Four-byte pixels: the fourth byte is loaded with the others but never used.
IP_INLINE Planes load_ac4(const Ipp8u* p) {
    __m128i a = load16(p), b = load16(p + 16), c = load16(p + 32), d = load16(p + 48);
#if IP_ISA >= IP_ISA_SSSE3
    const __m128i split = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    a = shuffle_bytes(a, split);
    b = shuffle_bytes(b, split);
    c = shuffle_bytes(c, split);
    d = shuffle_bytes(d, split);
    __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
    __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
    return Planes{_mm_unpacklo_epi64(ab0, cd0), _mm_unpackhi_epi64(ab0, cd0), _mm_unpacklo_epi64(ab1, cd1)};
#else
    spread4_step(a, b, c, d);
    spread4_step(a, b, c, d);
    spread4_step(a, b, c, d);
    spread4_step(a, b, c, d);
    return Planes{a, b, c};
#endif
}

// Writes three bytes per four-byte pixel: the destination's fourth byte is neither read nor written.
IP_INLINE void store_ac4(Ipp8u* p, const Planes& v) {
    __m128i rg0 = _mm_unpacklo_epi8(v.c0, v.c1), rg1 = _mm_unpackhi_epi8(v.c0, v.c1);
    __m128i bb0 = _mm_unpacklo_epi8(v.c2, v.c2), bb1 = _mm_unpackhi_epi8(v.c2, v.c2);
    alignas(16) Ipp8u px[64];
    _mm_store_si128(reinterpret_cast<__m128i*>(px), _mm_unpacklo_epi16(rg0, bb0));
    _mm_store_si128(reinterpret_cast<__m128i*>(px + 16), _mm_unpackhi_epi16(rg0, bb0));
    _mm_store_si128(reinterpret_cast<__m128i*>(px + 32), _mm_unpacklo_epi16(rg1, bb1));
    _mm_store_si128(reinterpret_cast<__m128i*>(px + 48), _mm_unpackhi_epi16(rg1, bb1));
    for (int i = 0; i < 64; i += 4) __builtin_memcpy(p + i, px + i, 3);
}

template <int Ch>
IP_INLINE Planes load_block(const Ipp8u* p) {
    if constexpr (Ch == 3) return load_c3(p);
    else return load_ac4(p);
}

template <int Ch>
IP_INLINE void store_block(Ipp8u* p, const Planes& v) {
    if constexpr (Ch == 1) store16(p, v.c0);
    else if constexpr (Ch == 3) store_c3(p, v);
    else store_ac4(p, v);
}

#endif // IP_ISA >= IP_ISA_SSE2

// Runs a conversion over an image. Op::block converts 16 pixels given as byte planes; Op::pixel
// converts one pixel: the generic build, and rows shorter than a block in the SIMD builds.
template <int SrcCh, int DstCh, class Op>
IP_INLINE void convert_image(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, const Op& op) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = row_at(src, srcStep, y);
        Ipp8u* d = row_at(dst, dstStep, y);
#if IP_ISA >= IP_ISA_SSE2
        if (size_t(roi.width) >= kBlock) {
            for_each_block<kBlock>(
                size_t(roi.width), [&](size_t x) IP_LAMBDA_INLINE { return op.block(load_block<SrcCh>(s + x * SrcCh)); },
                [&](size_t x, const Planes& p) IP_LAMBDA_INLINE { store_block<DstCh>(d + x * DstCh, p); });
            continue;
        }
#endif
        for (int x = 0; x < roi.width; ++x) op.pixel(s + x * SrcCh, d + x * DstCh);
    }
}

// The whole body of a conversion primitive: the argument checks, then the conversion.
template <int SrcCh, int DstCh, class Op>
IP_INLINE IppStatus check_and_convert(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
    IppStatus st = check_images(pSrc, pDst, roi);
    if (st != ippStsNoErr) return st;
    convert_image<SrcCh, DstCh>(pSrc, srcStep, pDst, dstStep, roi, Op());
    return ippStsNoErr;
}

} // namespace
} // namespace IP_NS

#endif
