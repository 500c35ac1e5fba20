// Cubic (four taps) and Lanczos (six taps) in single precision. Each source row's horizontal pass
// is computed once and kept in a rolling set of four or six row buffers while destination rows
// still need it. Every sum runs tap by tap in the same order in every path, one rounding per
// operation, so the vector paths give the bytes of the per-column one.
#include "primitives/resize/resize_kernel.h"

namespace IP_NS {
namespace {

IP_INLINE Ipp8u* dst_row(const ResizeJob& j, int y) { return row_at(j.dst, j.dstStep, y); }
IP_INLINE const Ipp8u* src_row(const ResizeJob& j, int y) { return row_at(j.src, j.srcStep, y); }

// Per column the first tap (i - 1 or i - 2, possibly outside the image) and the weights, tap
// by tap in planes of wa columns (plane t holds every column's weight of tap t).
template <int T>
struct TapTables {
    const int* first;
    const Ipp32f* w;
    int wa;
    IP_INLINE Ipp32f weight(int t, int x) const { return w[size_t(t) * wa + x]; }
};

template <int N, int T>
IP_INLINE void horizontal_columns(const Ipp8u* s, int sw, const TapTables<T>& tt, int from, int to, Ipp32f* out) {
    for (int x = from; x < to; ++x) {
        int off[T];
        for (int t = 0; t < T; ++t) off[t] = clamp_index(tt.first[x] + t, sw) * N;
        for (int k = 0; k < N; ++k) {
            Ipp32f acc = f32(tt.weight(0, x) * Ipp32f(s[off[0] + k]));
            for (int t = 1; t < T; ++t) acc = f32(acc + f32(tt.weight(t, x) * Ipp32f(s[off[t] + k])));
            out[x * N + k] = acc;
        }
    }
}

#if IP_ISA >= IP_ISA_SSE2
IP_INLINE __m128i load4_at(const Ipp8u* p) {
    int v;
    __builtin_memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Columns [a, b), whose taps lie inside the row and whose loads stay in it. One channel: four
// columns a step, one per lane; three or four channels: one column a step, one channel per
// lane (the three-channel fourth lane is junk the next column overwrites).
template <int N, int T>
void horizontal_vector(const Ipp8u* s, int sw, const TapTables<T>& tt, int a, int b, Ipp32f* out) {
    if constexpr (N == 1) {
        if (b - a < 4) return horizontal_columns<1, T>(s, sw, tt, a, b, out);
        const __m128i low = _mm_set1_epi32(0xFF);
        auto group = [&](int x) IP_LAMBDA_INLINE {
            const int* f = tt.first + x;
            // Assembled by unpacking: four 32-bit stores read back as one vector would stall
            // store forwarding.
            auto gather = [&](int off) IP_LAMBDA_INLINE {
                const __m128i a = _mm_unpacklo_epi32(load4_at(s + f[0] + off), load4_at(s + f[1] + off));
                const __m128i b = _mm_unpacklo_epi32(load4_at(s + f[2] + off), load4_at(s + f[3] + off));
                return _mm_unpacklo_epi64(a, b);
            };
            const __m128i g = gather(0), h = T == 6 ? gather(4) : g;
            auto tap = [&](int t) IP_LAMBDA_INLINE {
                const __m128i v = t < 4 ? g : h;
                const int sh = 8 * (t & 3);
                return _mm_cvtepi32_ps(_mm_and_si128(sh ? _mm_srli_epi32(v, sh) : v, low));
            };
            __m128 acc = _mm_mul_ps(load4f(tt.w + x), tap(0));
            for (int t = 1; t < T; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(load4f(tt.w + size_t(t) * tt.wa + x), tap(t)));
            store4f(out + x, acc);
        };
        int x = a;
        for (; x + 4 < b; x += 4) group(x);
        group(b - 4);
    } else {
        for (int x = a; x < b; ++x) {
            const Ipp8u* p = s + tt.first[x] * N;
            __m128 acc = _mm_mul_ps(_mm_set1_ps(tt.weight(0, x)), _mm_cvtepi32_ps(widen_u8_to_i32<0>(load4_at(p))));
            for (int t = 1; t < T; ++t)
                acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(tt.weight(t, x)),
                                                 _mm_cvtepi32_ps(widen_u8_to_i32<0>(load4_at(p + t * N)))));
            store4f(out + x * N, acc);
        }
    }
}

// Sixteen bytes of one destination row from T row buffers: the weighted sum tap by tap,
// + 0.5000001, truncated; min(255, v) keeps NaN, which converts to a negative and packs to 0.
template <int T>
IP_INLINE u8x16 vertical16(const Ipp32f* const* h, const __m128* w, size_t i) {
    __m128i q[4];
    for (int k = 0; k < 4; ++k) {
        __m128 acc = _mm_mul_ps(w[0], load4f(h[0] + i + 4 * k));
        for (int t = 1; t < T; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(w[t], load4f(h[t] + i + 4 * k)));
        const __m128 v = _mm_min_ps(_mm_set1_ps(255.0f), _mm_add_ps(acc, _mm_set1_ps(0.5000001f)));
        q[k] = trunc_to_i32(v);
    }
    return pack_i32_to_u8(q);
}
#endif

template <int N, int T>
void taps(const ResizeJob& j, int mode) {
    constexpr int kBack = T == 4 ? 1 : 2;
    const int wa = j.x1 - j.x0, ha = j.y1 - j.y0, n = wa * N;
    Carver c{j.work};
    int* xi = c.take<int>(size_t(wa));
    Ipp32f* wx = c.take<Ipp32f>(size_t(wa) * T);
    int* yi = c.take<int>(size_t(ha));
    Ipp32f* wy = c.take<Ipp32f>(size_t(ha) * T);
    Ipp32f* rows[T];
    int tag[T];
    // Four floats of slack: the three-channel vector path stores a junk lane past the row.
    for (int k = 0; k < T; ++k) rows[k] = c.take<Ipp32f>(size_t(n) + 4), tag[k] = -1;
    const int sw = j.srcWidth, sh = j.srcHeight;
    Ipp32f w[T];
    // Vector columns [a, b): every tap inside the row, and the last load (4 bytes at the last
    // tap for three and four channels, 4 or 8 bytes at the first for one) inside it too.
    const int reach = N == 1 ? (T == 4 ? 4 : 8) : N == 3 ? T + 1 : T;
    int a = wa, b = 0;
    for (int x = 0; x < wa; ++x) {
        int i;
        float f;
        ip_resize_position(j.x0 + x, 1, j.xFactor, j.xShift, &i, &f);
        xi[x] = i - kBack;
        if (T == 4) ip_resize_cubic_weights(mode, f, w);
        else ip_resize_lanczos_weights(f, w);
        for (int t = 0; t < T; ++t) wx[size_t(t) * wa + x] = w[t];
        if (xi[x] >= 0 && xi[x] + reach <= sw) {
            if (a == wa) a = x;
            b = x + 1;
        }
    }
    for (int y = 0; y < ha; ++y) {
        int i;
        float f;
        ip_resize_position(j.y0 + y, 1, j.yFactor, j.yShift, &i, &f);
        yi[y] = i - kBack;
        if (T == 4) ip_resize_cubic_weights(mode, f, wy + size_t(y) * T);
        else ip_resize_lanczos_weights(f, wy + size_t(y) * T);
    }
    const TapTables<T> tt{xi, wx, wa};
    if (a > b) a = b = 0;
    auto horizontal = [&](int r, Ipp32f* out) {
        const Ipp8u* s = src_row(j, r);
#if IP_ISA >= IP_ISA_SSE2
        horizontal_columns<N, T>(s, sw, tt, 0, a, out);
        horizontal_vector<N, T>(s, sw, tt, a, b, out);
        horizontal_columns<N, T>(s, sw, tt, b, wa, out);
#else
        horizontal_columns<N, T>(s, sw, tt, 0, wa, out);
#endif
    };
    for (int y = 0; y < ha; ++y) {
        const Ipp32f* h[T];
        for (int t = 0; t < T; ++t) {
            const int r = clamp_index(yi[y] + t, sh), slot = r % T;
            if (tag[slot] != r) {
                horizontal(r, rows[slot]);
                tag[slot] = r;
            }
            h[t] = rows[slot];
        }
        const Ipp32f* wr = wy + size_t(y) * T;
        Ipp8u* d = dst_row(j, j.y0 + y) + std::ptrdiff_t(j.x0) * N;
        int i = 0;
#if IP_ISA >= IP_ISA_SSE2
        if (n >= 16) {
            __m128 wv[T];
            for (int t = 0; t < T; ++t) wv[t] = _mm_set1_ps(wr[t]);
            for_each_vector(d, size_t(n), [&](size_t k) IP_LAMBDA_INLINE { return vertical16<T>(h, wv, k); });
            i = n;
        }
#endif
        for (; i < n; ++i) {
            Ipp32f acc = f32(wr[0] * h[0][i]);
            for (int t = 1; t < T; ++t) acc = f32(acc + f32(wr[t] * h[t][i]));
            d[i] = float_to_byte(acc);
        }
    }
}

} // namespace

void resize_cubic(const ResizeJob& job, int channels, int mode) {
    if (channels == 1) taps<1, 4>(job, mode);
    else if (channels == 3) taps<3, 4>(job, mode);
    else taps<4, 4>(job, mode);
}

void resize_lanczos(const ResizeJob& job, int channels) {
    if (channels == 1) taps<1, 6>(job, 16);
    else if (channels == 3) taps<3, 6>(job, 16);
    else taps<4, 6>(job, 16);
}

} // namespace IP_NS
