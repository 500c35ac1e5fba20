// Template-matching scores in the valid placement. The correlation sum P comes from single-
// precision FFT tiles (see fft.h), or for small problems of the level form from exact integer
// sums; the window sums are exact (integers held in 64 bits, as double running sums would be);
// each score is then a short sequence of single-precision operations, the same in every build.
#include "primitives/match/fft.h"
#include "primitives/match/match_tables.h"

namespace IP_NS {
namespace {

enum class Score { Norm, NormLevel, SqrDistance };

// ---- Single-precision steps with their warnings.

IP_INLINE Ipp32f from_bits(Ipp32u b) {
    Ipp32f f;
    __builtin_memcpy(&f, &b, sizeof f);
    return f;
}

// sqrt(v), or the NaN constant and ippStsSqrtNegArg for a negative v.
IP_INLINE Ipp32f checked_sqrt(Ipp32f v, IppStatus& warn) {
    if (v < 0.0f) {
        warn = ippStsSqrtNegArg;
        return from_bits(ippConstantOfNAN_32f);
    }
    return f32(__builtin_sqrtf(v));
}

// a / b, or for b = 0 the infinity of a's sign (NaN for 0 / 0) and ippStsDivByZero.
IP_INLINE Ipp32f checked_div(Ipp32f a, Ipp32f b, IppStatus& warn) {
    if (b == 0.0f) {
        warn = ippStsDivByZero;
        return from_bits(a > 0.0f ? ippConstantOfINF_32f : a < 0.0f ? ippConstantOfINF_NEG_32f : ippConstantOfNAN_32f);
    }
    return f32(a / b);
}

// ---- Window sums: per column over the template's height, slid down the source a row at a
// time, then across the template's width.

struct WindowSums {
    Ipp64s* colS; // per source column
    Ipp64s* colQ;
    Ipp64s* s; // per placement of the current row
    Ipp64s* q;
};

IP_INLINE void add_row(Ipp64s* colS, Ipp64s* colQ, const Ipp8u* row, int width) {
    for (int x = 0; x < width; ++x) {
        const Ipp64s v = row[x];
        colS[x] += v;
        colQ[x] += v * v;
    }
}

#if IP_ISA >= IP_ISA_SSE2
// col[0..3] += the four 32-bit lanes of d, sign-extended.
IP_INLINE void add_wide(Ipp64s* col, __m128i d) {
    const __m128i sign = _mm_srai_epi32(d, 31);
    __m128i* c = reinterpret_cast<__m128i*>(col);
    _mm_storeu_si128(c, _mm_add_epi64(_mm_loadu_si128(c), _mm_unpacklo_epi32(d, sign)));
    _mm_storeu_si128(c + 1, _mm_add_epi64(_mm_loadu_si128(c + 1), _mm_unpackhi_epi32(d, sign)));
}
#endif

// The column sums move down a row: `in` enters, `out` leaves. Each column changes by an exact
// integer, so the order of the updates does not matter.
IP_INLINE void slide_columns(Ipp64s* colS, Ipp64s* colQ, const Ipp8u* in, const Ipp8u* out, int width) {
    int x = 0;
#if IP_ISA >= IP_ISA_SSE2
    const __m128i z = _mm_setzero_si128();
    // Pairs (entering, leaving) weighted +1, -1: their sum is the change of S, and the pairs
    // against themselves so weighted the change of Q, both exact in 32 bits.
    const __m128i weights = _mm_set_epi16(-1, 1, -1, 1, -1, 1, -1, 1);
    for (; x + 8 <= width; x += 8) {
        const __m128i pairs = _mm_unpacklo_epi8(load8(in + x), load8(out + x));
        const __m128i lo = _mm_unpacklo_epi8(pairs, z), hi = _mm_unpackhi_epi8(pairs, z);
        add_wide(colS + x, _mm_madd_epi16(lo, weights));
        add_wide(colS + x + 4, _mm_madd_epi16(hi, weights));
        add_wide(colQ + x, _mm_madd_epi16(lo, _mm_mullo_epi16(lo, weights)));
        add_wide(colQ + x + 4, _mm_madd_epi16(hi, _mm_mullo_epi16(hi, weights)));
    }
#endif
    for (; x < width; ++x) {
        const Ipp64s a = in[x], b = out[x];
        colS[x] += a - b;
        colQ[x] += a * a - b * b;
    }
}

// Sums of the windows of placement row y; rows must come in order 0, 1, 2 ...
IP_INLINE void window_row(const WindowSums& w, const Ipp8u* pSrc, int srcStep, IppiSize src, IppiSize tpl, int y) {
    if (y == 0) {
        for (int x = 0; x < src.width; ++x) w.colS[x] = 0, w.colQ[x] = 0;
        for (int r = 0; r < tpl.height; ++r) add_row(w.colS, w.colQ, row_at(pSrc, srcStep, r), src.width);
    } else {
        slide_columns(w.colS, w.colQ, row_at(pSrc, srcStep, y + tpl.height - 1), row_at(pSrc, srcStep, y - 1),
                      src.width);
    }
    Ipp64s s = 0, q = 0;
    for (int x = 0; x < tpl.width; ++x) s += w.colS[x], q += w.colQ[x];
    const int outW = src.width - tpl.width + 1;
    w.s[0] = s;
    w.q[0] = q;
    for (int x = 1; x < outW; ++x) {
        s += w.colS[x + tpl.width - 1] - w.colS[x - 1];
        q += w.colQ[x + tpl.width - 1] - w.colQ[x - 1];
        w.s[x] = s;
        w.q[x] = q;
    }
}

// ---- Scores from P and the sums.

struct TemplateTerms {
    Ipp64s n, st, qt;
    Ipp32f den; // the template's factor of the denominator
    bool flat;  // every template cell equal (for the plain forms: all zero)
};

// sqrt(max(v, 1)) of a non-negative exact sum.
IP_INLINE Ipp32f floored_root(Ipp64f v, IppStatus& warn) {
    return checked_sqrt(v < 1.0 ? 1.0f : Ipp32f(v), warn);
}

// Sum of squared deviations, n Q - S^2 over n, from exact sums; 0 exactly for a constant window.
IP_INLINE Ipp64f deviations(Ipp64s n, Ipp64s sum, Ipp64s sq) {
    return Ipp64f(sq) - Ipp64f(sum) * (Ipp64f(sum) / Ipp64f(n));
}

IP_INLINE TemplateTerms template_terms(const Ipp8u* pTpl, int tplStep, IppiSize tpl, Score kind, IppStatus& warn) {
    TemplateTerms t{Ipp64s(tpl.width) * tpl.height, 0, 0, 1.0f, false};
    for (int y = 0; y < tpl.height; ++y)
        for (int x = 0; x < tpl.width; ++x) {
            const Ipp64s v = row_at(pTpl, tplStep, y)[x];
            t.st += v;
            t.qt += v * v;
        }
    const Ipp64f v = kind == Score::NormLevel ? deviations(t.n, t.st, t.qt) : Ipp64f(t.qt);
    t.flat = v <= 0.0;
    t.den = floored_root(v, warn);
    return t;
}

// One row of scores: dst holds P on entry (the level form: the correlation with the template's
// deviations, sum of s (t - m)), the window sums are those of the row.
IP_INLINE void finish_row(Ipp32f* dst, int outW, const WindowSums& w, const TemplateTerms& t, Score kind,
                          IppStatus& warn) {
    for (int x = 0; x < outW; ++x) {
        const Ipp64s s = w.s[x], q = w.q[x];
        Ipp32f p = load_sample(dst + x);
        if (kind == Score::NormLevel) {
            const Ipp64f dev = deviations(t.n, s, q);
            // A constant window or template correlates to 0 exactly; the transform leaves noise.
            if (dev <= 0.0 || t.flat) p = 0.0f;
            store_sample(dst + x, checked_div(p, f32(floored_root(dev, warn) * t.den), warn));
        } else {
            // An all-zero window or template has P = 0 exactly.
            if (q == 0 || t.flat) p = 0.0f;
            const Ipp32f den = f32(floored_root(Ipp64f(q), warn) * t.den);
            if (kind == Score::Norm) {
                store_sample(dst + x, checked_div(p, den, warn));
            } else {
                // Sum of (s - t)^2, never below 0 whatever the rounding of P.
                Ipp32f num = f32(Ipp32f(q + t.qt) - f32(2.0f * p));
                if (num < 0.0f) num = 0.0f;
                store_sample(dst + x, checked_div(num, den, warn));
            }
        }
    }
}

// ---- The direct path of the level form: exact 32-bit sums.

// Sum of a[i] b[i], i < n; exact in 32 bits for n < 33026.
IP_INLINE Ipp32s dot_u8(const Ipp8u* a, const Ipp8u* b, int n) {
    Ipp32s s = 0;
    int x = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 8) {
        const __m128i z = _mm_setzero_si128();
        __m128i acc = z;
        for (; x + 8 <= n; x += 8)
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(load8(a + x), z),
                                                    _mm_unpacklo_epi8(load8(b + x), z)));
        s = sum_i32(acc);
    }
