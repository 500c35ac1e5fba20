// The real 2-D transform of the correlation tiles: power-of-two tiles of W x H (H = 2M) floats.
//
// Forward: the columns first, each as a complex transform of length M of z[n] = x[2n] + i x[2n+1]
// untangled into the M + 1 bins of its real spectrum; then the rows of that half spectrum,
// transposed so that each is a column again. Every transform runs down columns with the
// independent columns side by side, so a vector build does lane for lane the very operations
// of the scalar build, in the same order, and the results agree to the bit. The inverse
// retraces the steps. Decimation in time takes its input in bit-reversed order, decimation in
// frequency gives it; the loads and transposes place rows there, so no pass reorders.
//
// Scale: forward and inverse are unnormalised and each untangling doubles, so a spectrum product
// returns 4 W H times the circular correlation; the template's spectrum carries 1 / (4 W H).
//
// Planes: `re` and `im` of `rows` rows of `lanes` floats (lanes a multiple of 4).
#ifndef IP_MATCH_FFT_H
#define IP_MATCH_FFT_H

#include "primitives/match/match_kernel.h"

namespace IP_NS {
namespace {

struct Plane {
    Ipp32f* re;
    Ipp32f* im;
    size_t lanes; // floats per row
    IP_INLINE Ipp32f* r(size_t row) const { return re + row * lanes; }
    IP_INLINE Ipp32f* i(size_t row) const { return im + row * lanes; }
};

// The forward roots of unity of a length: wr[j] + i wi[j] = e^(-2 pi i j / n), j <= n / 2.
struct Roots {
    const Ipp32f* wr;
    const Ipp32f* wi;
    int n;
};

// Lanes of one row pair: a, b = a + w b, a - w b (kInverse: w conjugated and the difference
// taken before the product, as decimation in frequency needs).
template <bool kInverse>
IP_INLINE void butterfly(const Plane& p, size_t a, size_t b, Ipp32f wr, Ipp32f wi, size_t lanes) {
    Ipp32f* ar = p.r(a);
    Ipp32f* ai = p.i(a);
    Ipp32f* br = p.r(b);
    Ipp32f* bi = p.i(b);
    size_t l = 0;
#if IP_ISA >= IP_ISA_SSE2
    const __m128 vwr = _mm_set1_ps(wr), vwi = _mm_set1_ps(wi);
    for (; l < lanes; l += 4) {
        const __m128 xr = _mm_loadu_ps(ar + l), xi = _mm_loadu_ps(ai + l);
        const __m128 yr = _mm_loadu_ps(br + l), yi = _mm_loadu_ps(bi + l);
        if (!kInverse) {
            const __m128 tr = _mm_sub_ps(_mm_mul_ps(yr, vwr), _mm_mul_ps(yi, vwi));
            const __m128 ti = _mm_add_ps(_mm_mul_ps(yr, vwi), _mm_mul_ps(yi, vwr));
            _mm_storeu_ps(ar + l, _mm_add_ps(xr, tr));
            _mm_storeu_ps(ai + l, _mm_add_ps(xi, ti));
            _mm_storeu_ps(br + l, _mm_sub_ps(xr, tr));
            _mm_storeu_ps(bi + l, _mm_sub_ps(xi, ti));
        } else {
            const __m128 dr = _mm_sub_ps(xr, yr), di = _mm_sub_ps(xi, yi);
            _mm_storeu_ps(ar + l, _mm_add_ps(xr, yr));
            _mm_storeu_ps(ai + l, _mm_add_ps(xi, yi));
            _mm_storeu_ps(br + l, _mm_add_ps(_mm_mul_ps(dr, vwr), _mm_mul_ps(di, vwi)));
            _mm_storeu_ps(bi + l, _mm_sub_ps(_mm_mul_ps(di, vwr), _mm_mul_ps(dr, vwi)));
        }
    }
#endif
    for (; l < lanes; ++l) {
        const Ipp32f xr = ar[l], xi = ai[l], yr = br[l], yi = bi[l];
        if (!kInverse) {
            const Ipp32f tr = f32(f32(yr * wr) - f32(yi * wi));
            const Ipp32f ti = f32(f32(yr * wi) + f32(yi * wr));
            ar[l] = f32(xr + tr);
            ai[l] = f32(xi + ti);
            br[l] = f32(xr - tr);
            bi[l] = f32(xi - ti);
        } else {
            const Ipp32f dr = f32(xr - yr), di = f32(xi - yi);
            ar[l] = f32(xr + yr);
            ai[l] = f32(xi + yi);
            br[l] = f32(f32(dr * wr) + f32(di * wi));
            bi[l] = f32(f32(di * wr) - f32(dr * wi));
        }
    }
}

// Complex transform of length n down the columns: forward from bit-reversed to natural order
// (decimation in time), or inverse from natural to bit-reversed order (decimation in frequency).
// The roots may be those of a multiple of n.
template <bool kInverse>
IP_INLINE void transform_columns(const Plane& p, int n, const Roots& w, size_t lanes) {
    const int scale = w.n / n;
    if (!kInverse) {
        for (int len = 2; len <= n; len *= 2) {
            const int half = len / 2, stride = scale * (n / len);
            for (int start = 0; start < n; start += len)
                for (int j = 0; j < half; ++j)
                    butterfly<false>(p, size_t(start + j), size_t(start + j + half), w.wr[j * stride],
                                     w.wi[j * stride], lanes);
        }
    } else {
        for (int len = n; len >= 2; len /= 2) {
            const int half = len / 2, stride = scale * (n / len);
            for (int start = 0; start < n; start += len)
                for (int j = 0; j < half; ++j)
                    butterfly<true>(p, size_t(start + j), size_t(start + j + half), w.wr[j * stride],
                                    w.wi[j * stride], lanes);
        }
    }
}

// One lane step of the untangling of rows k and m - k; see untangle_forward / untangle_inverse.
// Forward: e = a + conj b, o = i conj(a - conj b)... written out per component below.
template <bool kInverse>
IP_INLINE void untangle_pair(Ipp32f ar, Ipp32f ai, Ipp32f br, Ipp32f bi, Ipp32f wr, Ipp32f wi, Ipp32f& kr,
                             Ipp32f& ki, Ipp32f& mr, Ipp32f& mi) {
    if (!kInverse) {
        // 2 X[k] = E + w^k O and 2 X[m - k] = conj(E - w^k O), with E = a + conj b and
        // O = -i (a - conj b), a = Z[k], b = Z[m - k].
        const Ipp32f er = f32(ar + br), ei = f32(ai - bi);
        const Ipp32f orr = f32(ai + bi), oi = f32(br - ar);
        const Ipp32f tr = f32(f32(wr * orr) - f32(wi * oi));
        const Ipp32f ti = f32(f32(wr * oi) + f32(wi * orr));
        kr = f32(er + tr);
        ki = f32(ei + ti);
        mr = f32(er - tr);
        mi = f32(ti - ei);
    } else {
        // Z[k] = E + i O and Z[m - k] = conj(E) + i conj(O), with E = a + conj b and
        // O = conj(w^k) (a - conj b), a = Y[k], b = Y[m - k].
        const Ipp32f er = f32(ar + br), ei = f32(ai - bi);
        const Ipp32f dr = f32(ar - br), di = f32(ai + bi);
        const Ipp32f orr = f32(f32(wr * dr) + f32(wi * di));
        const Ipp32f oi = f32(f32(wr * di) - f32(wi * dr));
        kr = f32(er - oi);
        ki = f32(ei + orr);
        mr = f32(er + oi);
        mi = f32(orr - ei);
    }
}

#if IP_ISA >= IP_ISA_SSE2
template <bool kInverse>
IP_INLINE void untangle_pair4(__m128 ar, __m128 ai, __m128 br, __m128 bi, __m128 wr, __m128 wi, __m128& kr,
                              __m128& ki, __m128& mr, __m128& mi) {
    const __m128 er = _mm_add_ps(ar, br), ei = _mm_sub_ps(ai, bi);
    if (!kInverse) {
        const __m128 orr = _mm_add_ps(ai, bi), oi = _mm_sub_ps(br, ar);
        const __m128 tr = _mm_sub_ps(_mm_mul_ps(wr, orr), _mm_mul_ps(wi, oi));
        const __m128 ti = _mm_add_ps(_mm_mul_ps(wr, oi), _mm_mul_ps(wi, orr));
        kr = _mm_add_ps(er, tr);
        ki = _mm_add_ps(ei, ti);
        mr = _mm_sub_ps(er, tr);
        mi = _mm_sub_ps(ti, ei);
    } else {
        const __m128 dr = _mm_sub_ps(ar, br), di = _mm_add_ps(ai, bi);
        const __m128 orr = _mm_add_ps(_mm_mul_ps(wr, dr), _mm_mul_ps(wi, di));
        const __m128 oi = _mm_sub_ps(_mm_mul_ps(wr, di), _mm_mul_ps(wi, dr));
        kr = _mm_sub_ps(er, oi);
        ki = _mm_add_ps(ei, orr);
        mr = _mm_add_ps(er, oi);
        mi = _mm_sub_ps(orr, ei);
    }
}
#endif

// Rows k and m - k (k <= m / 2) through untangle_pair: forward writes X[k], X[m - k] from Z[k],
// Z[m - k] (k = 0: X[0] and X[m] from Z[0] alone); inverse writes Z[k], Z[m - k] from Y[k], Y[m - k]
// (k = 0: Z[0] from Y[0] and Y[m]). Where m - k is k itself only row k is written.
template <bool kInverse>
IP_INLINE void untangle_rows(const Plane& p, int m, int k, Ipp32f wr, Ipp32f wi, size_t lanes) {
    const size_t a = size_t(k);
    const size_t b = k == 0 ? (kInverse ? size_t(m) : 0) : size_t(m - k);
    const size_t outB = k == 0 ? (kInverse ? size_t(m) : size_t(m)) : size_t(m - k);
    const bool writeB = k == 0 ? !kInverse : m - k != k;
    Ipp32f* ar = p.r(a);
    Ipp32f* ai = p.i(a);
    Ipp32f* br = p.r(b);
    Ipp32f* bi = p.i(b);
    Ipp32f* or_ = p.r(outB);
    Ipp32f* oi = p.i(outB);
    size_t l = 0;
#if IP_ISA >= IP_ISA_SSE2
    const __m128 vwr = _mm_set1_ps(wr), vwi = _mm_set1_ps(wi);
    for (; l < lanes; l += 4) {
        __m128 kr, ki, mr, mi;
        untangle_pair4<kInverse>(_mm_loadu_ps(ar + l), _mm_loadu_ps(ai + l), _mm_loadu_ps(br + l),
                                 _mm_loadu_ps(bi + l), vwr, vwi, kr, ki, mr, mi);
        _mm_storeu_ps(ar + l, kr);
        _mm_storeu_ps(ai + l, ki);
        if (writeB) {
            _mm_storeu_ps(or_ + l, mr);
            _mm_storeu_ps(oi + l, mi);
        }
    }
#endif
    for (; l < lanes; ++l) {
        Ipp32f kr, ki, mr, mi;
        untangle_pair<kInverse>(ar[l], ai[l], br[l], bi[l], wr, wi, kr, ki, mr, mi);
        ar[l] = kr;
        ai[l] = ki;
        if (writeB) {
            or_[l] = mr;
            oi[l] = mi;
        }
    }
}

// Columns of a tile loaded as z rows (row rev(n) holds x[2n] + i x[2n + 1]) to rows 0 .. m of
// their real spectra; `h` (= 2m) has the roots `wh`.
IP_INLINE void real_columns_forward(const Plane& p, int m, const Roots& wh, size_t lanes) {
    transform_columns<false>(p, m, wh, lanes);
    for (int k = 0; 2 * k <= m; ++k) untangle_rows<false>(p, m, k, wh.wr[k], wh.wi[k], lanes);
}

// Rows 0 .. m of real column spectra back to z rows in bit-reversed order.
IP_INLINE void real_columns_inverse(const Plane& p, int m, const Roots& wh, size_t lanes) {
    for (int k = 0; 2 * k <= m; ++k) untangle_rows<true>(p, m, k, wh.wr[k], wh.wi[k], lanes);
    transform_columns<true>(p, m, wh, lanes);
}

// Pointwise product of a spectrum with the (conjugated, scaled) template spectrum.
IP_INLINE void multiply_spectra(const Plane& s, const Plane& t, size_t rows) {
    const size_t n = rows * s.lanes;
    size_t l = 0;
#if IP_ISA >= IP_ISA_SSE2
    for (; l < n; l += 4) {
        const __m128 sr = _mm_loadu_ps(s.re + l), si = _mm_loadu_ps(s.im + l);
        const __m128 tr = _mm_loadu_ps(t.re + l), ti = _mm_loadu_ps(t.im + l);
        _mm_storeu_ps(s.re + l, _mm_sub_ps(_mm_mul_ps(sr, tr), _mm_mul_ps(si, ti)));
        _mm_storeu_ps(s.im + l, _mm_add_ps(_mm_mul_ps(sr, ti), _mm_mul_ps(si, tr)));
    }
#endif
    for (; l < n; ++l) {
        const Ipp32f sr = s.re[l], si = s.im[l], tr = t.re[l], ti = t.im[l];
        s.re[l] = f32(f32(sr * tr) - f32(si * ti));
        s.im[l] = f32(f32(sr * ti) + f32(si * tr));
    }
}

// Bit reversal of 0 .. n - 1 (n a power of two).
IP_INLINE void bit_reversal(int* rev, int n) {
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        rev[i] = r;
    }
}

} // namespace
} // namespace IP_NS

#endif
