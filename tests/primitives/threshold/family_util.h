// Shared by the threshold family's tests: the widths every kernel is run on and small helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "primitives/builds.h"

namespace thrtest {

// Every tail of the 16- and 48-byte vector loops, plus one wide row.
inline const std::vector<int>& widths() {
    static const std::vector<int> w = {1, 2, 3, 7, 15, 16, 17, 31, 33, 64, 130};
    return w;
}
constexpr int kRows = 3;
constexpr int kPad = 5; // bytes between the end of a row and the next row

// Bytes of one row as plain copies, row by row, for a reference to work on.
inline std::vector<uint8_t> rowsOf(iptest::GuardedImage& img) {
    std::vector<uint8_t> out(size_t(img.widthBytes()) * img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.widthBytes(); ++x) out[size_t(y) * img.widthBytes() + x] = img.row(y)[x];
    return out;
}

// Snapshot of a whole buffer, guards included, to prove that a failing call wrote nothing.
struct Snapshot {
    explicit Snapshot(iptest::GuardedImage& img) : image(img), bytes(img.raw()) {}
    bool unchanged() const { return image.raw() == bytes; }
    iptest::GuardedImage& image;
    std::vector<uint8_t> bytes;
};

} // namespace thrtest
