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
    static IP_INLINE u8x16 pick(u8x16 a, u8x16 b) { return max_u8(a, b); }
#endif
};

struct MinOp {
    static IP_INLINE Ipp8u pick(Ipp8u a, Ipp8u b) { return a < b ? a : b; }
#if IP_ISA >= IP_ISA_SSE2
    static IP_INLINE u8x16 pick(u8x16 a, u8x16 b) { return min_u8(a, b); }
#endif
};

// The maximum (or minimum) of any number of values, folded left to right.
template <class Op, class V>
IP_INLINE V pick_all(V a) {
    return a;
}
template <class Op, class V, class... R>
IP_INLINE V pick_all(V a, V b, R... rest) {
    return pick_all<Op>(Op::pick(a, b), rest...);
}

// d[b] = op over the rows p[b] for b in [0, n); kKeepAlpha leaves byte 3 of every 4 as it was.
// The rows come as separate arguments so that they stay in registers: stores through d could
// alias an array of them and force a reload after every store.
template <class Op, bool kKeepAlpha, class... P>
IP_INLINE void reduce_pack(Ipp8u* d, intptr_t n, P... p) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_vector(d, size_t(n), [&](size_t b) IP_LAMBDA_INLINE {
            const u8x16 a = pick_all<Op>(load16(p + b)...);
            return kKeepAlpha ? select(alpha_mask(), load16(d + b), a) : a;
        });
        return;
    }
#endif
    for (intptr_t b = 0; b < n; ++b)
        if (!kKeepAlpha || (b & 3) != 3) d[b] = pick_all<Op>(p[b]...);
}

// Any count: each row's address is read once for four vectors.
template <class Op, bool kKeepAlpha>
IP_INLINE void reduce_many(const Ipp8u* const* p, int count, Ipp8u* d, intptr_t n) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        auto one = [&](intptr_t b) IP_LAMBDA_INLINE {
            u8x16 a = load16(p[0] + b);
            for (int k = 1; k < count; ++k) a = Op::pick(a, load16(p[k] + b));
            return kKeepAlpha ? select(alpha_mask(), load16(d + b), a) : a;
        };
        const u8x16 last = one(n - 16);
        intptr_t b = 0;
        for (; b + 64 <= n; b += 64) {
            u8x16 a0 = load16(p[0] + b), a1 = load16(p[0] + b + 16), a2 = load16(p[0] + b + 32),
                  a3 = load16(p[0] + b + 48);
            for (int k = 1; k < count; ++k) {
                const Ipp8u* r = p[k] + b;
                a0 = Op::pick(a0, load16(r));
                a1 = Op::pick(a1, load16(r + 16));
                a2 = Op::pick(a2, load16(r + 32));
                a3 = Op::pick(a3, load16(r + 48));
            }
            if (kKeepAlpha) {
                a0 = select(alpha_mask(), load16(d + b), a0);
                a1 = select(alpha_mask(), load16(d + b + 16), a1);
                a2 = select(alpha_mask(), load16(d + b + 32), a2);
                a3 = select(alpha_mask(), load16(d + b + 48), a3);
            }
            store16(d + b, a0);
            store16(d + b + 16, a1);
            store16(d + b + 32, a2);
            store16(d + b + 48, a3);
        }
        for (; b + 16 < n; b += 16) store16(d + b, one(b));
        store16(d + n - 16, last); // the row-tail rule: the last vector, overlapping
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

// d[b] = op over k of p[k][b] for b in [0, n). Called, not inlined: every count inlined into every
// caller would make the unoptimised builds too large to compile.
template <class Op, bool kKeepAlpha>
void reduce_rows(const Ipp8u* const* p, int count, Ipp8u* d, intptr_t n) {
    switch (count) {
    case 1: reduce_pack<Op, kKeepAlpha>(d, n, p[0]); break;
    case 2: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1]); break;
    case 3: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1], p[2]); break;
    case 4: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1], p[2], p[3]); break;
    case 5: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1], p[2], p[3], p[4]); break;
    case 6: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1], p[2], p[3], p[4], p[5]); break;
    case 7: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1], p[2], p[3], p[4], p[5], p[6]); break;
    case 8: reduce_pack<Op, kKeepAlpha>(d, n, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]); break;
    default: reduce_many<Op, kKeepAlpha>(p, count, d, n); break;
    }
}

// d0 = op(shared rows, a) and d1 = op(shared rows, c), the shared rows read once for both.
template <class Op, bool kKeepAlpha, class... P>
IP_INLINE void reduce_pair_pack(const Ipp8u* a, const Ipp8u* c, Ipp8u* d0, Ipp8u* d1, intptr_t n, P... p) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        auto pair16 = [&](intptr_t b) IP_LAMBDA_INLINE {
            const u8x16 s = pick_all<Op>(load16(p + b)...);
            u8x16 r0 = Op::pick(s, load16(a + b)), r1 = Op::pick(s, load16(c + b));
            if (kKeepAlpha) {
                r0 = select(alpha_mask(), load16(d0 + b), r0);
                r1 = select(alpha_mask(), load16(d1 + b), r1);
            }
            store16(d0 + b, r0);
            store16(d1 + b, r1);
        };
        intptr_t b = 0;
        for (; b + 16 < n; b += 16) pair16(b);
        pair16(n - 16); // the row-tail rule: the last vector, overlapping
        return;
    }
#endif
    for (intptr_t b = 0; b < n; ++b) {
        if (kKeepAlpha && (b & 3) == 3) continue;
        const Ipp8u v = pick_all<Op>(p[b]...);
        d0[b] = Op::pick(v, a[b]);
        d1[b] = Op::pick(v, c[b]);
    }
}

template <class Op, bool kKeepAlpha>
void reduce_pair(const Ipp8u* const* p, int count, const Ipp8u* a, const Ipp8u* c, Ipp8u* d0, Ipp8u* d1,
                           intptr_t n) {
    switch (count) {
    case 1: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0]); break;
    case 2: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0], p[1]); break;
    case 3: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0], p[1], p[2]); break;
    case 4: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0], p[1], p[2], p[3]); break;
    case 5: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0], p[1], p[2], p[3], p[4]); break;
    case 6: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0], p[1], p[2], p[3], p[4], p[5]); break;
    default: reduce_pair_pack<Op, kKeepAlpha>(a, c, d0, d1, n, p[0], p[1], p[2], p[3], p[4], p[5], p[6]); break; // 7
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
        if (m_rect && vtop == 0) { // short enough to read its rows directly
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
            reduce_pack<Op, false>(stored_level(v, k), intptr_t(m_padded - p.lengths[k] + 1) * ch, below,
                                   below + intptr_t(p.lengths[k] - p.lengths[k - 1]) * ch);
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
                reduce_pack<Op, false>(vertical_row(first, k), m_n, vertical_level(first, k - 1),
                                       vertical_level(first + p.vlengths[k] - p.vlengths[k - 1], k - 1));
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