#endif
    for (; x < n; ++x) s += Ipp32s(a[x]) * b[x];
    return s;
}

// Scores from N P - St Ss, N Qs - Ss^2 and N Qt - St^2, all exact (below 2^47 for N < 32512), so
// that constant windows and templates give exactly 0 and the floors see the exact deviations.
IP_INLINE IppStatus level_direct(const Ipp8u* pSrc, int srcStep, IppiSize src, const Ipp8u* pTpl, int tplStep,
                                 IppiSize tpl, Ipp32f* pDst, int dstStep, const WindowSums& w, IppStatus& warn) {
    const int outW = src.width - tpl.width + 1, outH = src.height - tpl.height + 1;
    const Ipp64s n = Ipp64s(tpl.width) * tpl.height;
    Ipp64s st = 0, qt = 0;
    for (int y = 0; y < tpl.height; ++y)
        for (int x = 0; x < tpl.width; ++x) {
            const Ipp64s v = row_at(pTpl, tplStep, y)[x];
            st += v;
            qt += v * v;
        }
    const Ipp32f fn = Ipp32f(n); // exact: n < 2^24
    const Ipp64s devT = n * qt - st * st;
    const Ipp32f denT = checked_sqrt(devT < n ? 1.0f : f32(Ipp32f(devT) / fn), warn);
    for (int y = 0; y < outH; ++y) {
        window_row(w, pSrc, srcStep, src, tpl, y);
        Ipp32f* d = row_at(pDst, dstStep, y);
        for (int x = 0; x < outW; ++x) {
            Ipp32s p = 0;
            for (int r = 0; r < tpl.height; ++r)
                p += dot_u8(row_at(pSrc, srcStep, y + r) + x, row_at(pTpl, tplStep, r), tpl.width);
            const Ipp64s s = w.s[x], q = w.q[x];
            const Ipp64s num = n * p - st * s;
            const Ipp64s devS = n * q - s * s;
            const Ipp32f denS = checked_sqrt(devS < n ? 1.0f : f32(Ipp32f(devS) / fn), warn);
            store_sample(d + x, checked_div(f32(Ipp32f(num) / fn), f32(denS * denT), warn));
        }
    }
    return warn;
}

