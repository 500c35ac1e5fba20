// Supersampling: each destination pixel is the coverage-weighted sum of the source pixels
// under its preimage, scaled by xFactor x yFactor. With whole reduction ratios every coverage
// is 0 or 1 and the sums are exact integers rounded half up; ratio pairs from 2, 4, 8 and 16
// have block routines with the ratios fixed at compile time, summing 16-bit columns (ratio 2
// across straight from the rows). Fractional ratios sum rows, then columns, in single precision
// in one fixed order that every build follows.
#include "primitives/resize/resize_kernel.h"

namespace IP_NS {
namespace {

IP_INLINE Ipp8u* dst_pixel(const ResizeJob& j, int x, int y, int n) {
    return row_at(j.dst, j.dstStep, y) + std::ptrdiff_t(x) * n;
}

// Whole ratios: destination x covers source columns x kx - ox ... + kx - 1, edge replicated.
// KX, KY fixed (block routines) or 0 (the general routine, ratios kx, ky).
template <int N, int KX, int KY>
void whole(const ResizeJob& j, int kx, int ox, int ky, int oy) {
    if (KX) kx = KX;
    if (KY) ky = KY;
    const Ipp64u k2 = 2 * Ipp64u(kx) * Ipp64u(ky);
    const int sw = j.srcWidth, sh = j.srcHeight;
    for (int y = j.y0; y < j.y1; ++y) {
        const Ipp64s fy = Ipp64s(y) * ky - oy;
        const bool rowsInside = fy >= 0 && fy + ky <= sh;
        for (int x = j.x0; x < j.x1; ++x) {
            const Ipp64s fx = Ipp64s(x) * kx - ox;
            Ipp64u sum[N] = {};
            if (rowsInside && fx >= 0 && fx + kx <= sw) {
                for (int r = 0; r < ky; ++r) {
                    const Ipp8u* s = row_at(j.src, j.srcStep, int(fy) + r) + std::ptrdiff_t(fx) * N;
                    Ipp32u part[N] = {};
                    for (int i = 0; i < kx; ++i)
                        for (int c = 0; c < N; ++c) part[c] += s[i * N + c];
                    for (int c = 0; c < N; ++c) sum[c] += part[c];
                }
            } else {
                for (int r = 0; r < ky; ++r) {
                    const Ipp64s ry = fy + r;
                    const Ipp8u* s = row_at(j.src, j.srcStep, ry < 0 ? 0 : ry >= sh ? sh - 1 : int(ry));
                    for (int i = 0; i < kx; ++i) {
                        const Ipp64s cx = fx + i;
                        const Ipp8u* p = s + std::ptrdiff_t(cx < 0 ? 0 : cx >= sw ? sw - 1 : cx) * N;
                        for (int c = 0; c < N; ++c) sum[c] += p[c];
                    }
                }
            }
            Ipp8u* d = dst_pixel(j, x, y, N);
            for (int c = 0; c < N; ++c) d[c] = Ipp8u((2 * sum[c] + k2 / 2) / k2);
        }
    }
}

// Fractional ratios, the fallback for column spans wider than the work buffer: per pixel, each
// source row's coverage-weighted sum, then those sums weighted by the row coverages.
template <int N>
void fractional_pixels(const ResizeJob& j, int x0, int x1) {
    const Ipp32f scale = ip_resize_area_scale(j.xFactor, j.yFactor);
    for (int y = j.y0; y < j.y1; ++y) {
        IpResizeSpan sy;
        ip_resize_span(y, j.yFactor, j.yShift, j.srcHeight, &sy);
        for (int x = x0; x < x1; ++x) {
            IpResizeSpan sx;
            ip_resize_span(x, j.xFactor, j.xShift, j.srcWidth, &sx);
            Ipp32f acc[N] = {};
            for (int r = sy.lo; r <= sy.hi; ++r) {
                const Ipp32f ay = r == sy.lo ? sy.wlo : r == sy.hi ? sy.whi : 1.0f;
                const Ipp8u* s = row_at(j.src, j.srcStep, r);
                for (int c = 0; c < N; ++c) {
                    Ipp32f rs = f32(sx.wlo * Ipp32f(s[sx.lo * N + c]));
                    if (sx.hi > sx.lo) {
                        Ipp32s mid = 0;
                        for (int i = sx.lo + 1; i < sx.hi; ++i) mid += s[i * N + c];
                        rs = f32(rs + Ipp32f(mid));
                        rs = f32(rs + f32(sx.whi * Ipp32f(s[sx.hi * N + c])));
                    }
                    acc[c] = f32(acc[c] + f32(ay * rs));
                }
            }
            Ipp8u* d = dst_pixel(j, x, y, N);
            for (int c = 0; c < N; ++c) {
                const Ipp32f v = f32(f32(acc[c] * scale) + 0.5f);
                d[c] = v >= 255.0f ? Ipp8u(255) : v > 0.0f ? Ipp8u(int(v)) : Ipp8u(0);
            }
        }
    }
}

// Fractional ratios in strips of kStrip destination columns (their spans computed once per
// strip): per destination row, the coverage-weighted sum of its source rows for every source
// column of the strip (v: lo weighted, the rows between summed as integers, hi weighted), then
// per pixel the coverage-weighted sum of its columns of v, each in single precision in that order.
constexpr int kStrip = 64;

IP_INLINE Ipp8u area_byte(Ipp32f sum, Ipp32f scale) {
    const Ipp32f v = f32(f32(sum * scale) + 0.5f);
    return v >= 255.0f ? Ipp8u(255) : v > 0.0f ? Ipp8u(int(v)) : Ipp8u(0);
}

IP_INLINE void strip_rows(const ResizeJob& j, const IpResizeSpan& sy, size_t from, size_t n, Ipp32f* v) {
    const Ipp8u* lo = row_at(j.src, j.srcStep, sy.lo) + from;
    const Ipp8u* hi = row_at(j.src, j.srcStep, sy.hi) + from;
    size_t i = 0;
#if IP_ISA >= IP_ISA_SSE2
    const __m128 wlo = _mm_set1_ps(sy.wlo), whi = _mm_set1_ps(sy.whi);
    for (; i + 4 <= n; i += 4) {
        __m128 a = _mm_mul_ps(wlo, _mm_cvtepi32_ps(load4_u8_to_i32(lo + i)));
        if (sy.hi > sy.lo) {
            __m128i mid = _mm_setzero_si128();
            for (int r = sy.lo + 1; r < sy.hi; ++r)
                mid = _mm_add_epi32(mid, load4_u8_to_i32(row_at(j.src, j.srcStep, r) + from + i));
            a = _mm_add_ps(a, _mm_cvtepi32_ps(mid));
            a = _mm_add_ps(a, _mm_mul_ps(whi, _mm_cvtepi32_ps(load4_u8_to_i32(hi + i))));
        }
        store4f(v + i, a);
    }
#endif
    for (; i < n; ++i) {
        Ipp32f a = f32(sy.wlo * Ipp32f(lo[i]));
        if (sy.hi > sy.lo) {
            Ipp32s mid = 0;
            for (int r = sy.lo + 1; r < sy.hi; ++r) mid += row_at(j.src, j.srcStep, r)[from + i];
            a = f32(a + Ipp32f(mid));
            a = f32(a + f32(sy.whi * Ipp32f(hi[i])));
        }
        v[i] = a;
    }
}

template <int N>
void fractional(const ResizeJob& j) {
    const Ipp32f scale = ip_resize_area_scale(j.xFactor, j.yFactor);
    // Four floats of slack for the junk lane of three-channel vectors.
    const size_t capacity = j.workSize / sizeof(Ipp32f) - 4;
    Ipp32f* v = reinterpret_cast<Ipp32f*>(j.work);
    IpResizeSpan sx[kStrip];
    for (int cx = j.x0; cx < j.x1; cx += kStrip) {
        const int cw = j.x1 - cx < kStrip ? j.x1 - cx : kStrip;
        for (int k = 0; k < cw; ++k) ip_resize_span(cx + k, j.xFactor, j.xShift, j.srcWidth, &sx[k]);
        const int lo = sx[0].lo, hi = sx[cw - 1].hi;
        if (size_t(hi - lo + 1) * N > capacity) {
            fractional_pixels<N>(j, cx, cx + cw);
            continue;
        }
        for (int y = j.y0; y < j.y1; ++y) {
            IpResizeSpan sy;
            ip_resize_span(y, j.yFactor, j.yShift, j.srcHeight, &sy);
            strip_rows(j, sy, size_t(lo) * N, size_t(hi - lo + 1) * N, v);
            Ipp8u* d = dst_pixel(j, cx, y, N);
            for (int k = 0; k < cw; ++k) {
                const IpResizeSpan& s = sx[k];
                const Ipp32f* p = v + size_t(s.lo - lo) * N;
                const int last = s.hi - s.lo;
#if IP_ISA >= IP_ISA_SSE2
                if (N > 1) {
                    __m128 h = _mm_mul_ps(_mm_set1_ps(s.wlo), load4f(p));
                    if (last > 0) {
                        for (int m = 1; m < last; ++m) h = _mm_add_ps(h, load4f(p + m * N));
                        h = _mm_add_ps(h, _mm_mul_ps(_mm_set1_ps(s.whi), load4f(p + last * N)));
                    }
                    const __m128 t = _mm_add_ps(_mm_mul_ps(h, _mm_set1_ps(scale)), _mm_set1_ps(0.5f));
                    const __m128i q = trunc_to_i32(_mm_min_ps(_mm_set1_ps(255.0f), t));
                    const int bytes = _mm_cvtsi128_si32(pack_i16_to_u8(pack_i32_to_i16(q, q), q));
                    __builtin_memcpy(d + k * N, &bytes, N);
                    continue;
                }
#endif
                for (int c = 0; c < N; ++c) {
                    Ipp32f h = f32(s.wlo * p[c]);
                    if (last > 0) {
                        for (int m = 1; m < last; ++m) h = f32(h + p[m * N + c]);
                        h = f32(h + f32(s.whi * p[last * N + c]));
                    }
                    d[k * N + c] = area_byte(h, scale);
                }
            }
        }
    }
}

// Block ratios: per destination row the KY source rows (edge replicated) are summed column by
// column into 16-bit sums (at most 16 x 255), the columns past the image take the edge column's
// sum, and KX adjacent column sums make a pixel: at most 65280, rounded half up by a shift since
// KX x KY is a power of two. Columns are [c0, c0 + wa KX) of the source, c0 = x0 KX - ox.
template <int N, int KY>
IP_INLINE void column_sums(const Ipp8u* const* rows, size_t from, size_t count, Ipp16u* out) {
    size_t i = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (count >= 16) {
        auto block = [&](size_t k) IP_LAMBDA_INLINE {
            __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
            for (int r = 0; r < KY; ++r) {
                const __m128i v = load16(rows[r] + from + k);
                lo = _mm_add_epi16(lo, widen_lo_u8(v));
                hi = _mm_add_epi16(hi, widen_hi_u8(v));
            }
            store16(out + k, lo);
            store16(out + k + 8, hi);
        };
        for (; i + 16 < count; i += 16) block(i);
        block(count - 16);
        return;
    }
#endif
    for (; i < count; ++i) {
        Ipp32u v = 0;
        for (int r = 0; r < KY; ++r) v += rows[r][from + i];
        out[i] = Ipp16u(v);
    }
}

#if IP_ISA >= IP_ISA_SSE2
// Ratio 2 across: sixteen bytes of output straight from the 32 source bytes behind them in
// each of the KY rows (pair sums at most 2 x 16 x 255). One channel adds neighbouring bytes,
// four channels neighbouring pixels.
template <int N, int KY>
IP_INLINE u8x16 pair_block(const Ipp8u* const* rows, size_t off) {
    constexpr int kShift = __builtin_ctz(2 * KY);
    __m128i sa = _mm_setzero_si128(), sb = _mm_setzero_si128();
    for (int r = 0; r < KY; ++r) {
        const __m128i a = load16(rows[r] + off), b = load16(rows[r] + off + 16);
        if constexpr (N == 1) {
#if IP_ISA >= IP_ISA_SSSE3
            const __m128i ones = _mm_set1_epi8(1);
            sa = _mm_add_epi16(sa, madd_u8_i8(a, ones));
            sb = _mm_add_epi16(sb, madd_u8_i8(b, ones));
#else
            const __m128i low = _mm_set1_epi16(0xFF);
            sa = _mm_add_epi16(sa, _mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)));
            sb = _mm_add_epi16(sb, _mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8)));
#endif
        } else {
            const __m128i a0 = widen_lo_u8(a), a1 = widen_hi_u8(a), b0 = widen_lo_u8(b), b1 = widen_hi_u8(b);
            sa = _mm_add_epi16(sa, _mm_add_epi16(_mm_unpacklo_epi64(a0, a1), _mm_unpackhi_epi64(a0, a1)));
            sb = _mm_add_epi16(sb, _mm_add_epi16(_mm_unpacklo_epi64(b0, b1), _mm_unpackhi_epi64(b0, b1)));
        }
    }
    const __m128i half = _mm_set1_epi16(KY);
    return pack_i16_to_u8(_mm_srli_epi16(_mm_add_epi16(sa, half), kShift),
                          _mm_srli_epi16(_mm_add_epi16(sb, half), kShift));
}

