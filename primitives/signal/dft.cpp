// Forward real DFT into the packed CCS layout, and the life of its record.
//
// Every transform is a sequence of self-sorting (Stockham) passes between two buffers, so no
// pass reorders; the real signal of even length is read in place as n / 2 complex pairs and
// untangled afterwards. The SSE2 builds run the same additions and products on (re, im) lane
// pairs that the generic build runs one by one, in the same order, so all builds agree to the bit.
#include <cmath>
#include <cstring>

#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/core/workbuf.h"
#include "primitives/signal/dft_small.h"
#include "primitives/signal/dft_spec.h"
#include "primitives/signal/signal_kernel.h"

namespace IP_NS {
namespace {

#if IP_ISA >= IP_ISA_SSE2
using Cv = __m128d; // (re, im)
IP_INLINE Cv cload(const Ipp64fc& a) { return _mm_loadu_pd(&a.re); }
IP_INLINE void cstore(Ipp64fc& a, Cv v) { _mm_storeu_pd(&a.re, v); }
IP_INLINE Cv cadd(Cv a, Cv b) { return _mm_add_pd(a, b); }
IP_INLINE Cv csub(Cv a, Cv b) { return _mm_sub_pd(a, b); }
// (re, im) * (wr, wi) = (re wr - im wi, re wi + im wr): the products lane by lane, then the
// swapped pair with its first lane negated (a negation is exact, so x + (-y) is x - y).
IP_INLINE Cv cmul(Cv a, Ipp64fc w) {
    const Cv p = _mm_mul_pd(a, _mm_set1_pd(w.re));                                // re wr, im wr
    const Cv q = _mm_mul_pd(_mm_shuffle_pd(a, a, 1), _mm_set1_pd(w.im));          // im wi, re wi
    return _mm_add_pd(p, _mm_xor_pd(q, _mm_set_pd(0.0, -0.0)));
}
// -i a = (im, -re)
IP_INLINE Cv cmul_negi(Cv a) { return _mm_xor_pd(_mm_shuffle_pd(a, a, 1), _mm_set_pd(-0.0, 0.0)); }
IP_INLINE Cv cscale(Cv a, double k) { return _mm_mul_pd(a, _mm_set1_pd(k)); }
#else
struct Cv {
    double re, im;
};
IP_INLINE Cv cload(const Ipp64fc& a) { return {a.re, a.im}; }
IP_INLINE void cstore(Ipp64fc& a, Cv v) { a.re = v.re, a.im = v.im; }
IP_INLINE Cv cadd(Cv a, Cv b) { return {a.re + b.re, a.im + b.im}; }
IP_INLINE Cv csub(Cv a, Cv b) { return {a.re - b.re, a.im - b.im}; }
IP_INLINE Cv cmul(Cv a, Ipp64fc w) { return {a.re * w.re + -(a.im * w.im), a.im * w.re + a.re * w.im}; }
IP_INLINE Cv cmul_negi(Cv a) { return {a.im, -a.re}; }
IP_INLINE Cv cscale(Cv a, double k) { return {a.re * k, a.im * k}; }
#endif

// Radix-P butterflies: b[u] = sum_t a[t] e^(-2 pi i t u / P).
constexpr double kSin60 = 0.86602540378443864676;  // sin(pi / 3)
constexpr double kCos72 = 0.30901699437494742410;  // cos(2 pi / 5)
constexpr double kCos144 = -0.80901699437494742410; // cos(4 pi / 5)
constexpr double kSin72 = 0.95105651629515357212;  // sin(2 pi / 5)
constexpr double kSin144 = 0.58778525229247312917; // sin(4 pi / 5)

template <int P>
IP_INLINE void butterfly(const Cv* a, Cv* b);

template <>
IP_INLINE void butterfly<2>(const Cv* a, Cv* b) {
    b[0] = cadd(a[0], a[1]);
    b[1] = csub(a[0], a[1]);
}

template <>
IP_INLINE void butterfly<3>(const Cv* a, Cv* b) {
    const Cv t = cadd(a[1], a[2]);
    const Cv m = csub(a[0], cscale(t, 0.5));
    const Cv r = cscale(cmul_negi(csub(a[1], a[2])), kSin60);
    b[0] = cadd(a[0], t);
    b[1] = cadd(m, r);
    b[2] = csub(m, r);
}

template <>
IP_INLINE void butterfly<4>(const Cv* a, Cv* b) {
    const Cv s02 = cadd(a[0], a[2]), d02 = csub(a[0], a[2]);
    const Cv s13 = cadd(a[1], a[3]), d13 = cmul_negi(csub(a[1], a[3]));
    b[0] = cadd(s02, s13);
    b[1] = cadd(d02, d13);
    b[2] = csub(s02, s13);
    b[3] = csub(d02, d13);
}

template <>
IP_INLINE void butterfly<5>(const Cv* a, Cv* b) {
    const Cv t1 = cadd(a[1], a[4]), t2 = cadd(a[2], a[3]);
    const Cv t3 = csub(a[1], a[4]), t4 = csub(a[2], a[3]);
    const Cv m1 = cadd(a[0], cadd(cscale(t1, kCos72), cscale(t2, kCos144)));
    const Cv m2 = cadd(a[0], cadd(cscale(t1, kCos144), cscale(t2, kCos72)));
    const Cv n1 = cmul_negi(cadd(cscale(t3, kSin72), cscale(t4, kSin144)));
    const Cv n2 = cmul_negi(csub(cscale(t3, kSin144), cscale(t4, kSin72)));
    b[0] = cadd(a[0], cadd(t1, t2));
    b[1] = cadd(m1, n1);
    b[4] = csub(m1, n1);
    b[2] = cadd(m2, n2);
    b[3] = csub(m2, n2);
}

// One pass at sub-length n = P m and stride s (n s = L, the transform's length):
// y[q + s (P p + u)] = w_L^(p u s) sum_t x[q + s (p + m t)] w_P^(t u).
template <int P>
IP_INLINE void pass_fixed(const Ipp64fc* x, Ipp64fc* y, int m, int s, const Ipp64fc* roots) {
    Cv a[P], b[P];
    for (int p = 0; p < m; ++p) {
        Ipp64fc w[P];
        for (int u = 1; u < P; ++u) w[u] = roots[p * u * s];
        for (int q = 0; q < s; ++q) {
            for (int t = 0; t < P; ++t) a[t] = cload(x[q + s * (p + m * t)]);
            butterfly<P>(a, b);
            Ipp64fc* out = y + q + s * P * p;
            cstore(out[0], b[0]);
            // The first column's twiddles are 1; skipping them keeps infinities out of 0 * inf.
            for (int u = 1; u < P; ++u) cstore(out[s * u], p == 0 ? b[u] : cmul(b[u], w[u]));
        }
    }
}

// Any radix up to 75, straight from the table of the transform's roots.
IP_INLINE void pass_generic(const Ipp64fc* x, Ipp64fc* y, int P, int m, int s, const Ipp64fc* roots, int len) {
    const int step = len / P; // roots[step] = w_P
    Cv a[75];
    for (int p = 0; p < m; ++p)
        for (int q = 0; q < s; ++q) {
            for (int t = 0; t < P; ++t) a[t] = cload(x[q + s * (p + m * t)]);
            Ipp64fc* out = y + q + s * P * p;
            for (int u = 0; u < P; ++u) {
                Cv acc = a[0];
                int idx = 0;
                for (int t = 1; t < P; ++t) {
                    idx += u;
                    if (idx >= P) idx -= P;
                    acc = cadd(acc, idx == 0 ? a[t] : cmul(a[t], roots[idx * step]));
                }
                cstore(out[s * u], p == 0 || u == 0 ? acc : cmul(acc, roots[p * u * s]));
            }
        }
}

// The passes of a mixed-radix transform from `in`, writing alternately to b0 and b1 (`in`
// may be b1, never b0). Returns where the result lies.
IP_INLINE const Ipp64fc* run_passes(const IpDftComplex& c, const Ipp64fc* in, Ipp64fc* b0, Ipp64fc* b1) {
    const Ipp64fc* cur = in;
    Ipp64fc* to = b0;
    int n = c.len, s = 1;
    for (int i = 0; i < c.count; ++i) {
        const int P = c.factors[i], m = n / P;
        switch (P) {
        case 2: pass_fixed<2>(cur, to, m, s, c.roots); break;
        case 3: pass_fixed<3>(cur, to, m, s, c.roots); break;
        case 4: pass_fixed<4>(cur, to, m, s, c.roots); break;
        case 5: pass_fixed<5>(cur, to, m, s, c.roots); break;
        default: pass_generic(cur, to, P, m, s, c.roots, c.len); break;
        }
        cur = to;
        to = to == b0 ? b1 : b0;
        n = m;
        s *= P;
    }
    return cur;
}

// out[k] = sum_j z[j] w^(j k) for k < count, from the table of the length's roots.
IP_INLINE void direct_complex(const Ipp64fc* z, Ipp64fc* out, int len, int count, const Ipp64fc* roots) {
    for (int k = 0; k < count; ++k) {
        Cv acc = cload(z[0]);
        int idx = 0;
        for (int j = 1; j < len; ++j) {
            idx += k;
            if (idx >= len) idx -= len;
            acc = cadd(acc, cmul(cload(z[j]), roots[idx]));
        }
        cstore(out[k], acc);
    }
}

// The same for a real signal: two products per term instead of four.
IP_INLINE void direct_real(const Ipp64f* x, Ipp64fc* out, int len, int count, const Ipp64fc* roots) {
    for (int k = 0; k < count; ++k) {
        double re = x[0], im = 0.0;
        int idx = 0;
        for (int j = 1; j < len; ++j) {
            idx += k;
            if (idx >= len) idx -= len;
            re += x[j] * roots[idx].re;
            im += x[j] * roots[idx].im;
        }
        out[k] = {re, im};
    }
}

// Chirp convolution: X(k) = conj(c_k) sum_j (z_j conj(c_j)) c_(k - j), the sum taken through
// the inner power-of-two transform of the filter (its inverse as a conjugated forward one).
// `work` holds two buffers of the inner length.
template <bool kReal>
IP_INLINE void chirp_transform(const Ipp64f* src, Ipp64fc* out, int count, const IppsDFTSpec_R_64f* spec,
                               Ipp64fc* work) {
    const int M = spec->core.len, len = spec->chirpLen;
    const Ipp64fc* c = spec->chirp;
    Ipp64fc* A = work;
    Ipp64fc* S = work + M;
    for (int j = 0; j < len; ++j) {
        if (kReal) {
            A[j] = {src[j] * c[j].re, -(src[j] * c[j].im)};
        } else {
            const double zr = src[2 * j], zi = src[2 * j + 1];
            A[j] = {zr * c[j].re + zi * c[j].im, zi * c[j].re - zr * c[j].im};
        }
    }
    std::memset(static_cast<void*>(A + len), 0, size_t(M - len) * sizeof(Ipp64fc));
    Ipp64fc* r = const_cast<Ipp64fc*>(run_passes(spec->core, A, S, A));
    for (int k = 0; k < M; ++k) {
        const Ipp64fc v = r[k], f = spec->filter[k];
        r[k] = {v.re * f.re - v.im * f.im, -(v.re * f.im + v.im * f.re)};
    }
    const Ipp64fc* g = run_passes(spec->core, r, r == S ? A : S, r);
    for (int k = 0; k < count; ++k) {
        const Ipp64fc v = g[k];
        out[k] = {c[k].re * v.re - c[k].im * v.im, -(c[k].re * v.im + c[k].im * v.re)};
    }
}

// The real spectrum X(0 .. m) of n = 2 m samples from the complex spectrum Z of their pairs:
// X(k) = (E + w^k O) with E = (Z_k + conj Z_(m-k)) / 2 and O = (Z_k - conj Z_(m-k)) / 2i.
// `z` may be `out` (pairs k, m - k are read before either is written).
IP_INLINE void recombine(const Ipp64fc* z, Ipp64fc* out, int m, const Ipp64fc* w) {
    const Ipp64fc z0 = z[0];
    for (int k = 1; 2 * k <= m; ++k) {
        const Ipp64fc a = z[k], b = z[m - k];
        const double er = a.re + b.re, ei = a.im - b.im;
        const double dr = a.re - b.re, di = a.im + b.im;
        const double p = w[k].re * dr - w[k].im * di;
        const double q = w[k].re * di + w[k].im * dr;
        out[k] = {0.5 * (er + q), 0.5 * (ei - p)};
        if (m - k != k) out[m - k] = {0.5 * (er - q), 0.5 * (-ei - p)};
    }
    out[0] = {z0.re + z0.im, 0.0};
    out[m] = {z0.re - z0.im, 0.0};
}

// Fixed routine of a length up to 16, straight from the constant roots; the signal is read
// first, so the destination may be the source.
template <int N>
IP_INLINE void small_dft(const Ipp64f* src, Ipp64f* dst) {
    using namespace ip_signal_small;
    const double* cs = kSmallCos + kSmallOffset[N];
    const double* sn = kSmallSin + kSmallOffset[N];
    double x[N];
    for (int j = 0; j < N; ++j) x[j] = src[j];
    for (int k = 0; 2 * k <= N; ++k) {
        double re = x[0], im = 0.0;
        for (int j = 1; j < N; ++j) {
            const int idx = (j * k) % N;
            re += x[j] * cs[idx];
            im -= x[j] * sn[idx];
        }
        dst[2 * k] = re;
        dst[2 * k + 1] = k == 0 || 2 * k == N ? 0.0 : im;
    }
}

IP_INLINE void small_dispatch(int n, const Ipp64f* src, Ipp64f* dst) {
    switch (n) {
    case 1: small_dft<1>(src, dst); break;
    case 2: small_dft<2>(src, dst); break;
    case 3: small_dft<3>(src, dst); break;
    case 4: small_dft<4>(src, dst); break;
    case 5: small_dft<5>(src, dst); break;
    case 6: small_dft<6>(src, dst); break;
    case 7: small_dft<7>(src, dst); break;
    case 8: small_dft<8>(src, dst); break;
    case 9: small_dft<9>(src, dst); break;
    case 10: small_dft<10>(src, dst); break;
    case 11: small_dft<11>(src, dst); break;
    case 12: small_dft<12>(src, dst); break;
    case 13: small_dft<13>(src, dst); break;
    case 14: small_dft<14>(src, dst); break;
    case 15: small_dft<15>(src, dst); break;
    default: small_dft<16>(src, dst); break;
    }
}

// The transform into dst (n + 2 doubles for even n, n + 1 for odd), unscaled.
IP_INLINE void forward(const Ipp64f* src, Ipp64f* dst, const IppsDFTSpec_R_64f* spec, Ipp8u* work) {
    const int n = spec->n;
    Ipp64fc* out = reinterpret_cast<Ipp64fc*>(dst);
    Ipp64fc* wc = reinterpret_cast<Ipp64fc*>(work);
    if (spec->method == kDftSmall) {
        small_dispatch(n, src, dst);
        return;
    }
    if (!spec->half) {
        const int count = (n + 1) / 2;
        if (spec->method == kDftDirect) {
            // From a copy, so the destination may be the source.
            Ipp64f* x = reinterpret_cast<Ipp64f*>(work);
            std::memcpy(x, src, size_t(n) * sizeof(Ipp64f));
            direct_real(x, out, n, count, spec->core.roots);
        } else if (spec->method == kDftFactors) {
            Ipp64fc* b1 = wc + n;
            for (int j = 0; j < n; ++j) b1[j] = {src[j], 0.0};
            const Ipp64fc* r = run_passes(spec->core, b1, wc, b1);
            std::memcpy(static_cast<void*>(out), r, size_t(count) * sizeof(Ipp64fc));
        } else {
            chirp_transform<true>(src, out, count, spec, wc);
        }
        out[0].im = 0.0;
        return;
    }
    const int m = n / 2;
    const Ipp64fc* z = reinterpret_cast<const Ipp64fc*>(src);
    const Ipp64fc* r = out;
    if (spec->method == kDftDirect) {
        std::memcpy(static_cast<void*>(wc), src, size_t(n) * sizeof(Ipp64f));
        direct_complex(wc, out, m, m, spec->core.roots);
    } else if (spec->method == kDftChirp) {
        chirp_transform<false>(src, out, m, spec, wc);
    } else {
        r = run_passes(spec->core, z, out, wc);
    }
    recombine(r, out, m, spec->recombine);
}

} // namespace

IP_DEFINE(ippsDFTInitAlloc_R_64f)(IppsDFTSpec_R_64f** ppDFTSpec, int length, int flag, IppHintAlgorithm hint) {
    if (!ppDFTSpec) return ippStsNullPtrErr;
    if (length < 1) return ippStsSizeErr;
    IppsDFTSpec_R_64f* spec = new_state<IppsDFTSpec_R_64f>();
    if (!spec) return ippStsMemAllocErr;
    if (flag != IPP_FFT_DIV_FWD_BY_N && flag != IPP_FFT_DIV_INV_BY_N && flag != IPP_FFT_DIV_BY_SQRTN
        && flag != IPP_FFT_NODIV_BY_ANY) {
        ip_dft_release(spec);
        return ippStsFftFlagErr;
    }
    const bool pow2 = (length & (length - 1)) == 0;
    if (length > 16 && !pow2 && length >= 67108864) {
        ip_dft_release(spec);
        return ippStsSizeErr;
    }
    spec->n = length;
    spec->fwdScale = flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_BY_SQRTN;
    spec->invScale = flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN;
    spec->hint = int(hint);
    const IppStatus status = ip_dft_plan(spec);
    if (status != ippStsNoErr) {
        ip_dft_release(spec);
        return status;
    }
    spec->id = kDftSpecId;
    *ppDFTSpec = spec;
    return ippStsNoErr;
}

IP_DEFINE(ippsDFTFwd_RToCCS_64f)(const Ipp64f* pSrc, Ipp64f* pDst, const IppsDFTSpec_R_64f* pDFTSpec,
                                  Ipp8u* pBuffer) {
    if (!pDFTSpec) return ippStsNullPtrErr;
    if (pDFTSpec->id != kDftSpecId) return ippStsContextMatchErr;
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    const int need = pDFTSpec->workBytes;
    ScopedBlock own(WorkBytes(need > 0 && !pBuffer ? need : 0));
    Ipp8u* work = nullptr;
    if (need > 0) {
        if (pBuffer) {
            work = align_ptr(pBuffer);
        } else {
            if (!own) return ippStsMemAllocErr;
            work = own.get();
        }
    }
    in_double_precision([&]() IP_LAMBDA_INLINE {
        forward(pSrc, pDst, pDFTSpec, work);
        const int total = pDFTSpec->n % 2 == 0 ? pDFTSpec->n + 2 : pDFTSpec->n + 1;
        const double k = pDFTSpec->fwdScale ? pDFTSpec->scale : 1.0;
        for (int i = 0; i < total; ++i) pDst[i] = canonical(pDst[i] * k);
    });
    pDst[1] = 0.0;
    if (pDFTSpec->n % 2 == 0) pDst[pDFTSpec->n + 1] = 0.0;
    return ippStsNoErr;
}

IP_DEFINE(ippsDFTFree_R_64f)(IppsDFTSpec_R_64f* pDFTSpec) {
    if (!pDFTSpec) return ippStsNullPtrErr;
    if (pDFTSpec->id != kDftSpecId) return ippStsContextMatchErr;
    pDFTSpec->id = 0;
    ip_dft_release(pDFTSpec);
    return ippStsNoErr;
}

} // namespace IP_NS
