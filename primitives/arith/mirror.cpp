// Mirroring about the horizontal axis, the vertical axis or both, not in place and in place.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// P = 1 (C1), 3 (C3) or 4 (AC4: bytes 0-2 move, byte 3 of every destination pixel stays).
template <int P>
struct Pixel {
    static constexpr int kMoved = P == 4 ? 3 : P;
    static IP_INLINE void copy(Ipp8u* d, const Ipp8u* s) {
        for (int c = 0; c < kMoved; ++c) d[c] = s[c];
    }
    static IP_INLINE void swap(Ipp8u* a, Ipp8u* b) {
        for (int c = 0; c < kMoved; ++c) {
            Ipp8u t = a[c];
            a[c] = b[c];
            b[c] = t;
        }
    }
};

#if IP_ISA >= IP_ISA_SSE2
#define IP_MIRROR_SIMD 1
// Reverses the pixel order of a chunk: 16 C1 pixels, 4 AC4 pixels (one vector) or, with byte
// shuffles, 16 C3 pixels (three vectors).
template <int P>
struct Reverser {
    static constexpr bool kAvailable = P != 3 || IP_ISA >= IP_ISA_SSSE3;
    static constexpr size_t kPixels = P == 4 ? 4 : 16;
    struct Chunk {
        __m128i a, b, c; // b and c only for C3
    };
#if IP_ISA >= IP_ISA_SSSE3
    // C3: output byte q takes input byte 45 - 3 (q / 3) + q % 3; m[src][dst] picks the bytes of
    // input vector src that land in output vector dst (unused pairs stay zero). C1: m[0][0].
    __m128i m[3][3];
    Reverser() {
        for (int src = 0; src < 3; ++src)
            for (int dst = 0; dst < 3; ++dst) {
                signed char bytes[16];
                for (int k = 0; k < 16; ++k) {
                    const int q = 16 * dst + k, from = 45 - 3 * (q / 3) + q % 3;
                    bytes[k] = static_cast<signed char>(P == 1 ? 15 - k : from / 16 == src ? from % 16 : -1);
                }
                m[src][dst] = load16(bytes);
            }
    }
#endif
    IP_INLINE Chunk load(const Ipp8u* p) const {
        Chunk c;
        c.a = load16(p);
        if constexpr (P == 3) {
            c.b = load16(p + 16);
            c.c = load16(p + 32);
        } else {
            c.b = c.c = c.a;
        }
        return c;
    }
    // Stores the reversed chunk; for AC4 the alpha bytes come from `own`, the destination's own.
    IP_INLINE void store_reversed(Ipp8u* p, const Chunk& in, const Chunk& own) const {
        if constexpr (P == 4) {
            store16(p, select(alpha_mask(), own.a, _mm_shuffle_epi32(in.a, 0x1B)));
        } else if constexpr (P == 1) {
#if IP_ISA >= IP_ISA_SSSE3
            store16(p, shuffle_bytes(in.a, m[0][0]));
#else
            __m128i v = _mm_shuffle_epi32(in.a, 0x1B);
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
            store16(p, _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
#endif
        } else {
#if IP_ISA >= IP_ISA_SSSE3
            // Output vector 0 draws on inputs 1 and 2, vector 1 on all three, vector 2 on 0 and 1.
            store16(p, _mm_or_si128(shuffle_bytes(in.c, m[2][0]), shuffle_bytes(in.b, m[1][0])));
            store16(p + 16, _mm_or_si128(_mm_or_si128(shuffle_bytes(in.a, m[0][1]), shuffle_bytes(in.b, m[1][1])),
                                         shuffle_bytes(in.c, m[2][1])));
            store16(p + 32, _mm_or_si128(shuffle_bytes(in.a, m[0][2]), shuffle_bytes(in.b, m[1][2])));
#endif
        }
    }
};
#else
#define IP_MIRROR_SIMD 0
template <int P>
struct Reverser {};
#endif

// d = s reversed; distinct rows.
template <int P, class R>
IP_INLINE void reverse_copy_row(const Ipp8u* s, Ipp8u* d, size_t w, [[maybe_unused]] const R& r) {
#if IP_MIRROR_SIMD
    if constexpr (R::kAvailable) {
        if (w >= R::kPixels) {
            constexpr size_t k = R::kPixels;
            for_each_block<k>(
                w, [&](size_t x) IP_LAMBDA_INLINE { return r.load(s + (w - x - k) * P); },
                [&](size_t x, const typename R::Chunk& in) IP_LAMBDA_INLINE {
                    Ipp8u* q = d + x * P;
                    r.store_reversed(q, in, P == 4 ? r.load(q) : typename R::Chunk{});
                });
            return;
        }
    }
#endif
    for (size_t x = 0; x < w; ++x) Pixel<P>::copy(d + x * P, s + (w - 1 - x) * P);
}

// One row reversed in place: chunks swapped from both ends, the middle pixel by pixel.
template <int P, class R>
IP_INLINE void reverse_row_in_place(Ipp8u* row, size_t w, [[maybe_unused]] const R& r) {
    size_t x = 0;
#if IP_MIRROR_SIMD
    if constexpr (R::kAvailable) {
        const size_t k = R::kPixels;
        for (; 2 * (x + k) <= w; x += k) {
            Ipp8u* left = row + x * P;
            Ipp8u* right = row + (w - x - k) * P;
            typename R::Chunk a = r.load(left), b = r.load(right);
            r.store_reversed(left, b, a);
            r.store_reversed(right, a, b);
        }
    }
#endif
    for (; x + 1 < w - x; ++x) Pixel<P>::swap(row + x * P, row + (w - 1 - x) * P);
}

// Rows a and b (distinct) become b reversed and a reversed.
template <int P, class R>
IP_INLINE void reverse_swap_rows(Ipp8u* a, Ipp8u* b, size_t w, [[maybe_unused]] const R& r) {
    size_t x = 0;
#if IP_MIRROR_SIMD
    if constexpr (R::kAvailable) {
        const size_t k = R::kPixels;
        for (; x + k <= w; x += k) {
            Ipp8u* pa = a + x * P;
            Ipp8u* pb = b + (w - x - k) * P;
            typename R::Chunk ca = r.load(pa), cb = r.load(pb);
            r.store_reversed(pa, cb, ca);
            r.store_reversed(pb, ca, cb);
        }
    }
#endif
    for (; x < w; ++x) Pixel<P>::swap(a + x * P, b + (w - 1 - x) * P);
}

template <int P>
IP_INLINE void copy_row(const Ipp8u* s, Ipp8u* d, size_t w) {
    if (P == 4) copy_ac4_row(s, d, w);
    else copy_bytes(d, s, w * P);
}

template <int P>
IP_INLINE void swap_rows(Ipp8u* a, Ipp8u* b, size_t w) {
    const size_t n = w * P;
    size_t i = 0;
#if IP_MIRROR_SIMD
    const __m128i keep = P == 4 ? alpha_mask() : _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i va = load16(a + i), vb = load16(b + i);
        store16(a + i, select(keep, va, vb));
        store16(b + i, select(keep, vb, va));
    }
#endif
    if (P == 4) {
        for (; i < n; i += 4) Pixel<4>::swap(a + i, b + i);
    } else {
        for (; i < n; ++i) Pixel<1>::swap(a + i, b + i);
    }
}

