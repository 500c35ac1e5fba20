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

// d[b] = op(a[b], c[b]) for b in [0, n). The vector path ends on an overlapping vector.
template <class Op>
IP_INLINE void pair_rows(const Ipp8u* a, const Ipp8u* c, Ipp8u* d, intptr_t n) {
    intptr_t b = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for (; b + 32 <= n; b += 32) {
            store16(d + b, Op::pick(load16(a + b), load16(c + b)));
            store16(d + b + 16, Op::pick(load16(a + b + 16), load16(c + b + 16)));
        }
        for (; b + 16 <= n; b += 16) store16(d + b, Op::pick(load16(a + b), load16(c + b)));
        if (b < n) store16(d + n - 16, Op::pick(load16(a + n - 16), load16(c + n - 16)));
        return;
    }
#endif
    for (; b < n; ++b) d[b] = Op::pick(a[b], c[b]);
}

#if IP_ISA >= IP_ISA_SSE2
template <class Op, bool kKeepAlpha, int kCount>
IP_INLINE void reduce16(const Ipp8u* const* p, int count, Ipp8u* d, intptr_t b) {
    const int m = kCount ? kCount : count;
    __m128i a = load16(p[0] + b);
#pragma GCC unroll 8
    for (int k = 1; k < m; ++k) a = Op::pick(a, load16(p[k] + b));
    if (kKeepAlpha) a = select(_mm_set1_epi32(int(0xFF000000u)), load16(d + b), a);
    store16(d + b, a);
}
#endif

// d[b] = op over k of p[k][b] for b in [0, n); kCount is the count when it is known here (0: count).
// kKeepAlpha leaves byte 3 of every 4 as it was.
template <class Op, bool kKeepAlpha, int kCount>
IP_INLINE void reduce_fixed(const Ipp8u* const* rows, int count, Ipp8u* d, intptr_t n) {
    // A known count gets the pointers in locals: stores through d could alias the caller's array,
    // which would reload every pointer after every store.
    const Ipp8u* local[kCount ? kCount : 1];
    if (kCount)
        for (int k = 0; k < kCount; ++k) local[k] = rows[k];
    const Ipp8u* const* p = kCount ? local : rows;
    const int m = kCount ? kCount : count;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        intptr_t b = 0;
        for (; b + 32 <= n; b += 32) {
            __m128i a0 = load16(p[0] + b), a1 = load16(p[0] + b + 16);
#pragma GCC unroll 8
            for (int k = 1; k < m; ++k) {
                a0 = Op::pick(a0, load16(p[k] + b));
                a1 = Op::pick(a1, load16(p[k] + b + 16));
            }
            if (kKeepAlpha) {
                a0 = select(alpha, load16(d + b), a0);
                a1 = select(alpha, load16(d + b + 16), a1);
            }
            store16(d + b, a0);
            store16(d + b + 16, a1);
        }
        for (; b + 16 <= n; b += 16) reduce16<Op, kKeepAlpha, kCount>(p, count, d, b);
        // The overlapping last vector recomputes equal bytes and keeps alpha as well.
        if (b < n) reduce16<Op, kKeepAlpha, kCount>(p, count, d, n - 16);
        return;
    }
#endif
    for (intptr_t b = 0; b < n; ++b) {
        if (kKeepAlpha && (b & 3) == 3) continue;
        Ipp8u v = p[0][b];
        for (int k = 1; k < m; ++k) v = Op::pick(v, p[k][b]);
        d[b] = v;
    }
}

// The short counts of level builds and small masks get loops the compiler unrolls.
template <class Op, bool kKeepAlpha>
IP_INLINE void reduce_rows(const Ipp8u* const* p, int count, Ipp8u* d, intptr_t n) {
    switch (count) {
    case 1: reduce_fixed<Op, kKeepAlpha, 1>(p, count, d, n); break;
    case 2: reduce_fixed<Op, kKeepAlpha, 2>(p, count, d, n); break;
    case 3: reduce_fixed<Op, kKeepAlpha, 3>(p, count, d, n); break;
    case 4: reduce_fixed<Op, kKeepAlpha, 4>(p, count, d, n); break;
    case 5: reduce_fixed<Op, kKeepAlpha, 5>(p, count, d, n); break;
    case 6: reduce_fixed<Op, kKeepAlpha, 6>(p, count, d, n); break;
    case 7: reduce_fixed<Op, kKeepAlpha, 7>(p, count, d, n); break;
    case 8: reduce_fixed<Op, kKeepAlpha, 8>(p, count, d, n); break;
    default: reduce_fixed<Op, kKeepAlpha, 0>(p, count, d, n); break;
    }
}

