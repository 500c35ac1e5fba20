// One dilation or erosion pass over a region, for every mask class but the empty one: the window
// tables of each source row are built once, then each output row takes the maximum (or minimum)
// of one or two table reads per run of the mask. Included after primitives/core/kernel.h.
#ifndef IP_MORPH_PASS_H
#define IP_MORPH_PASS_H

#include "primitives/morph/morph_plan.h"

namespace IP_NS {
namespace {

struct MaxOp {
    static IP_INLINE Ipp8u pick(Ipp8u a, Ipp8u b) { return a > b ? a : b; }
#if IP_ISA >= IP_ISA_SSE2
    static IP_INLINE __m128i pick(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
#endif
};

struct MinOp {
    static IP_INLINE Ipp8u pick(Ipp8u a, Ipp8u b) { return a < b ? a : b; }
#if IP_ISA >= IP_ISA_SSE2
    static IP_INLINE __m128i pick(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
#endif
};

// d[b] = op(a[b], a[b + shift]) for b in [0, n). The vector path ends on an overlapping vector.
template <class Op>
IP_INLINE void pair_row(const Ipp8u* a, intptr_t shift, Ipp8u* d, intptr_t n) {
    intptr_t b = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for (; b + 32 <= n; b += 32) {
            store16(d + b, Op::pick(load16(a + b), load16(a + b + shift)));
            store16(d + b + 16, Op::pick(load16(a + b + 16), load16(a + b + 16 + shift)));
        }
        for (; b + 16 <= n; b += 16) store16(d + b, Op::pick(load16(a + b), load16(a + b + shift)));
        if (b < n) store16(d + n - 16, Op::pick(load16(a + n - 16), load16(a + n - 16 + shift)));
        return;
    }
#endif
    for (; b < n; ++b) d[b] = Op::pick(a[b], a[b + shift]);
}

#if IP_ISA >= IP_ISA_SSE2
template <class Op, bool kKeepAlpha>
IP_INLINE void reduce16(const Ipp8u* const* p, int count, Ipp8u* d, intptr_t b) {
    __m128i a = load16(p[0] + b);
    for (int k = 1; k < count; ++k) a = Op::pick(a, load16(p[k] + b));
    if (kKeepAlpha) a = select_bytes(a, load16(d + b), _mm_set1_epi32(int(0xFF000000u)));
    store16(d + b, a);
}
#endif

// d[b] = op over k of p[k][b] for b in [0, n). kKeepAlpha leaves byte 3 of every 4 as it was.
template <class Op, bool kKeepAlpha>
IP_INLINE void reduce_rows(const Ipp8u* const* p, int count, Ipp8u* d, intptr_t n) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        intptr_t b = 0;
        for (; b + 32 <= n; b += 32) {
            __m128i a0 = load16(p[0] + b), a1 = load16(p[0] + b + 16);
            for (int k = 1; k < count; ++k) {
                a0 = Op::pick(a0, load16(p[k] + b));
                a1 = Op::pick(a1, load16(p[k] + b + 16));
            }
            if (kKeepAlpha) {
                a0 = select_bytes(a0, load16(d + b), alpha);
                a1 = select_bytes(a1, load16(d + b + 16), alpha);
            }
            store16(d + b, a0);
            store16(d + b + 16, a1);
        }
        for (; b + 16 <= n; b += 16) reduce16<Op, kKeepAlpha>(p, count, d, b);
        // The overlapping last vector recomputes equal bytes and keeps alpha as well.
        if (b < n) reduce16<Op, kKeepAlpha>(p, count, d, n - 16);
        return;
    }
#endif
    for (intptr_t b = 0; b < n; ++b) {
        if (kKeepAlpha && (b & 3) == 3) continue;
        Ipp8u v = p[0][b];
        for (int k = 1; k < count; ++k) v = Op::pick(v, p[k][b]);
        d[b] = v;
    }
}

// Padded column 0 lies `left` pixels left of the region's first: `padded` pixels of `row`, each
// column clamped into the region.
IP_INLINE void replicate_row(const Ipp8u* row, int width, int ch, int left, int padded, Ipp8u* d) {
    const int64_t lo = -int64_t(left), hi = lo + padded - 1;
    const int before = int(lo < 0 ? (-lo < padded ? -lo : padded) : 0);
    const int after = int(hi >= width ? (hi - width + 1 < padded ? hi - width + 1 : padded) : 0);
    const int inside = padded - before - after;
    if (inside > 0)
        extend_row(row + (lo > 0 ? intptr_t(lo) * ch : 0), inside, ch, before, after, d);
    else // the window lies wholly on one side of the region
        extend_row(row + (lo < 0 ? 0 : intptr_t(width - 1) * ch), 1, ch, 0, padded - 1, d);
}

// Output rows straight into an image.
struct ImageRows {
    Ipp8u* data;
    int step;
    IP_INLINE Ipp8u* row(int y) { return row_at(data, step, y); }
    IP_INLINE void finish(int) {}
};

// One pass of `plan` over `src` (region `roi`, `ch` bytes per pixel) into `out`. Plain passes read
// the source around the region; bordered passes replicate its edge rows and columns.
template <class Op, bool kKeepAlpha, class Out>
void run_pass(const Plan& plan, int ch, IppiSize roi, const Ipp8u* src, int srcStep, bool bordered,
              Ipp8u* work, const Layout& lay, Out& out) {
    const int bh = plan.bounds.height, ay = plan.anchor.y, ax = plan.anchor.x;
    const int64_t padded = int64_t(roi.width) + plan.bounds.width - 1;
    const Ipp8u** ptrs = reinterpret_cast<const Ipp8u**>(work + lay.pointerOffset);
    const bool tables = bordered || plan.levels > 1;

    auto slot = [&](int v) { return work + intptr_t((v + ay) % bh) * intptr_t(lay.slotBytes); };
    auto level_row = [&](int v, int k) -> const Ipp8u* {
        if (k == 0 && !bordered) return row_at(src, srcStep, v) - intptr_t(ax) * ch;
        return slot(v) + lay.levelOffset[k];
    };
    auto prepare = [&](int v) {
        Ipp8u* s = slot(v);
        if (bordered)
            replicate_row(clamped_row(src, srcStep, v, roi.height), roi.width, ch, ax, int(padded), s);
        for (int k = 1; k < plan.levels; ++k)
            pair_row<Op>(level_row(v, k - 1), intptr_t(plan.lengths[k] - plan.lengths[k - 1]) * ch,
                         s + lay.levelOffset[k], intptr_t(padded - plan.lengths[k] + 1) * ch);
    };

    if (tables)
        for (int v = -ay; v < -ay + bh - 1; ++v) prepare(v);
    const intptr_t n = intptr_t(roi.width) * ch;
    for (int y = 0; y < roi.height; ++y) {
        if (tables) prepare(y - ay + bh - 1);
        int count = 0;
        for (int r = 0; r < plan.runCount; ++r) {
            const Run& run = plan.runs[r];
            const Ipp8u* base = level_row(y - ay + run.row, run.level);
            ptrs[count++] = base + intptr_t(run.col) * ch;
            if (run.shift) ptrs[count++] = base + intptr_t(run.col + run.shift) * ch;
        }
        reduce_rows<Op, kKeepAlpha>(ptrs, count, out.row(y), n);
    }
    out.finish(roi.height);
}

} // namespace
} // namespace IP_NS

#endif