IP_INLINE IppStatus mirror_checks(const void* s, const void* d, IppiSize roi, IppiAxis flip) {
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (flip != ippAxsHorizontal && flip != ippAxsVertical && flip != ippAxsBoth) return ippStsMirrorFlipErr;
    if (flip != ippAxsVertical && roi.height < 2) return ippStsSizeErr;
    if (flip != ippAxsHorizontal && roi.width < 2) return ippStsSizeErr;
    return ippStsNoErr;
}

template <int P>
IP_INLINE IppStatus mirror(const Ipp8u* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, IppiAxis flip) {
    if (IppStatus st = mirror_checks(s, d, roi, flip)) return st;
    const size_t w = size_t(roi.width);
    const int h = roi.height;
    const Reverser<P> r{};
    for (int y = 0; y < h; ++y) {
        const Ipp8u* from = row_at(s, sStep, flip == ippAxsVertical ? y : h - 1 - y);
        Ipp8u* to = row_at(d, dStep, y);
        if (flip == ippAxsHorizontal) copy_row<P>(from, to, w);
        else reverse_copy_row<P>(from, to, w, r);
    }
    return ippStsNoErr;
}

// Pairs are swapped: rows with rows (flip 0), pixels with pixels (flip 1), or rows with reversed
// rows (flip 2), where the middle row of an odd height is reversed as well.
template <int P>
IP_INLINE IppStatus mirror_in_place(Ipp8u* p, int step, IppiSize roi, IppiAxis flip) {
    if (IppStatus st = mirror_checks(p, p, roi, flip)) return st;
    const size_t w = size_t(roi.width);
    const int h = roi.height;
    const Reverser<P> r{};
    if (flip == ippAxsVertical) {
        for (int y = 0; y < h; ++y) reverse_row_in_place<P>(row_at(p, step, y), w, r);
        return ippStsNoErr;
    }
    for (int y = 0; y < h / 2; ++y) {
        Ipp8u* a = row_at(p, step, y);
        Ipp8u* b = row_at(p, step, h - 1 - y);
        if (flip == ippAxsHorizontal) swap_rows<P>(a, b, w);
        else reverse_swap_rows<P>(a, b, w, r);
    }
    if (flip == ippAxsBoth && (h & 1)) reverse_row_in_place<P>(row_at(p, step, h / 2), w, r);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiMirror_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAxis flip) {
    return mirror<1>(pSrc, srcStep, pDst, dstStep, roiSize, flip);
}
IP_DEFINE(ippiMirror_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAxis flip) {
    return mirror<3>(pSrc, srcStep, pDst, dstStep, roiSize, flip);
}
IP_DEFINE(ippiMirror_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAxis flip) {
    return mirror<4>(pSrc, srcStep, pDst, dstStep, roiSize, flip);
}
IP_DEFINE(ippiMirror_8u_C1IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiAxis flip) {
    return mirror_in_place<1>(pSrcDst, srcDstStep, roiSize, flip);
}
IP_DEFINE(ippiMirror_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiAxis flip) {
    return mirror_in_place<3>(pSrcDst, srcDstStep, roiSize, flip);
}
IP_DEFINE(ippiMirror_8u_AC4IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiAxis flip) {
    return mirror_in_place<4>(pSrcDst, srcDstStep, roiSize, flip);
}

} // namespace IP_NS
