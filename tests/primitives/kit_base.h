// The primitive test kit without the test framework, shared with the fuzz targets: the five
// builds and their entry points, images placed inside larger buffers, the shapes every
// primitive is run on and first-difference search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace iptest {

struct Build {
    int index;        // entry of every <name>_arraddr table
    const char* name; // px, w7, t7, v8, p8
    Ipp32u feature;   // feature bit the processor needs, 0 for none
};

inline const std::vector<Build>& allBuilds() {
    static const std::vector<Build> builds = {
        {0, "px", 0}, {1, "w7", ippCPUID_SSE2}, {2, "t7", ippCPUID_SSE3}, {3, "v8", ippCPUID_SSSE3}, {4, "p8", ippCPUID_SSE41},
    };
    return builds;
}

inline bool processorRuns(const Build& b) {
    Ipp64u features = 0;
    if (ippGetCpuFeatures(&features, nullptr) != ippStsNoErr) return b.feature == 0;
    return (Ipp32u(features) & b.feature) == b.feature;
}

inline const std::vector<Build>& runnableBuilds() {
    static const std::vector<Build> builds = [] {
        std::vector<Build> out;
        for (const Build& b : allBuilds())
            if (processorRuns(b)) out.push_back(b);
        return out;
    }();
    return builds;
}

// Every primitive of one build, called straight through its entry in <name>_arraddr: builds are
// compared side by side and the process-wide dispatch choice is never touched.
struct Primitives {
    int index;
#define IP_PRIM(R, N, P, A) \
    R N P const { return N##_arraddr[index] A; }
#define IP_PRIM_INTERNAL(R, N, P, A)
#include "primitives/primitives.def"
#undef IP_PRIM
#undef IP_PRIM_INTERNAL
};

// Widths in pixels: every tail after zero, one and two 16-pixel blocks (16, 48 or 64 bytes by the
// pixel size), one short of a 48-byte block of single bytes, then wide rows.
inline const std::vector<int>& widths() {
    static const std::vector<int> w = [] {
        std::vector<int> out;
        for (int x = 1; x <= 33; ++x) out.push_back(x);
        for (int x : {47, 64, 130}) out.push_back(x);
        return out;
    }();
    return w;
}

// A region and the bytes its source and destination rows are padded by (0: the step is the row).
struct Shape {
    int width, height, srcPad, dstPad;
};

// Every width with heights 1 to 5 and padded or tight steps in turn, then a column (1 x N) and
// a single long row (N x 1).
inline const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        static const int pads[][2] = {{0, 0}, {4, 12}, {16, 0}, {0, 8}, {8, 20}}; // whole floats
        std::vector<Shape> out;
        int k = 0;
        for (int w : widths())
            for (int p = 0; p < 2; ++p, ++k) out.push_back({w, 1 + k % 5, pads[k % 5][0], pads[k % 5][1]});
        out.push_back({1, 37, 0, 0});
        out.push_back({1, 19, 4, 8});
        out.push_back({301, 1, 0, 0});
        out.push_back({259, 1, 4, 12});
        return out;
    }();
    return all;
}

inline std::string describe(const Shape& s) {
    std::ostringstream o;
    o << s.width << "x" << s.height << " pads " << s.srcPad << "/" << s.dstPad;
    return o.str();
}

