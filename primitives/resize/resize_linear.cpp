// Nearest neighbour and integer linear. Each source row's horizontal pass is computed once and
// kept in one of two rolling 16-bit row buffers while destination rows still need it. The sums
// are exact integers, so a vector path and the per-column one agree wherever they meet.
#include "primitives/resize/resize_kernel.h"

namespace IP_NS {
namespace {

IP_INLINE Ipp8u* dst_row(const ResizeJob& j, int y) { return row_at(j.dst, j.dstStep, y); }
IP_INLINE const Ipp8u* src_row(const ResizeJob& j, int y) { return row_at(j.src, j.srcStep, y); }

template <int N>
void nearest(const ResizeJob& j) {
    const int wa = j.x1 - j.x0, ha = j.y1 - j.y0;
    Carver c{j.work};
    int* xi = c.take<int>(size_t(wa));
    int* yi = c.take<int>(size_t(ha));
    ip_resize_nearest_index(j.x0, wa, j.xFactor, j.xShift, j.srcWidth, xi);
    ip_resize_nearest_index(j.y0, ha, j.yFactor, j.yShift, j.srcHeight, yi);
    const size_t bytes = size_t(wa) * N;
    for (int y = 0; y < ha; ++y) {
        Ipp8u* d = dst_row(j, j.y0 + y) + std::ptrdiff_t(j.x0) * N;
        if (y > 0 && yi[y] == yi[y - 1]) {
            __builtin_memcpy(d, dst_row(j, j.y0 + y - 1) + std::ptrdiff_t(j.x0) * N, bytes);
            continue;
        }
        const Ipp8u* s = src_row(j, yi[y]);
        for (int x = 0; x < wa; ++x)
            for (int k = 0; k < N; ++k) d[size_t(x) * N + k] = s[size_t(xi[x]) * N + k];
    }
}

// Per column the first tap's sample offset and both 14-bit weights as one pair (w0 in the low
// half, w1 in the high half, the layout a 16-bit multiply-add takes). A column whose taps both
// fall on one edge pixel gets w1 = 0, and the per-column path never reads its second tap. Per
// row the first tap row and its weight, or -1 where both vertical taps fall on one edge row.
struct LinearTables {
    int *xo, *xw, *yr, *yw;
};

IP_INLINE int w0_of(int pair) { return pair & 0xFFFF; }
IP_INLINE int w1_of(int pair) { return pair >> 16; }

template <int N>
IP_INLINE Ipp32s linear_sum(const Ipp8u* s, const LinearTables& t, int x, int k) {
    const int w = t.xw[x], off = t.xo[x] + k;
    return w1_of(w) ? w0_of(w) * s[off] + w1_of(w) * s[off + N] : 16384 * s[off];
}

template <int N>
IP_INLINE void horizontal_columns(const Ipp8u* s, const LinearTables& t, int from, int to, Ipp16s* out) {
    for (int x = from; x < to; ++x)
        for (int k = 0; k < N; ++k) out[x * N + k] = Ipp16s((linear_sum<N>(s, t, x, k) + 128) >> 8);
}

#if IP_ISA >= IP_ISA_SSE2
IP_INLINE i32x4 round_h(i32x4 v) { return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(128)), 8); }

// Eight one-channel columns from x on, both taps of a column in one 16-bit lane, inserted
// straight from the row: 16-bit stores read back as one vector would stall store forwarding.
IP_INLINE i16x8 one_channel8(const Ipp8u* s, const LinearTables& t, int x) {
    auto at = [&](int k) IP_LAMBDA_INLINE { return short(load_sample(reinterpret_cast<const Ipp16u*>(s + t.xo[x + k]))); };
    __m128i lo = _mm_cvtsi32_si128(Ipp16u(at(0))), hi = _mm_cvtsi32_si128(Ipp16u(at(4)));
    lo = _mm_insert_epi16(lo, at(1), 1), hi = _mm_insert_epi16(hi, at(5), 1);
    lo = _mm_insert_epi16(lo, at(2), 2), hi = _mm_insert_epi16(hi, at(6), 2);
    lo = _mm_insert_epi16(lo, at(3), 3), hi = _mm_insert_epi16(hi, at(7), 3);
    const __m128i v = _mm_unpacklo_epi64(lo, hi);
    const __m128i a = madd_i16(widen_lo_u8(v), load16(t.xw + x));
    const __m128i b = madd_i16(widen_hi_u8(v), load16(t.xw + x + 4));
    return pack_i32_to_i16(round_h(a), round_h(b));
}