// d0 = op(shared rows, a) and d1 = op(shared rows, c), the shared rows read once for both.
template <class Op, bool kKeepAlpha, int kShared>
IP_INLINE void reduce_pair_fixed(const Ipp8u* const* rows, const Ipp8u* a, const Ipp8u* c, Ipp8u* d0, Ipp8u* d1,
                                 intptr_t n) {
    const Ipp8u* p[kShared];
    for (int k = 0; k < kShared; ++k) p[k] = rows[k];
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        auto pair16 = [&](intptr_t b) __attribute__((always_inline)) {
            __m128i s = load16(p[0] + b);
#pragma GCC unroll 8
            for (int k = 1; k < kShared; ++k) s = Op::pick(s, load16(p[k] + b));
            __m128i r0 = Op::pick(s, load16(a + b)), r1 = Op::pick(s, load16(c + b));
            if (kKeepAlpha) {
                r0 = select(alpha, load16(d0 + b), r0);
                r1 = select(alpha, load16(d1 + b), r1);
            }
            store16(d0 + b, r0);
            store16(d1 + b, r1);
        };
        intptr_t b = 0;
        for (; b + 16 <= n; b += 16) pair16(b);
        if (b < n) pair16(n - 16);
        return;
    }
#endif
    for (intptr_t b = 0; b < n; ++b) {
        if (kKeepAlpha && (b & 3) == 3) continue;
        Ipp8u v = p[0][b];
        for (int k = 1; k < kShared; ++k) v = Op::pick(v, p[k][b]);
        d0[b] = Op::pick(v, a[b]);
        d1[b] = Op::pick(v, c[b]);
    }
}

template <class Op, bool kKeepAlpha>
IP_INLINE void reduce_pair(const Ipp8u* const* shared, int count, const Ipp8u* a, const Ipp8u* c, Ipp8u* d0,
                           Ipp8u* d1, intptr_t n) {
    switch (count) {
    case 1: reduce_pair_fixed<Op, kKeepAlpha, 1>(shared, a, c, d0, d1, n); break;
    case 2: reduce_pair_fixed<Op, kKeepAlpha, 2>(shared, a, c, d0, d1, n); break;
    case 3: reduce_pair_fixed<Op, kKeepAlpha, 3>(shared, a, c, d0, d1, n); break;
    case 4: reduce_pair_fixed<Op, kKeepAlpha, 4>(shared, a, c, d0, d1, n); break;
    case 5: reduce_pair_fixed<Op, kKeepAlpha, 5>(shared, a, c, d0, d1, n); break;
    case 6: reduce_pair_fixed<Op, kKeepAlpha, 6>(shared, a, c, d0, d1, n); break;
    default: reduce_pair_fixed<Op, kKeepAlpha, kPairRows - 1>(shared, a, c, d0, d1, n); break;
    }
}

IP_INLINE void fill_pixels(Ipp8u* d, const Ipp8u* px, int ch, int count) {
    if (ch == 1) {
        __builtin_memset(d, px[0], size_t(count));
        return;
    }
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < ch; ++c) d[intptr_t(k) * ch + c] = px[c];
}

// Padded column 0 lies `left` pixels left of the region's first: `padded` pixels of `row`, each
// column clamped into the region. The inside is one block copy: this runs once per source row.
IP_INLINE void replicate_row(const Ipp8u* row, int width, int ch, int left, int padded, Ipp8u* d) {
    const int64_t lo = -int64_t(left), hi = lo + padded - 1;
    const int before = int(lo < 0 ? (-lo < padded ? -lo : padded) : 0);
    const int after = int(hi >= width ? (hi - width + 1 < padded ? hi - width + 1 : padded) : 0);
    const int inside = padded - before - after;
    if (inside <= 0) { // the window lies wholly on one side of the region
        fill_pixels(d, lo < 0 ? row : row + intptr_t(width - 1) * ch, ch, padded);
        return;
    }
    fill_pixels(d, row, ch, before);
    __builtin_memcpy(d + intptr_t(before) * ch, row + (lo > 0 ? intptr_t(lo) * ch : 0), size_t(inside) * ch);
    fill_pixels(d + intptr_t(before + inside) * ch, row + intptr_t(width - 1) * ch, ch, after);
}