// Three channels, ratio 2 across: four output pixels (12 bytes, the rest junk) from the 24 source
// bytes behind them in each row; the loads reach 4 bytes further. Each 16-byte load holds two
// output pixels' sources (bytes 0-5 and 6-11), each summed by adding a copy shifted by a pixel.
template <int KY>
IP_INLINE u8x16 triple_block(const Ipp8u* const* rows, size_t off) {
    constexpr int kShift = __builtin_ctz(2 * KY);
#if IP_ISA >= IP_ISA_SSSE3
    // Each load's two pixels as byte pairs (a channel of the left and of the right source
    // pixel), summed by one multiply-add; the last two lanes come out 0.
    const __m128i pairs = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m128i ones = _mm_set1_epi8(1);
    __m128i p = _mm_setzero_si128(), q = p;
    for (int r = 0; r < KY; ++r) {
        p = _mm_add_epi16(p, madd_u8_i8(shuffle_bytes(load16(rows[r] + off), pairs), ones));
        q = _mm_add_epi16(q, madd_u8_i8(shuffle_bytes(load16(rows[r] + off + 12), pairs), ones));
    }
    const __m128i half = _mm_set1_epi16(KY);
    p = _mm_srli_epi16(_mm_add_epi16(p, half), kShift);
    q = _mm_srli_epi16(_mm_add_epi16(q, half), kShift);
    // Lanes 6 and 7 of p hold (0 + KY) >> log2(2 KY) = 0: q's first two lanes go there.
    return pack_i16_to_u8(_mm_or_si128(p, _mm_slli_si128(q, 12)), _mm_srli_si128(q, 4));
#else
    // Column sums first (bytes 0-7 and 6-13 of each load), then each pixel's pair.
    __m128i a0 = _mm_setzero_si128(), b0 = a0, a1 = a0, b1 = a0;
    for (int r = 0; r < KY; ++r) {
        const __m128i v = load16(rows[r] + off), w = load16(rows[r] + off + 12);
        a0 = _mm_add_epi16(a0, widen_lo_u8(v));
        b0 = _mm_add_epi16(b0, widen_lo_u8(_mm_srli_si128(v, 6)));
        a1 = _mm_add_epi16(a1, widen_lo_u8(w));
        b1 = _mm_add_epi16(b1, widen_lo_u8(_mm_srli_si128(w, 6)));
    }
    const __m128i half = _mm_set1_epi16(KY), keep = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
    auto pixel = [&](__m128i c) IP_LAMBDA_INLINE {
        const __m128i sum = _mm_add_epi16(c, _mm_srli_si128(c, 6));
        return _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(sum, half), kShift), keep);
    };
    const __m128i s[4] = {pixel(a0), pixel(b0), pixel(a1), pixel(b1)};
    // Lanes 0-2 of each into 12 consecutive lanes.
    const __m128i lo = _mm_or_si128(_mm_or_si128(s[0], _mm_slli_si128(s[1], 6)), _mm_slli_si128(s[2], 12));
    const __m128i hi = _mm_or_si128(_mm_srli_si128(s[2], 4), _mm_slli_si128(s[3], 2));
    return pack_i16_to_u8(lo, hi);