// Two neighbouring source rows in one pass: the column tables are read once for both.
void one_channel_pair(const Ipp8u* s0, const Ipp8u* s1, const LinearTables& t, int safe, int wa, Ipp16s* out0,
                      Ipp16s* out1) {
    if (safe < 8) {
        horizontal_columns<1>(s0, t, 0, wa, out0);
        horizontal_columns<1>(s1, t, 0, wa, out1);
        return;
    }
    auto group = [&](int x) IP_LAMBDA_INLINE {
        const __m128i a = one_channel8(s0, t, x), b = one_channel8(s1, t, x);
        store16(out0 + x, a);
        store16(out1 + x, b);
    };
    int x = 0;
    for (; x + 8 < safe; x += 8) group(x);
    group(safe - 8);
    horizontal_columns<1>(s0, t, safe, wa, out0);
    horizontal_columns<1>(s1, t, safe, wa, out1);
}

// Both taps of every channel of column x as 16-bit lanes, tap pairs side by side (p0c0, p1c0,
// p0c1, p1c1 ...): eight bytes from the first tap on, the second pixel N bytes in.
template <int N>
IP_INLINE i16x8 tap_pairs(const Ipp8u* p) {
    const __m128i v = load8(p);
#if IP_ISA >= IP_ISA_SSSE3
    const __m128i m = N == 4 ? _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1)
                             : _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, 6, -1, 7, -1);
    return shuffle_bytes(v, m);
#else
    return widen_lo_u8(_mm_unpacklo_epi8(v, _mm_srli_si128(v, N)));
#endif
}

// Columns [0, safe) whose vector loads stay inside the row: eight columns a step for one channel
// (a 16-bit load takes both taps), two for three or four.
template <int N>
void horizontal_vector(const Ipp8u* s, const LinearTables& t, int safe, Ipp16s* out) {
    if constexpr (N == 1) {
        if (safe < 8) return horizontal_columns<1>(s, t, 0, safe, out);
        auto group = [&](int x) IP_LAMBDA_INLINE { store16(out + x, one_channel8(s, t, x)); };
        int x = 0;
        for (; x + 8 < safe; x += 8) group(x);
        group(safe - 8);
    } else {
        auto column = [&](int x) IP_LAMBDA_INLINE {
            return round_h(madd_i16(tap_pairs<N>(s + t.xo[x]), _mm_set1_epi32(t.xw[x])));
        };
        int x = 0;
        for (; x + 2 <= safe; x += 2) {
            const __m128i v = pack_i32_to_i16(column(x), column(x + 1));
            if (N == 4) {
                store16(out + 4 * x, v);
            } else {
                // The fourth lane of each column is junk the next store (or column) overwrites.
                store8(out + 3 * x, v);
                store8(out + 3 * x + 3, _mm_srli_si128(v, 8));
            }
        }
        if (x < safe) store8(out + N * x, pack_i32_to_i16(column(x), column(x)));
    }
}

// Rows of h values (at most 16320) to bytes: (h0 u0 + h1 u1 + 2^19) >> 20.
IP_INLINE u8x16 vertical16(const Ipp16s* h0, const Ipp16s* h1, __m128i u) {
    auto half = [&](size_t i) IP_LAMBDA_INLINE {
        const __m128i a = load16(h0 + i), b = load16(h1 + i), r = _mm_set1_epi32(524288);
        const __m128i lo = _mm_srai_epi32(_mm_add_epi32(madd_i16(_mm_unpacklo_epi16(a, b), u), r), 20);
        const __m128i hi = _mm_srai_epi32(_mm_add_epi32(madd_i16(_mm_unpackhi_epi16(a, b), u), r), 20);
        return pack_i32_to_i16(lo, hi);
    };
    return pack_i16_to_u8(half(0), half(8));
}
#endif