IP_INLINE bool level_goes_direct(IppiSize src, IppiSize tpl) {
    const Ipp64s n = Ipp64s(tpl.width) * tpl.height;
    const int outW = src.width - tpl.width + 1;
    return n < 32512 && (outW < 28 || (outW < 65 && !(tpl.width > 10 && src.width > 44)));
}

// ---- The transform path.

// Per direction: the smallest 2^k >= 2 x the template's extent (k >= 1), doubled once while
// small (k < 7) and still short of the placements.
IP_INLINE Ipp64s tile_size(int extent, int placements) {
    Ipp64s size = 2;
    int k = 1;
    while (size < 2 * Ipp64s(extent)) size *= 2, ++k;
    if (k < 7 && size < placements) size *= 2;
    return size;
}

IP_INLINE size_t round4(size_t n) { return (n + 3) & ~size_t(3); }

struct Tiles {
    int w, h, m;       // tile width and height (h = 2m)
    size_t wl, kl;     // lanes of the column pass (w) and of the row pass (m + 1), rounded to 4
    Roots rw, rh;      // roots of w and h
    const int* revW;   // bit reversal of w
    const int* revM;   // bit reversal of m
    Plane cols;        // m + 1 rows of wl lanes: the column pass
    Plane rows;        // w rows of kl lanes: the row pass (transposed)
    Plane tpl;         // the template's spectrum, laid out as `rows`
};

