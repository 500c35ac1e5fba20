// Nearest neighbour, integer linear and the single-precision cubic and Lanczos modes. Each
// source row's horizontal pass is computed once and kept in a rolling set of row buffers
// (two for linear, four for cubic, six for Lanczos) while destination rows still need it.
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

// Linear weights: per column the first tap's sample offset and the 14-bit weight of the second
// tap; a column whose taps both fall on one edge pixel gets weight 0, so the second tap (which
// may lie outside the image) is never read. Per row the first tap row and its weight, or -1
// where both vertical taps fall on one edge row.
struct LinearTables {
    int *xo, *xw, *yr, *yw;
};

template <int N>
IP_INLINE Ipp32s linear_sum(const Ipp8u* s, const LinearTables& t, int x, int k) {
    const int w1 = t.xw[x], off = t.xo[x] + k;
    return w1 ? (16384 - w1) * s[off] + w1 * s[off + N] : 16384 * s[off];
}

template <int N>
void linear(const ResizeJob& j) {
    const int wa = j.x1 - j.x0, ha = j.y1 - j.y0, n = wa * N;
    Carver c{j.work};
    LinearTables t{c.take<int>(size_t(wa)), c.take<int>(size_t(wa)), c.take<int>(size_t(ha)), c.take<int>(size_t(ha))};
    Ipp32s* rows[2] = {c.take<Ipp32s>(size_t(n)), c.take<Ipp32s>(size_t(n))};
    for (int x = 0; x < wa; ++x) {
        int i;
        float f;
        ip_resize_position(j.x0 + x, 1, j.xFactor, j.xShift, &i, &f);
        int w1 = ip_resize_linear_weight(f);
        if (i + 1 <= 0 || i >= j.srcWidth - 1) i = i + 1 <= 0 ? 0 : j.srcWidth - 1, w1 = 0;
        t.xo[x] = i * N;
        t.xw[x] = w1;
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
    auto horizontal = [&](int r, Ipp32s* out) {
        const Ipp8u* s = src_row(j, r);
        for (int x = 0; x < wa; ++x)
            for (int k = 0; k < N; ++k) out[x * N + k] = (linear_sum<N>(s, t, x, k) + 128) >> 8;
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
        if (tag[0] != r) {
            if (tag[1] == r) {
                Ipp32s* kept = rows[1];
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
        const Ipp32s *h0 = rows[0], *h1 = rows[1];
        for (int i = 0; i < n; ++i) d[i] = Ipp8u((h0[i] * u0 + h1[i] * u1 + 524288) >> 20);
    }
}

// Cubic (T = 4) and Lanczos (T = 6): per column the first tap (i - 1 or i - 2, possibly outside
// the image) and T weights, per row the same. Sums run tap by tap in single precision.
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
    for (int k = 0; k < T; ++k) rows[k] = c.take<Ipp32f>(size_t(n)), tag[k] = -1;
    auto table = [mode](int d0, int count, double factor, double shift, int* first, Ipp32f* w) {
        for (int k = 0; k < count; ++k) {
            int i;
            float f;
            ip_resize_position(d0 + k, 1, factor, shift, &i, &f);
            first[k] = i - kBack;
            if (T == 4) ip_resize_cubic_weights(mode, f, w + size_t(k) * T);
            else ip_resize_lanczos_weights(f, w + size_t(k) * T);
        }
    };
    table(j.x0, wa, j.xFactor, j.xShift, xi, wx);
    table(j.y0, ha, j.yFactor, j.yShift, yi, wy);
    const int sw = j.srcWidth, sh = j.srcHeight;
    auto horizontal = [&](int r, Ipp32f* out) {
        const Ipp8u* s = src_row(j, r);
        for (int x = 0; x < wa; ++x) {
            const Ipp32f* w = wx + size_t(x) * T;
            const int first = xi[x];
            int off[T];
            for (int t = 0; t < T; ++t) off[t] = clamp_index(first + t, sw) * N;
            for (int k = 0; k < N; ++k) {
                Ipp32f acc = f32(w[0] * Ipp32f(s[off[0] + k]));
                for (int t = 1; t < T; ++t) acc = f32(acc + f32(w[t] * Ipp32f(s[off[t] + k])));
                out[x * N + k] = acc;
            }
        }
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
        const Ipp32f* w = wy + size_t(y) * T;
        Ipp8u* d = dst_row(j, j.y0 + y) + std::ptrdiff_t(j.x0) * N;
        for (int i = 0; i < n; ++i) {
            Ipp32f acc = f32(w[0] * h[0][i]);
            for (int t = 1; t < T; ++t) acc = f32(acc + f32(w[t] * h[t][i]));
            d[i] = float_to_byte(acc);
        }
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
