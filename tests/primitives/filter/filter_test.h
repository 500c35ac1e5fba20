// Shared by the filter family's tests: a source with a readable frame around its region, the
// neighbourhood filters' argument shape and one runner that checks a member against a reference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "primitives/filter/filter_reference.h"
#include "primitives/kit.h"

namespace filtertest {

using iptest::GuardedImage;
using iptest::Primitives;

// Every tail of the 16-byte loops, in pixels, plus a row wider than two vectors of three-byte
// pixels. Fewer than the kit's widths: the brute-force references cost a whole mask per pixel.
inline const std::vector<int>& widths() {
    static const std::vector<int> w = {1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 33, 40};
    return w;
}

// A region of width x height pixels of `ch` bytes with `left`, `top`, `right`, `bottom` pixels of
// readable frame around it, random content, guard bytes around the whole buffer.
class Framed {
public:
    Framed(int ch, int width, int height, int left, int top, int right, int bottom, std::mt19937& rng, int pad = 3)
        : ch_(ch), left_(left), top_(top), img_((left + width + right) * ch, top + height + bottom, pad) {
        img_.randomize(rng);
    }
    uint8_t* region() { return img_.row(top_) + left_ * ch_; }
    int step() const { return img_.step(); }
    // Pixel (x, y) relative to the region's first pixel, channel c.
    uint8_t at(int x, int y, int c) { return region()[std::ptrdiff_t(y) * step() + std::ptrdiff_t(x) * ch_ + c]; }
    GuardedImage& image() { return img_; }

private:
    int ch_, left_, top_;
    GuardedImage img_;
};

// Arguments of the neighbourhood filters in one shape; the in-place members take dst and dstStep.
struct Args {
    const Ipp8u* src;
    int srcStep;
    Ipp8u* dst;
    int dstStep;
    IppiSize roi;
    IppiSize mask;
    IppiPoint anchor;
};

struct Member {
    const char* name;
    int ch;
    bool inPlace;
    IppStatus (*call)(const Primitives&, const Args&);
};

inline const Member& memberNamed(const Member* begin, const Member* end, const char* name) {
    for (const Member* m = begin; m != end; ++m)
        if (std::string(m->name) == name) return *m;
    throw std::runtime_error(name);
}

struct MaskCase {
    IppiSize mask;
    IppiPoint anchor;
    std::vector<int> widths; // empty: every width of the tail list
    int height;
};

// The reference value of pixel (x, y), channel c, from its window in the source.
using WindowFn = uint8_t (*)(Framed& src, const MaskCase& c, int x, int y, int ch);

// Runs one member on one case; the whole destination buffer (guards, row padding, alpha bytes and,
// in place, the frame around the region) must equal its old bytes with the region's processed
// channels replaced by the reference.
inline void checkCase(const Primitives& ip, const Member& m, const MaskCase& c, int width, WindowFn reference,
                      std::mt19937& rng) {
    const IppiSize roi{width, c.height};
    Framed src(m.ch, width, c.height, c.anchor.x, c.anchor.y, c.mask.width - 1 - c.anchor.x,
               c.mask.height - 1 - c.anchor.y, rng);
    GuardedImage out(width * m.ch, c.height, 5);
    out.randomize(rng);
    GuardedImage& dst = m.inPlace ? src.image() : out;
    uint8_t* region = m.inPlace ? src.region() : out.data();
    std::vector<uint8_t> expected = dst.raw();
    const size_t base = size_t(region - dst.raw().data());
    for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x)
            for (int ch = 0; ch < (m.ch == 1 ? 1 : 3); ++ch)
                expected[base + size_t(y) * dst.step() + size_t(x) * m.ch + ch] = reference(src, c, x, y, ch);
    const Args a{src.region(), src.step(), region, dst.step(), roi, c.mask, c.anchor};
    ASSERT_EQ(m.call(ip, a), ippStsNoErr) << m.name;
    EXPECT_TRUE(iptest::sameBuffer(expected, dst, m.ch))
        << m.name << " mask " << c.mask.width << "x" << c.mask.height << " anchor " << c.anchor.x << ","
        << c.anchor.y << " width " << width;
}

} // namespace filtertest