// An image region inside a larger buffer: `guard` bytes before the first row and after the
// last, `extraStep` bytes of padding after each row, all holding `fill` until something writes
// them. A guard of 0 ends the buffer with the last row, so that a read past it trips the
// sanitizer.
class GuardedImage {
public:
    GuardedImage(int widthBytes, int height, int extraStep = 0, uint8_t fill = 0xA5, int guard = 64)
        : width_(widthBytes), height_(height), step_(widthBytes + extraStep), guard_(guard),
          buf_(size_t(guard) * 2 + size_t(step_) * height, fill), fill_(fill) {}
    uint8_t* data() { return buf_.data() + guard_; }
    const uint8_t* data() const { return buf_.data() + guard_; }
    int step() const { return step_; }
    int widthBytes() const { return width_; }
    int height() const { return height_; }
    int guard() const { return guard_; }
    uint8_t* row(int y) { return data() + size_t(y) * step_; }
    const uint8_t* row(int y) const { return data() + size_t(y) * step_; }
    // Leading and trailing guards and the padding after each row still hold the fill byte.
    bool intact() const {
        for (int i = 0; i < guard_; ++i)
            if (buf_[size_t(i)] != fill_ || buf_[buf_.size() - 1 - size_t(i)] != fill_) return false;
        for (int y = 0; y < height_; ++y)
            for (int x = width_; x < step_; ++x)
                if (row(y)[x] != fill_) return false;
        return true;
    }
    void randomize(std::mt19937& rng) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) row(y)[x] = uint8_t(rng());
    }
    // The region's bytes row after row, without padding.
    std::vector<uint8_t> region() const {
        std::vector<uint8_t> out(size_t(width_) * height_);
        for (int y = 0; y < height_; ++y) std::memcpy(&out[size_t(y) * width_], row(y), size_t(width_));
        return out;
    }
    // Row y, byte x of this image inside `raw`, a copy of raw().
    uint8_t* rawAt(std::vector<uint8_t>& raw, int y, int x) const {
        return raw.data() + guard_ + size_t(y) * step_ + x;
    }
    std::vector<uint8_t>& raw() { return buf_; }
    const std::vector<uint8_t>& raw() const { return buf_; }

private:
    int width_, height_, step_, guard_;
    std::vector<uint8_t> buf_;
    uint8_t fill_;
};

// A source: random region, and no guard when its step is the row so the buffer ends with it.
inline GuardedImage sourceImage(int widthBytes, int height, int pad, std::mt19937& rng) {
    GuardedImage img(widthBytes, height, pad, 0xA5, pad == 0 ? 0 : 64);
    img.randomize(rng);
    return img;
}

// A destination with random contents (the bytes a primitive leaves must keep them) and guards.
inline GuardedImage destImage(int widthBytes, int height, int pad, std::mt19937& rng) {
    GuardedImage img(widthBytes, height, pad);
    img.randomize(rng);
    return img;
}

template <class T>
T* typed(GuardedImage& img) {
    return reinterpret_cast<T*>(img.data());
}
template <class T>
T& at(GuardedImage& img, int x, int y) {
    return reinterpret_cast<T*>(img.row(y))[x];
}
// A sample read where the row step may leave it misaligned for T.
template <class T>
T load(GuardedImage& img, int x, int y) {
    T v;
    std::memcpy(&v, img.row(y) + size_t(x) * sizeof(T), sizeof(T));
    return v;
}

// Copies the region bytes of one image into another of the same shape (steps may differ).
inline void copyRegion(GuardedImage& to, const GuardedImage& from) {
    for (int y = 0; y < from.height(); ++y) std::memcpy(to.row(y), from.row(y), size_t(from.widthBytes()));
}

// The first byte where two row-major regions differ.
struct Difference {
    bool found = false;
    int row = 0, byte = 0;
    int expected = 0, actual = 0;
};

inline Difference firstDifference(const uint8_t* expected, std::ptrdiff_t expectedStep, const uint8_t* actual,
                                  std::ptrdiff_t actualStep, int widthBytes, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < widthBytes; ++x) {
            const uint8_t e = expected[y * expectedStep + x], a = actual[y * actualStep + x];
            if (e != a) return {true, y, x, e, a};
        }
    return {};
}

// Floats that stress conversions: specials, boundaries, exact halves and their neighbours.
inline float interestingFloat(std::mt19937& rng) {
    static const float specials[] = {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, 254.5f, 253.5f, 255.0f, 254.99998f, 255.00002f,
                                     -0.5f, -1.5f, -3.7f, 300.0f, 1e10f, -1e10f, 3e9f, 0.49999997f, 1e-40f,
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    std::uniform_int_distribution<int> pick(0, 9);
    const int k = pick(rng);
    if (k < 3) return specials[rng() % (sizeof(specials) / sizeof(specials[0]))];
    if (k < 6) return float(int(rng() % 600) - 150) * 0.5f; // exact halves and integers
    std::uniform_real_distribution<float> any(-20.0f, 280.0f);
    return any(rng);
}

} // namespace iptest
