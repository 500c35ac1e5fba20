// Plain references for the morph family, written from the definitions, and the masks its tests
// use: rectangles, discs as a filled midpoint circle draws them, shapes spelt out row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace morphref {

struct Mask {
    std::string name;
    int w, h;
    std::vector<Ipp8u> cells; // row-major, no gaps
    IppiPoint anchor;
    IppiSize size() const { return {w, h}; }
    bool set(int i, int j) const { return cells[size_t(j) * w + i] != 0; }
};

inline Mask rect(int w, int h, IppiPoint anchor) {
    return {"rect " + std::to_string(w) + "x" + std::to_string(h) + " @" + std::to_string(anchor.x) + "," +
                std::to_string(anchor.y),
            w, h, std::vector<Ipp8u>(size_t(w) * h, 1), anchor};
}

// Rows of '#' (set, stored as varied non-zero bytes: any non-zero value counts) and '.'.
inline Mask shape(const std::string& name, std::initializer_list<const char*> rows, IppiPoint anchor) {
    Mask m{name, 0, int(rows.size()), {}, anchor};
    Ipp8u v = 1;
    for (const char* r : rows) {
        m.w = int(std::string(r).size());
        for (const char* c = r; *c; ++c) m.cells.push_back(*c == '#' ? v++ : 0);
    }
    return m;
}

// The disc of radius r in a (2r+1) x (2r+1) mask as the filled circle of the midpoint rule draws
// it around (r, r): each step fills the rows r -+ dy over r -+ dx and the rows r -+ dx over r -+ dy.
inline Mask disc(int r) {
    const int n = 2 * r + 1;
    Mask m{"disc r" + std::to_string(r), n, n, std::vector<Ipp8u>(size_t(n) * n, 0), {r, r}};
    auto hline = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) m.cells[size_t(y) * n + x] = 1;
    };
    int err = 0, dx = r, dy = 0, plus = 1, minus = 2 * r - 1;
    while (dx >= dy) {
        hline(r - dy, r - dx, r + dx);
        hline(r + dy, r - dx, r + dx);
        hline(r - dx, r - dy, r + dy);
        hline(r + dx, r - dy, r + dy);
        ++dy;
        err += plus;
        plus += 2;
        const int mask = (err <= 0) - 1;
        err -= minus & mask;
        dx += mask;
        minus -= mask & 2;
    }
    return m;
}

// The mask turned by 180 degrees with its anchor: the second pass of an opening or closing.
inline Mask turned(const Mask& m) {
    Mask t = m;
    for (size_t k = 0; k < m.cells.size(); ++k) t.cells[k] = m.cells[m.cells.size() - 1 - k];
    t.anchor = {m.w - 1 - m.anchor.x, m.h - 1 - m.anchor.y};
    return t;
}

// Plain reference: output (x, y) of channel c from src(x - ax + i, y - ay + j); `src` points at the
// region's first pixel and must be valid around it. Channels 0..processed-1 of `out` are written.
inline void plain(bool dilate, const Ipp8u* src, std::ptrdiff_t srcStep, int width, int height, int ch, int processed,
                  const Mask& m, Ipp8u* out, std::ptrdiff_t outStep) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < processed; ++c) {
                int best = dilate ? 0 : 255;
                for (int j = 0; j < m.h; ++j)
                    for (int i = 0; i < m.w; ++i) {
                        if (!m.set(i, j)) continue;
                        const int v = src[(y - m.anchor.y + j) * srcStep + std::ptrdiff_t(x - m.anchor.x + i) * ch + c];
                        best = dilate ? (v > best ? v : best) : (v < best ? v : best);
                    }
                out[y * outStep + std::ptrdiff_t(x) * ch + c] = Ipp8u(best);
            }
}

// Clamped-coordinate reference of one pass: every sample's coordinates clamped to the region; an
// empty mask copies. The result is packed, row after row.
inline std::vector<Ipp8u> bordered(bool dilate, const Ipp8u* src, std::ptrdiff_t srcStep, int width, int height,
                                   int ch, const Mask& m) {
    std::vector<Ipp8u> out(size_t(width) * height * ch);
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    bool empty = true;
    for (Ipp8u c : m.cells) empty = empty && c == 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < ch; ++c) {
                const size_t at = (size_t(y) * width + x) * ch + c;
                if (empty) {
                    out[at] = src[y * srcStep + std::ptrdiff_t(x) * ch + c];
                    continue;
                }
                int best = dilate ? 0 : 255;
                for (int j = 0; j < m.h; ++j)
                    for (int i = 0; i < m.w; ++i) {
                        if (!m.set(i, j)) continue;
                        const int sx = clamp(x - m.anchor.x + i, width - 1), sy = clamp(y - m.anchor.y + j, height - 1);
                        const int v = src[sy * srcStep + std::ptrdiff_t(sx) * ch + c];
                        best = dilate ? (v > best ? v : best) : (v < best ? v : best);
                    }
                out[at] = Ipp8u(best);
            }
    return out;
}

// Opening (erosion, then dilation by the turned mask) or closing (the other way round), packed.
inline std::vector<Ipp8u> openClose(bool open, const Ipp8u* src, std::ptrdiff_t srcStep, int width, int height,
                                    int ch, const Mask& m) {
    const std::vector<Ipp8u> mid = bordered(!open, src, srcStep, width, height, ch, m);
    return bordered(open, mid.data(), std::ptrdiff_t(width) * ch, width, height, ch, turned(m));
}

} // namespace morphref