// Output rows straight into an image.
struct ImageRows {
    static constexpr bool kPairs = true;
    Ipp8u* data;
    int step;
    IP_INLINE Ipp8u* row(int y) { return row_at(data, step, y); }
    IP_INLINE void finish(int) {}
};

// Source rows of a plain pass: the caller's image, read around the region.
struct PlainSource {
    const Ipp8u* data;
    int step;
    IP_INLINE const Ipp8u* row(int v) { return row_at(data, step, v); }
};

// Source rows of a bordered pass: rows above and below the region repeat its edge rows.
struct ClampedSource {
    const Ipp8u* data;
    int step;
    int height;
    IP_INLINE const Ipp8u* row(int v) { return clamped_row(data, step, v, height); }
};

// One pass of a plan over a region (`ch` bytes per pixel), one output row at a time. Plain passes
// read the source around the region; bordered passes replicate its edge rows and columns.
//
// Source row v arrives once: its padded copy and window tables go to ring slot v (levels no run
// reads go to one scratch row set instead); a rectangle then builds its vertical window tables over
// the widest horizontal one the same way, so its cost grows with the logarithm of the mask's
// sides. Level 1 reads its whole window, every later level two windows of the level below. Output
// row y reads source rows y - anchor.y + j for the mask rows j. An empty mask copies.
template <class Op, class Source>
class PassStream {
public:
    PassStream(const Plan& plan, int ch, int width, Source source, bool bordered, Ipp8u* work, const Layout& lay)
        : m_plan(plan), m_lay(lay), m_source(source), m_work(work), m_ch(ch), m_width(width),
          m_padded(int64_t(width) + plan.bounds.width - 1), m_n(intptr_t(width) * ch), m_bordered(bordered),
          m_rect(plan.maskClass == ipmorph::kRectangle), m_empty(plan.maskClass == ipmorph::kEmpty),
          m_ringRows(ring_rows(plan)) {}

    void start() {
        if (m_empty) return;
        for (int v = -m_plan.anchor.y; v < -m_plan.anchor.y + m_plan.bounds.height - 1; ++v) arrive(v);
    }

    template <bool kKeepAlpha>
    void next(Ipp8u* out) {
        const int y = m_y++;
        if (m_empty) {
            __builtin_memcpy(out, m_source.row(y), size_t(m_n));
            return;
        }
        const int bh = m_plan.bounds.height, ay = m_plan.anchor.y, vtop = m_plan.vlevels - 1;
        arrive(y - ay + bh - 1);
        const Ipp8u** ptrs = reinterpret_cast<const Ipp8u**>(m_work + m_lay.pointerOffset);
        int count = 0;
        if (m_rect && vtop <= 1) {
            for (int j = 0; j < bh; ++j) ptrs[count++] = vertical_level(y - ay + j, 0);
        } else if (m_rect) {
            // Two windows of the level below the full height cover the mask's rows.
            ptrs[count++] = vertical_level(y - ay, vtop - 1);
            ptrs[count++] = vertical_level(y - ay + bh - m_plan.vlengths[vtop - 1], vtop - 1);
        } else {
            for (int r = 0; r < m_plan.runCount; ++r) {
                const Run& run = m_plan.runs[r];
                const Ipp8u* base = level_row(y - ay + run.row, run.level);
                ptrs[count++] = base + intptr_t(run.col) * m_ch;
                if (run.shift) ptrs[count++] = base + intptr_t(run.col + run.shift) * m_ch;
            }
        }
        reduce_rows<Op, kKeepAlpha>(ptrs, count, out, m_n);
    }