#endif
}
#endif

// One pixel from its KX x KY source pixels, columns clamped into the image.
template <int N, int KX, int KY>
IP_INLINE void block_pixel(const Ipp8u* const* rows, Ipp64s first, int sw, Ipp8u* d) {
    constexpr int kShift = __builtin_ctz(KX * KY);
    for (int ch = 0; ch < N; ++ch) {
        Ipp32u v = 0;
        for (int i = 0; i < KX; ++i) {
            const Ipp64s cx = first + i;
            const std::ptrdiff_t at = std::ptrdiff_t(cx < 0 ? 0 : cx >= sw ? sw - 1 : cx) * N + ch;
            for (int r = 0; r < KY; ++r) v += rows[r][at];
        }
        d[ch] = Ipp8u((v + KX * KY / 2) >> kShift);
    }
}

template <int N, int KX, int KY>
void blocks(const ResizeJob& j, int ox, int oy) {
    constexpr int kShift = __builtin_ctz(KX * KY);
    constexpr Ipp32u kHalf = KX * KY / 2;
    const int wa = j.x1 - j.x0, cols = wa * KX, sw = j.srcWidth, sh = j.srcHeight;
    const Ipp64s c0 = Ipp64s(j.x0) * KX - ox;
    // Columns [ka, kb) of the area's columns lie in the image.
    const int ka = int(c0 < 0 ? (-c0 < cols ? -c0 : cols) : 0);
    const int kb = int(sw - c0 < cols ? (sw - c0 > 0 ? sw - c0 : 0) : cols);
    if (ka >= kb) return whole<N, KX, KY>(j, KX, ox, KY, oy);
    Carver c{j.work};
    Ipp16u* cs = c.take<Ipp16u>(size_t(cols) * N);
    for (int y = j.y0; y < j.y1; ++y) {
        const Ipp64s fy = Ipp64s(y) * KY - oy;
        const Ipp8u* rows[KY];
        for (int r = 0; r < KY; ++r) {
            const Ipp64s ry = fy + r;
            rows[r] = row_at(j.src, j.srcStep, ry < 0 ? 0 : ry >= sh ? sh - 1 : int(ry));
        }
        Ipp8u* d = dst_pixel(j, j.x0, y, N);
#if IP_ISA >= IP_ISA_SSE2
        // Pixels [xa, xb) read only columns inside the image.
        const int xa = (ka + 1) / 2, xb = kb / 2;
        if (KX == 2 && N != 3 && (xb - xa) * N >= 16) {
            const size_t base = size_t(c0 + 2 * xa) * N;
            for_each_vector(d + xa * N, size_t(xb - xa) * N,
                            [&](size_t i) IP_LAMBDA_INLINE { return pair_block<N, KY>(rows, base + 2 * i); });
            for (int x = 0; x < xa; ++x) block_pixel<N, KX, KY>(rows, c0 + Ipp64s(x) * KX, sw, d + x * N);
            for (int x = xb; x < wa; ++x) block_pixel<N, KX, KY>(rows, c0 + Ipp64s(x) * KX, sw, d + x * N);
            continue;
        }
        // Three channels: the loads reach 4 bytes past the last pixel's source, so the vector
        // pixels stop two source pixels early.
        const int xc = (kb - 2) / 2 > xa ? (kb - 2) / 2 : xa;
        if (KX == 2 && N == 3 && xc - xa >= 4) {
            const size_t base = size_t(c0 + 2 * xa) * N;
            auto quad = [&](int x) IP_LAMBDA_INLINE {
                store12(d + x * 3, triple_block<KY>(rows, base + size_t(x - xa) * 6));
            };
            int x = xa;
            for (; x + 4 < xc; x += 4) quad(x);
            quad(xc - 4);
            for (int q = 0; q < xa; ++q) block_pixel<N, KX, KY>(rows, c0 + Ipp64s(q) * KX, sw, d + q * N);
            for (int q = xc; q < wa; ++q) block_pixel<N, KX, KY>(rows, c0 + Ipp64s(q) * KX, sw, d + q * N);
            continue;
        }
#endif
        column_sums<N, KY>(rows, size_t(c0 + ka) * N, size_t(kb - ka) * N, cs + size_t(ka) * N);
        for (int k = 0; k < ka; ++k)
            for (int ch = 0; ch < N; ++ch) cs[size_t(k) * N + ch] = cs[size_t(ka) * N + ch];
        for (int k = kb; k < cols; ++k)
            for (int ch = 0; ch < N; ++ch) cs[size_t(k) * N + ch] = cs[size_t(kb - 1) * N + ch];
        for (int x = 0; x < wa; ++x) {
            const Ipp16u* p = cs + size_t(x) * KX * N;
            for (int ch = 0; ch < N; ++ch) {
                Ipp32u v = 0;
                for (int i = 0; i < KX; ++i) v += p[i * N + ch];
                d[x * N + ch] = Ipp8u((v + kHalf) >> kShift);
            }
        }
    }
}

