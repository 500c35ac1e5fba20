// Mask analysis shared by the morphology kernels: bounding rectangle, class, run table and the
// work-buffer layout of a pass. Included after primitives/core/kernel.h.
#ifndef IP_MORPH_PLAN_H
#define IP_MORPH_PLAN_H

#include "primitives/core/border.h"
#include "primitives/core/workbuf.h"
#include "primitives/morph/morph_state.h"

namespace IP_NS {
namespace {

using ipmorph::kMaxLevels;
using ipmorph::Plan;
using ipmorph::Run;


IP_INLINE bool anchor_outside(IppiPoint a, IppiSize m) {
    return a.x < 0 || a.y < 0 || a.x >= m.width || a.y >= m.height;
}

// What one scan of the mask finds; enough to size a plan before allocating it.
struct MaskScan {
    int x0, y0, x1, y1; // bounding rectangle of the set cells, inclusive
    int64_t cells;
    int runs;
    int rows;       // rows holding at least one set cell
    bool oneRunPerRow;
    bool anchorInRuns;
    int maxLength;
    int distinct;   // distinct run lengths other than 1, up to kMaxLevels + 1
    int lengths[kMaxLevels + 1];
};

IP_INLINE void scan_mask(const Ipp8u* mask, IppiSize m, IppiPoint anchor, MaskScan& s) {
    s.x0 = m.width;
    s.y0 = m.height;
    s.x1 = s.y1 = -1;
    s.cells = 0;
    s.runs = s.rows = s.maxLength = s.distinct = 0;
    s.oneRunPerRow = s.anchorInRuns = true;
    for (int j = 0; j < m.height; ++j) {
        const Ipp8u* row = mask + int64_t(j) * m.width;
        int rowRuns = 0;
        for (int i = 0; i < m.width;) {
            if (!row[i]) {
                ++i;
                continue;
            }
            int e = i;
            while (e + 1 < m.width && row[e + 1]) ++e;
            const int len = e - i + 1;
            ++rowRuns;
            s.cells += len;
            if (anchor.x < i || anchor.x > e) s.anchorInRuns = false;
            if (i < s.x0) s.x0 = i;
            if (e > s.x1) s.x1 = e;
            if (len > s.maxLength) s.maxLength = len;
            bool known = len == 1;
            for (int k = 0; k < s.distinct && !known; ++k) known = s.lengths[k] == len;
            if (!known && s.distinct <= kMaxLevels) s.lengths[s.distinct++] = len;
            i = e + 1;
        }
        if (rowRuns == 0) continue;
        s.runs += rowRuns;
        ++s.rows;
        if (rowRuns > 1) s.oneRunPerRow = false;
        if (j < s.y0) s.y0 = j;
        s.y1 = j;
    }
}

IP_INLINE ipmorph::MaskClass classify(const MaskScan& s, IppiPoint anchor) {
    if (s.cells == 0) return ipmorph::kEmpty;
    const int64_t w = s.x1 - s.x0 + 1, h = s.y1 - s.y0 + 1;
    if (s.cells == w * h) return ipmorph::kRectangle;
    if (s.oneRunPerRow && s.rows == h && s.anchorInRuns && anchor.y >= s.y0 && anchor.y <= s.y1)
        return ipmorph::kRowRun;
    return ipmorph::kGeneral;
}

// Level 1 is built straight from the row, with one read per pixel of its window, when that window
// is at most this long: fewer passes over the row than doubling up to it.
constexpr int kDirect = 4;

// A rectangle at most this many rows tall takes its rows directly: two output rows at a time share
// all but one row each, which costs less than storing vertical window tables.
constexpr int kPairRows = 8;

// Window lengths of the levels. Above level 1 each level doubles at most the one before it, so one
// maximum of two shifted reads builds it. Every run length gets a level of its own when that takes
// no more than kMaxLevels levels; otherwise the levels are the powers of two and a run reads its
// level twice.
IP_INLINE void choose_levels(MaskScan& s, Plan& p) {
    p.lengths[0] = 1;
    p.levels = 1;
    bool exact = s.distinct <= kMaxLevels;
    if (exact) {
        for (int a = 1; a < s.distinct; ++a)
            for (int b = a; b > 0 && s.lengths[b - 1] > s.lengths[b]; --b) {
                const int t = s.lengths[b];
                s.lengths[b] = s.lengths[b - 1];
                s.lengths[b - 1] = t;
            }
        int cur = 1;
        for (int k = 0; k < s.distinct && exact; ++k) {
            const int len = s.lengths[k];
            if (cur == 1) { // level 1: the whole run when short enough, else the longest direct window
                p.lengths[p.levels++] = cur = len <= kDirect ? len : kDirect;
                if (cur == len) continue;
            }
            while (exact && len > 2 * cur) {
                cur *= 2;
                exact = p.levels < kMaxLevels;
                if (exact) p.lengths[p.levels++] = cur;
            }
            if (exact) exact = p.levels < kMaxLevels;
            if (exact) p.lengths[p.levels++] = cur = len;
        }
    }
    if (!exact) {
        p.levels = 1;
        for (int64_t len = 2; len <= s.maxLength; len *= 2) p.lengths[p.levels++] = int(len);
    }
}

// 1 and `length` when level 1 can be built directly; otherwise 1, kDirect, 2 kDirect ... up to
// `length`, then `length` itself, each at most twice the one before.
IP_INLINE int doubling_chain(int length, Ipp32s* lengths) {
    int count = 0;
    lengths[count++] = 1;
    if (length > kDirect)
        for (int64_t len = kDirect; len < length; len *= 2) lengths[count++] = Ipp32s(len);
    if (length > 1) lengths[count++] = length;
    return count;
}

// Fills the plan; `runs` has room for s.runs entries. Without `runs` only the counts are made,
// which is what sizing the work buffer needs.
IP_INLINE void build_plan(const Ipp8u* mask, IppiSize m, IppiPoint anchor, MaskScan& s, Plan& p, Run* runs) {
    p.maskClass = classify(s, anchor);
    p.bounds = IppiRect{s.x0, s.y0, s.x1 - s.x0 + 1, s.y1 - s.y0 + 1};
    p.anchor = IppiPoint{anchor.x - s.x0, anchor.y - s.y0};
    p.runs = runs;
    p.runCount = p.loadCount = 0;
    p.keptLevels = 0;
    p.levels = p.vlevels = 1;
    p.lengths[0] = p.vlengths[0] = 1;
    if (s.cells == 0) return;
    if (p.maskClass == ipmorph::kRectangle) {
        p.levels = doubling_chain(p.bounds.width, p.lengths);
        if (p.bounds.height > kPairRows) p.vlevels = doubling_chain(p.bounds.height, p.vlengths);
        p.keptLevels = Ipp32u(1) << (p.levels - 1);
    } else {
        choose_levels(s, p);
    }
    for (int j = s.y0; j <= s.y1; ++j) {
        const Ipp8u* row = mask + int64_t(j) * m.width;
        for (int i = s.x0; i <= s.x1;) {
            if (!row[i]) {
                ++i;
                continue;
            }
            int e = i;
            while (e + 1 <= s.x1 && row[e + 1]) ++e;
            const int len = e - i + 1;
            int level = 0;
            while (level + 1 < p.levels && p.lengths[level + 1] <= len) ++level;
            const int shift = len - p.lengths[level];
            if (runs) runs[p.runCount] = Run{j - s.y0, i - s.x0, level, shift};
            if (p.maskClass != ipmorph::kRectangle) p.keptLevels |= Ipp32u(1) << level;
            ++p.runCount;
            p.loadCount += shift ? 2 : 1;
            i = e + 1;
        }
    }
    if (p.loadCount < kPairRows) p.loadCount = kPairRows; // a rectangle's output rows read up to kPairRows rows
}

// Work buffer of a pass over a region `width` pixels wide: one slot per row of the bounding
// rectangle, each holding the levels that output rows read (level 0 is the source row with its
// replicated border, stored only by bordered passes); for a rectangle, a ring of as many rows for
// each vertical level between the first and the last; one scratch row for each level that only
// builds the next one; then the row pointers of one output row.
// Rows of each ring: one more than the mask's when two output rows are made at once.
IP_INLINE int ring_rows(const Plan& p) {
    return p.bounds.height + (p.maskClass == ipmorph::kRectangle && p.vlevels == 1 ? 1 : 0);
}

// The offsets are meaningful only when the total fits.
struct Layout {
    int64_t levelOffset[kMaxLevels]; // in its ring slot or in the scratch rows
    Ipp32u inSlot;                   // bit k: level k has a row per ring slot
    int64_t slotBytes;
    int64_t scratchOffset;
    int64_t verticalOffset;
    int64_t verticalStep;
    int64_t pointerOffset;
    WorkBytes total;
};

IP_INLINE Layout layout_for(const Plan& p, int64_t width, int ch, bool bordered) {
    Layout l;
    const int64_t padded = width + p.bounds.width - 1;
    WorkBytes slot, scratch;
    l.inSlot = p.keptLevels;
    for (int k = bordered ? 0 : 1; k < p.levels; ++k) {
        const WorkBytes row = work_bytes(padded - p.lengths[k] + 1, ch).aligned(16);
        WorkBytes& area = (l.inSlot >> k) & 1 ? slot : scratch;
        l.levelOffset[k] = area.value();
        area = area + row;
    }
    const WorkBytes ring = slot * ring_rows(p);
    const WorkBytes verticalStep = work_bytes(width, ch).aligned(16);
    const WorkBytes vertical = p.vlevels > 2 ? verticalStep * ring_rows(p) * (p.vlevels - 2) : WorkBytes();
    l.slotBytes = slot.value();
    l.verticalOffset = ring.value();
    l.verticalStep = verticalStep.value();
    l.scratchOffset = (ring + vertical).value();
    l.pointerOffset = (ring + vertical + scratch).value();
    l.total = ring + vertical + scratch + work_bytes(p.loadCount, sizeof(const Ipp8u*));
    return l;
}

} // namespace
} // namespace IP_NS

#endif