    // Rows y and y + 1 at once. A short rectangle reads all but one of its rows for both; anything
    // else makes them one after the other.
    template <bool kKeepAlpha>
    void next_two(Ipp8u* out0, Ipp8u* out1) {
        const int bh = m_plan.bounds.height;
        if (!m_rect || m_plan.vlevels != 1 || bh < 2) {
            next<kKeepAlpha>(out0);
            next<kKeepAlpha>(out1);
            return;
        }
        const int y = m_y, ay = m_plan.anchor.y;
        m_y += 2;
        arrive(y - ay + bh - 1);
        arrive(y - ay + bh);
        const Ipp8u* shared[kPairRows];
        for (int j = 1; j < bh; ++j) shared[j - 1] = vertical_level(y - ay + j, 0);
        reduce_pair<Op, kKeepAlpha>(shared, bh - 1, vertical_level(y - ay, 0), vertical_level(y - ay + bh, 0), out0,
                                    out1, m_n);
    }

private:
    IP_INLINE intptr_t ring(int v) const { return intptr_t((v + m_plan.anchor.y) % m_ringRows); }
    IP_INLINE Ipp8u* stored_level(int v, int k) const {
        const Ipp8u* base = (m_lay.inSlot >> k) & 1 ? m_work + ring(v) * intptr_t(m_lay.slotBytes)
                                                    : m_work + m_lay.scratchOffset;
        return const_cast<Ipp8u*>(base) + m_lay.levelOffset[k];
    }
    IP_INLINE const Ipp8u* level_row(int v, int k) {
        if (k == 0 && !m_bordered) return m_source.row(v) - intptr_t(m_plan.anchor.x) * m_ch;
        return stored_level(v, k);
    }
    // Vertical level k >= 1 of a rectangle, window rows [v, v + vlengths[k]).
    IP_INLINE Ipp8u* vertical_row(int v, int k) const {
        return m_work + m_lay.verticalOffset +
               (intptr_t(k - 1) * m_ringRows + ring(v)) * intptr_t(m_lay.verticalStep);
    }
    IP_INLINE const Ipp8u* vertical_level(int v, int k) {
        return k ? vertical_row(v, k) : level_row(v, m_plan.levels - 1);
    }

    void arrive(int v) {
        const Plan& p = m_plan;
        const int ch = m_ch;
        if (m_bordered) replicate_row(m_source.row(v), m_width, ch, p.anchor.x, int(m_padded), stored_level(v, 0));
        if (p.levels > 1) {
            const Ipp8u* row = level_row(v, 0);
            const Ipp8u* reads[kDirect] = {};
            for (int i = 0; i < p.lengths[1]; ++i) reads[i] = row + intptr_t(i) * ch;
            reduce_rows<Op, false>(reads, p.lengths[1], stored_level(v, 1), intptr_t(m_padded - p.lengths[1] + 1) * ch);
        }
        for (int k = 2; k < p.levels; ++k) {
            const Ipp8u* below = stored_level(v, k - 1);
            pair_rows<Op>(below, below + intptr_t(p.lengths[k] - p.lengths[k - 1]) * ch, stored_level(v, k),
                          intptr_t(m_padded - p.lengths[k] + 1) * ch);
        }
        if (!m_rect) return;
        for (int k = 1; k < p.vlevels - 1; ++k) {
            const int first = v - p.vlengths[k] + 1; // the window that row v completes
            if (first < -p.anchor.y) continue;
            if (k == 1) {
                const Ipp8u* reads[kDirect] = {};
                for (int i = 0; i < p.vlengths[1]; ++i) reads[i] = vertical_level(first + i, 0);
                reduce_rows<Op, false>(reads, p.vlengths[1], vertical_row(first, 1), m_n);
            } else {
                pair_rows<Op>(vertical_level(first, k - 1),
                              vertical_level(first + p.vlengths[k] - p.vlengths[k - 1], k - 1),
                              vertical_row(first, k), m_n);
            }
        }
    }

    const Plan& m_plan;
    const Layout& m_lay;
    Source m_source;
    Ipp8u* m_work;
    int m_ch, m_width;
    int64_t m_padded;
    intptr_t m_n;
    bool m_bordered, m_rect, m_empty;
    int m_ringRows;
    int m_y = 0;
};

// Rows into an image go two at a time; a ring of in-place rows takes them one by one.
template <class Op, bool kKeepAlpha, class Source, class Out>
void run_pass(const Plan& plan, int ch, IppiSize roi, Source source, bool bordered, Ipp8u* work, const Layout& lay,
              Out& out) {
    PassStream<Op, Source> pass(plan, ch, roi.width, source, bordered, work, lay);
    pass.start();
    int y = 0;
    if (Out::kPairs)
        for (; y + 1 < roi.height; y += 2) pass.template next_two<kKeepAlpha>(out.row(y), out.row(y + 1));
    for (; y < roi.height; ++y) pass.template next<kKeepAlpha>(out.row(y));
    out.finish(roi.height);
}

} // namespace
} // namespace IP_NS

#endif