template <int N, int KX>
void whole_blocks(const ResizeJob& j, int ox, int ky, int oy) {
    switch (ky) {
    case 2: return blocks<N, KX, 2>(j, ox, oy);
    case 4: return blocks<N, KX, 4>(j, ox, oy);
    case 8: return blocks<N, KX, 8>(j, ox, oy);
    default: return blocks<N, KX, 16>(j, ox, oy);
    }
}

IP_INLINE bool block_ratio(int k) { return k == 2 || k == 4 || k == 8 || k == 16; }

template <int N>
void super(const ResizeJob& j) {
    int kx, ox, ky, oy;
    if (!ip_resize_whole_ratio(j.xFactor, j.xShift, &kx, &ox) || !ip_resize_whole_ratio(j.yFactor, j.yShift, &ky, &oy))
        return fractional<N>(j);
    if (!block_ratio(kx) || !block_ratio(ky)) return whole<N, 0, 0>(j, kx, ox, ky, oy);
    switch (kx) {
    case 2: return whole_blocks<N, 2>(j, ox, ky, oy);
    case 4: return whole_blocks<N, 4>(j, ox, ky, oy);
    case 8: return whole_blocks<N, 8>(j, ox, ky, oy);
    default: return whole_blocks<N, 16>(j, ox, ky, oy);
    }
}

} // namespace

void resize_super(const ResizeJob& job, int channels) {
    if (channels == 1) super<1>(job);
    else if (channels == 3) super<3>(job);
    else super<4>(job);
}

} // namespace IP_NS