// The tile whose top-left source pixel is (x0, y0), `value` giving each sample (zero outside
// the source) and its column and row spectra into t.rows (bit-reversed row order for the
// row pass). `avail` limits the columns and rows that hold data.
template <class Value>
IP_INLINE void forward_tile(const Tiles& t, int availW, int availH, Value value) {
    const Plane& c = t.cols;
    for (int n = 0; n < t.m; ++n) {
        Ipp32f* re = c.r(size_t(t.revM[n]));
        Ipp32f* im = c.i(size_t(t.revM[n]));
        for (size_t x = 0; x < c.lanes; ++x) re[x] = 0.0f, im[x] = 0.0f;
        const int yr = 2 * n, yi = 2 * n + 1;
        const int cols = availW < t.w ? availW : t.w;
        if (yr < availH)
            for (int x = 0; x < cols; ++x) re[x] = value(x, yr);
        if (yi < availH)
            for (int x = 0; x < cols; ++x) im[x] = value(x, yi);
    }
    real_columns_forward(c, t.m, t.rh, t.wl);
    // Row k of the column spectra becomes column k, its element x landing on row rev(x).
    const Plane& r = t.rows;
    for (int x = 0; x < t.w; ++x) {
        Ipp32f* dre = r.r(size_t(t.revW[x]));
        Ipp32f* dim = r.i(size_t(t.revW[x]));
        for (int k = 0; k <= t.m; ++k) {
            dre[k] = c.r(size_t(k))[x];
            dim[k] = c.i(size_t(k))[x];
        }
        for (size_t k = size_t(t.m) + 1; k < r.lanes; ++k) dre[k] = 0.0f, dim[k] = 0.0f;
    }
    transform_columns<false>(r, t.w, t.rw, t.kl);
}

// The spectrum in t.rows back to the tile: the first outW columns and outH rows into dst.
IP_INLINE void inverse_tile(const Tiles& t, Ipp32f* dst, int dstStep, int outW, int outH) {
    const Plane& r = t.rows;
    transform_columns<true>(r, t.w, t.rw, t.kl);
    // Only the columns that hold wanted placements go through the column pass.
    const Plane& c = t.cols;
    const size_t lanes = round4(size_t(outW));
    for (int k = 0; k <= t.m; ++k) {
        Ipp32f* dre = c.r(size_t(k));
        Ipp32f* dim = c.i(size_t(k));
        for (size_t x = 0; x < lanes; ++x) {
            const size_t from = x < size_t(t.w) ? size_t(t.revW[x]) : 0;
            dre[x] = r.r(from)[k];
            dim[x] = r.i(from)[k];
        }
    }
    real_columns_inverse(c, t.m, t.rh, lanes);
    for (int y = 0; y < outH; ++y) {
        const size_t row = size_t(t.revM[y / 2]);
        const Ipp32f* from = y % 2 == 0 ? c.r(row) : c.i(row);
        Ipp32f* d = row_at(dst, dstStep, y);
        for (int x = 0; x < outW; ++x) store_sample(d + x, from[x]);
    }
}