template <int N>
void linear(const ResizeJob& j) {
    const int wa = j.x1 - j.x0, ha = j.y1 - j.y0, n = wa * N;
    Carver c{j.work};
    LinearTables t{c.take<int>(size_t(wa)), c.take<int>(size_t(wa)), c.take<int>(size_t(ha)), c.take<int>(size_t(ha))};
    // Four samples of slack: the three-channel vector path stores a junk lane past the row.
    Ipp16s* rows[2] = {c.take<Ipp16s>(size_t(n) + 4), c.take<Ipp16s>(size_t(n) + 4)};
    // Columns before `safe` may load 2 (one channel) or 8 bytes from their first tap.
    const int rowBytes = j.srcWidth * N, loadBytes = N == 1 ? 2 : 8;
    int safe = 0;
    for (int x = 0; x < wa; ++x) {
        int i;
        float f;
        ip_resize_position(j.x0 + x, 1, j.xFactor, j.xShift, &i, &f);
        int w1 = ip_resize_linear_weight(f);
        if (i + 1 <= 0 || i >= j.srcWidth - 1) i = i + 1 <= 0 ? 0 : j.srcWidth - 1, w1 = 0;
        t.xo[x] = i * N;
        t.xw[x] = w1 << 16 | (16384 - w1);
        if (t.xo[x] + loadBytes <= rowBytes) safe = x + 1;
    }
    for (int y = 0; y < ha; ++y) {
        int i;
        float f;
        ip_resize_position(j.y0 + y, 1, j.yFactor, j.yShift, &i, &f);
        int u1 = ip_resize_linear_weight(f);
        if (i + 1 <= 0 || i >= j.srcHeight - 1) i = i + 1 <= 0 ? 0 : j.srcHeight - 1, u1 = -1;
        t.yr[y] = i;
        t.yw[y] = u1;
    }
    int tag[2] = {-1, -1};
    auto horizontal = [&](int r, Ipp16s* out) {
        const Ipp8u* s = src_row(j, r);
#if IP_ISA >= IP_ISA_SSE2
        horizontal_vector<N>(s, t, safe, out);
        horizontal_columns<N>(s, t, safe, wa, out);
#else
        (void)safe;
        horizontal_columns<N>(s, t, 0, wa, out);
#endif
    };
    for (int y = 0; y < ha; ++y) {
        Ipp8u* d = dst_row(j, j.y0 + y) + std::ptrdiff_t(j.x0) * N;
        const int r = t.yr[y], u1 = t.yw[y];
        if (u1 < 0) {
            // Above the first or below the last row: one row, rounded from the full sum.
            const Ipp8u* s = src_row(j, r);
            for (int x = 0; x < wa; ++x)
                for (int k = 0; k < N; ++k) d[x * N + k] = Ipp8u((linear_sum<N>(s, t, x, k) + 8192) >> 14);
            continue;
        }
#if IP_ISA >= IP_ISA_SSE2
        if (N == 1 && tag[0] != r && tag[1] != r && tag[1] != r + 1) {
            one_channel_pair(src_row(j, r), src_row(j, r + 1), t, safe, wa, rows[0], rows[1]);
            tag[0] = r;
            tag[1] = r + 1;
        }
#endif
        if (tag[0] != r) {
            if (tag[1] == r) {
                Ipp16s* kept = rows[1];
                rows[1] = rows[0];
                rows[0] = kept;
                tag[1] = tag[0];
                tag[0] = r;
            } else {
                horizontal(r, rows[0]);
                tag[0] = r;
            }
        }
        if (tag[1] != r + 1) {
            horizontal(r + 1, rows[1]);
            tag[1] = r + 1;
        }
        const Ipp32s u0 = 16384 - u1;
        const Ipp16s *h0 = rows[0], *h1 = rows[1];
        int i = 0;
#if IP_ISA >= IP_ISA_SSE2
        if (n >= 16) {
            const __m128i u = _mm_set1_epi32(u1 << 16 | u0);
            for_each_vector(d, size_t(n), [&](size_t k) IP_LAMBDA_INLINE { return vertical16(h0 + k, h1 + k, u); });
            i = n;
        }
#endif
        for (; i < n; ++i) d[i] = Ipp8u((h0[i] * u0 + h1[i] * u1 + 524288) >> 20);
    }
}

} // namespace

void resize_nearest(const ResizeJob& job, int channels) {
    if (channels == 1) nearest<1>(job);
    else if (channels == 3) nearest<3>(job);
    else nearest<4>(job);
}

void resize_linear(const ResizeJob& job, int channels) {
    if (channels == 1) linear<1>(job);
    else if (channels == 3) linear<3>(job);
    else linear<4>(job);
}

} // namespace IP_NS
