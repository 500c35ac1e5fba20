// Shared by the arith primitive tests: the table of region shapes, images with guard bytes whose
// sources end exactly at their allocation (so a read past the last row trips the sanitizer), and
// helpers for typed access.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "primitives/builds.h"

namespace arithtest {

using iptest::GuardedImage;

// Widths that cover every vector tail; heights 1-5; steps equal to the row (one long row) or larger.
struct Shape {
    int width, height, srcPad, dstPad;
};

inline std::vector<Shape> shapes() {
    static const int widths[] = {1, 2, 3, 7, 15, 16, 17, 31, 33, 64, 130};
    static const int pads[][2] = {{0, 0}, {4, 12}, {16, 0}, {0, 8}};
    std::vector<Shape> out;
    int k = 0;
    for (int w : widths)
        for (int p = 0; p < 2; ++p, ++k) out.push_back({w, 1 + k % 5, pads[k % 4][0], pads[k % 4][1]});
    return out;
}

inline std::string describe(const Shape& s) {
    std::ostringstream o;
    o << s.width << "x" << s.height << " pads " << s.srcPad << "/" << s.dstPad;
    return o.str();
}

// A source image: no guard when its step equals the row, so the buffer ends with the last row.
inline GuardedImage sourceImage(int widthBytes, int height, int pad, std::mt19937& rng) {
    GuardedImage img(widthBytes, height, pad, 0xA5, pad == 0 ? 0 : 64);
    img.randomize(rng);
    return img;
}

// A destination image with random contents (its untouched bytes must keep them) and guards.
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

// Copies the region bytes of one image into another of the same shape (steps may differ).
inline void copyRegion(GuardedImage& to, GuardedImage& from) {
    for (int y = 0; y < from.height(); ++y) std::memcpy(to.row(y), from.row(y), size_t(from.widthBytes()));
}

// Bit patterns compared, so NaN == NaN of the same payload and -0 != 0.
inline ::testing::AssertionResult sameImage(GuardedImage& expected, GuardedImage& actual) {
    ::testing::AssertionResult r = iptest::sameBytes(expected.data(), expected.step(), actual.data(), actual.step(),
                                                     actual.widthBytes(), actual.height());
    if (!r) return r;
    if (!actual.intact()) return ::testing::AssertionFailure() << "guard or padding bytes changed";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult unchanged(GuardedImage& before, GuardedImage& after) {
    if (before.raw() != after.raw()) return ::testing::AssertionFailure() << "the destination was written";
    return ::testing::AssertionSuccess();
}

// One call of a check-order table: the status it returned and the one expected.
struct StatusCase {
    const char* what;
    IppStatus got, expected;
};

// Floats that stress conversions: specials, boundaries, exact halves and their neighbours.
inline float interestingFloat(std::mt19937& rng) {
    static const float specials[] = {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, 254.5f, 253.5f, 255.0f, 254.99998f, 255.00002f,
                                     -0.5f, -1.5f, -3.7f, 300.0f, 1e10f, -1e10f, 3e9f, 0.49999997f, 1e-40f,
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    std::uniform_int_distribution<int> pick(0, 9);
    int k = pick(rng);
    if (k < 3) return specials[rng() % (sizeof(specials) / sizeof(specials[0]))];
    if (k < 6) return float(int(rng() % 600) - 150) * 0.5f; // exact halves and integers
    std::uniform_real_distribution<float> any(-20.0f, 280.0f);
    return any(rng);
}

} // namespace arithtest