IP_INLINE IppStatus transform_scores(const Ipp8u* pSrc, int srcStep, IppiSize src, const Ipp8u* pTpl, int tplStep,
                                     IppiSize tpl, Ipp32f* pDst, int dstStep, Score kind, const WindowSums& w,
                                     Ipp8u* work, IppStatus& warn) {
    const int outW = src.width - tpl.width + 1, outH = src.height - tpl.height + 1;
    Tiles t;
    t.w = int(tile_size(tpl.width, outW));
    t.h = int(tile_size(tpl.height, outH));
    t.m = t.h / 2;
    t.wl = round4(size_t(t.w));
    t.kl = round4(size_t(t.m) + 1);
    // Carve the block in the order of tile_work().
    auto take = [&](size_t bytes) IP_LAMBDA_INLINE {
        Ipp8u* p = work;
        work += (bytes + 31) & ~size_t(31);
        return p;
    };
    Ipp32f* rootsW = reinterpret_cast<Ipp32f*>(take(sizeof(Ipp32f) * 2 * (size_t(t.w) / 2 + 1)));
    Ipp32f* rootsH = reinterpret_cast<Ipp32f*>(take(sizeof(Ipp32f) * 2 * (size_t(t.m) + 1)));
    int* revW = reinterpret_cast<int*>(take(sizeof(int) * size_t(t.w)));
    int* revM = reinterpret_cast<int*>(take(sizeof(int) * size_t(t.m)));
    auto plane = [&](size_t rows, size_t lanes) IP_LAMBDA_INLINE {
        Plane p;
        p.lanes = lanes;
        p.re = reinterpret_cast<Ipp32f*>(take(sizeof(Ipp32f) * rows * lanes));
        p.im = reinterpret_cast<Ipp32f*>(take(sizeof(Ipp32f) * rows * lanes));
        return p;
    };
    t.cols = plane(size_t(t.m) + 1, t.wl);
    t.rows = plane(size_t(t.w), t.kl);
    t.tpl = plane(size_t(t.w), t.kl);
    ip_match_unit_roots(t.w, rootsW, rootsW + t.w / 2 + 1);
    ip_match_unit_roots(t.h, rootsH, rootsH + t.m + 1);
    t.rw = Roots{rootsW, rootsW + t.w / 2 + 1, t.w};
    t.rh = Roots{rootsH, rootsH + t.m + 1, t.h};
    bit_reversal(revW, t.w);
    bit_reversal(revM, t.m);
    t.revW = revW;
    t.revM = revM;

    // The template's spectrum, conjugated and scaled by 1 / (4 w h) (exact: a power of two). The
    // level form correlates with the template's deviations from its mean m = St / N.
    Ipp64s st = 0;
    for (int y = 0; y < tpl.height; ++y)
        for (int x = 0; x < tpl.width; ++x) st += row_at(pTpl, tplStep, y)[x];
    const Ipp32f mean = kind == Score::NormLevel ? f32(Ipp32f(st) / Ipp32f(Ipp64s(tpl.width) * tpl.height)) : 0.0f;
    forward_tile(t, tpl.width, tpl.height, [&](int x, int y) IP_LAMBDA_INLINE {
        return f32(Ipp32f(row_at(pTpl, tplStep, y)[x]) - mean);
    });
    const Ipp32f scale = 1.0f / (4.0f * Ipp32f(t.w) * Ipp32f(t.h));
    for (size_t i = 0; i < size_t(t.w) * t.kl; ++i) {
        t.tpl.re[i] = f32(t.rows.re[i] * scale);
        t.tpl.im[i] = f32(-t.rows.im[i] * scale);
    }

    // Tiles step by the placements each yields.
    const int stepW = t.w - tpl.width + 1, stepH = t.h - tpl.height + 1;
    for (int y0 = 0; y0 < outH; y0 += stepH)
        for (int x0 = 0; x0 < outW; x0 += stepW) {
            const Ipp8u* s = row_at(pSrc, srcStep, y0) + x0;
            forward_tile(t, src.width - x0, src.height - y0, [&](int x, int y) IP_LAMBDA_INLINE {
                return Ipp32f(row_at(s, srcStep, y)[x]);
            });
            multiply_spectra(t.rows, t.tpl, size_t(t.w));
            inverse_tile(t, row_at(pDst, dstStep, y0) + x0, dstStep, outW - x0 < stepW ? outW - x0 : stepW,
                         outH - y0 < stepH ? outH - y0 : stepH);
        }

    const TemplateTerms terms = template_terms(pTpl, tplStep, tpl, kind, warn);
    for (int y = 0; y < outH; ++y) {
        window_row(w, pSrc, srcStep, src, tpl, y);
        finish_row(row_at(pDst, dstStep, y), outW, w, terms, kind, warn);
    }
    return warn;
}

// Bytes of the transform path's work area, in the carving order of transform_scores.
IP_INLINE WorkBytes tile_work(IppiSize src, IppiSize tpl) {
    const Ipp64s w = tile_size(tpl.width, src.width - tpl.width + 1);
    const Ipp64s h = tile_size(tpl.height, src.height - tpl.height + 1);
    const Ipp64s m = h / 2;
    const Ipp64s wl = (w + 3) & ~Ipp64s(3), kl = (m + 1 + 3) & ~Ipp64s(3);
    return work_bytes(2 * (w / 2 + 1), 4).aligned(32) + work_bytes(2 * (m + 1), 4).aligned(32) +
           work_bytes(w, 4).aligned(32) + work_bytes(m, 4).aligned(32) +
           2 * work_bytes((m + 1) * wl, 4).aligned(32) + 4 * work_bytes(w * kl, 4).aligned(32);
}

IP_INLINE IppStatus score(const Ipp8u* pSrc, int srcStep, IppiSize src, const Ipp8u* pTpl, int tplStep, IppiSize tpl,
                          Ipp32f* pDst, int dstStep, Score kind) {
    if (!pSrc || !pTpl || !pDst) return ippStsNullPtrErr;
    if (bad_size(src) || bad_size(tpl) || tpl.width > src.width || tpl.height > src.height) return ippStsSizeErr;
    if (srcStep < 1 || tplStep < 1 || dstStep < 1) return ippStsStepErr;
    const int outW = src.width - tpl.width + 1;
    const bool direct = kind == Score::NormLevel && level_goes_direct(src, tpl);
    const WorkBytes sums = work_bytes(src.width, 8).aligned(32) * 2 + work_bytes(outW, 8).aligned(32) * 2;
    ScopedBlock block(direct ? sums : sums + tile_work(src, tpl));
    if (!block) return ippStsMemAllocErr;
    Ipp8u* at = block.get();
    const size_t colBytes = size_t(work_bytes(src.width, 8).aligned(32).value());
    const size_t outBytes = size_t(work_bytes(outW, 8).aligned(32).value());
    const WindowSums w{reinterpret_cast<Ipp64s*>(at), reinterpret_cast<Ipp64s*>(at + colBytes),
                       reinterpret_cast<Ipp64s*>(at + 2 * colBytes),
                       reinterpret_cast<Ipp64s*>(at + 2 * colBytes + outBytes)};
    Ipp8u* rest = at + 2 * colBytes + 2 * outBytes;
    IppStatus warn = ippStsNoErr;
    round_to_nearest([&]() IP_LAMBDA_INLINE {
        if (direct) level_direct(pSrc, srcStep, src, pTpl, tplStep, tpl, pDst, dstStep, w, warn);
        else transform_scores(pSrc, srcStep, src, pTpl, tplStep, tpl, pDst, dstStep, kind, w, rest, warn);
    });
    return warn;
}

} // namespace

IP_DEFINE(ippiCrossCorrValid_Norm_8u32f_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, const Ipp8u* pTpl,
                                             int tplStep, IppiSize tplRoiSize, Ipp32f* pDst, int dstStep) {
    return score(pSrc, srcStep, srcRoiSize, pTpl, tplStep, tplRoiSize, pDst, dstStep, Score::Norm);
}
IP_DEFINE(ippiCrossCorrValid_NormLevel_8u32f_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize,
                                                  const Ipp8u* pTpl, int tplStep, IppiSize tplRoiSize, Ipp32f* pDst,
                                                  int dstStep) {
    return score(pSrc, srcStep, srcRoiSize, pTpl, tplStep, tplRoiSize, pDst, dstStep, Score::NormLevel);
}
IP_DEFINE(ippiSqrDistanceValid_Norm_8u32f_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, const Ipp8u* pTpl,
                                               int tplStep, IppiSize tplRoiSize, Ipp32f* pDst, int dstStep) {
    return score(pSrc, srcStep, srcRoiSize, pTpl, tplStep, tplRoiSize, pDst, dstStep, Score::SqrDistance);
}

} // namespace IP_NS
