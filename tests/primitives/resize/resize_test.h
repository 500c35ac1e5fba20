// Shared by the resize tests: one call of a member by channel count, a source and destination
// pair with the caller's work buffer (exactly the size the query gives, guarded), the reference
// result of the same call, and comparisons of the destination buffers.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "primitives/kit.h"
#include "primitives/resize/resize_reference.h"

namespace resizetest {

using iptest::GuardedImage;
using iptest::Primitives;
using resizeref::Call;

inline IppStatus callMember(const Primitives& ip, int ch, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep,
                            const Call& k, Ipp8u* buffer) {
    switch (ch) {
    case 1:
        return ip.ippiResizeSqrPixel_8u_C1R(src, k.srcSize, srcStep, k.srcRoi, dst, dstStep, k.dstRoi, k.xf, k.yf, k.xs,
                                            k.ys, k.interpolation, buffer);
    case 3:
        return ip.ippiResizeSqrPixel_8u_C3R(src, k.srcSize, srcStep, k.srcRoi, dst, dstStep, k.dstRoi, k.xf, k.yf, k.xs,
                                            k.ys, k.interpolation, buffer);
    default:
        return ip.ippiResizeSqrPixel_8u_C4R(src, k.srcSize, srcStep, k.srcRoi, dst, dstStep, k.dstRoi, k.xf, k.yf, k.xs,
                                            k.ys, k.interpolation, buffer);
    }
}

// The caller's work buffer: exactly the queried size, starting at an odd address, with guard
// bytes behind it that must survive the call.
class WorkBuffer {
public:
    WorkBuffer(const Call& k, int ch) {
        int size = 0;
        status_ = ippiResizeGetBufSize(k.srcRoi, k.dstRoi, ch, k.interpolation, &size);
        size_ = size;
        bytes_.assign(size_t(size) + kGuard + 3, kFill);
    }
    Ipp8u* data() { return bytes_.data() + 3; }
    IppStatus status() const { return status_; }
    bool intact() const {
        for (size_t i = size_t(size_) + 3; i < bytes_.size(); ++i)
            if (bytes_[i] != kFill) return false;
        return true;
    }

private:
    static constexpr int kGuard = 64;
    static constexpr uint8_t kFill = 0x5A;
    std::vector<uint8_t> bytes_;
    int size_ = 0;
    IppStatus status_ = ippStsNoErr;
};

// A random source image of the call's size and a random destination large enough for its ROI
// (and a margin), run through one build; `expected` is the reference applied to the same
// destination bytes.
struct Outcome {
    GuardedImage src, dst;
    std::vector<uint8_t> expected;
    IppStatus got = ippStsNoErr, want = ippStsNoErr;
    bool bufferIntact = true;
    resizeref::Area area{};
};

// `reference` false: only the call, for tests that look at the status and the work buffer.
inline Outcome runCase(const Primitives& ip, int ch, const Call& k, std::mt19937& rng, bool wholeRatio = false,
                       bool reference = true) {
    const int dw = k.dstRoi.x + k.dstRoi.width + 2, dh = k.dstRoi.y + k.dstRoi.height + 1;
    Outcome r{GuardedImage(k.srcSize.width * ch, k.srcSize.height, 3), GuardedImage(dw * ch, dh, 5), {}};
    r.src.randomize(rng);
    r.dst.randomize(rng);
    r.expected = r.dst.raw();
    const resizeref::Source s{r.src.data(), r.src.step(), k.srcSize.width, k.srcSize.height, ch};
    if (reference) r.want = resizeref::resize(s, r.dst.rawAt(r.expected, 0, 0), r.dst.step(), k, wholeRatio);
    r.area = resizeref::area(k.srcSize, k.srcRoi, k.dstRoi, k.xf, k.yf, k.xs, k.ys, (k.interpolation & 0xC0000000) != 0);
    WorkBuffer buf(k, ch);
    r.got = callMember(ip, ch, r.src.data(), r.src.step(), r.dst.data(), r.dst.step(), k, buf.data());
    r.bufferIntact = buf.intact();
    return r;
}

inline std::string describe(const Call& k, int ch) {
    return "C" + std::to_string(ch) + " src " + std::to_string(k.srcSize.width) + "x" + std::to_string(k.srcSize.height) +
           " roi " + std::to_string(k.srcRoi.x) + "," + std::to_string(k.srcRoi.y) + " " + std::to_string(k.srcRoi.width) +
           "x" + std::to_string(k.srcRoi.height) + " dst " + std::to_string(k.dstRoi.x) + "," + std::to_string(k.dstRoi.y) +
           " " + std::to_string(k.dstRoi.width) + "x" + std::to_string(k.dstRoi.height) + " factors " + std::to_string(k.xf) +
           "," + std::to_string(k.yf) + " shifts " + std::to_string(k.xs) + "," + std::to_string(k.ys) + " mode " +
           std::to_string(k.interpolation & 0x3FFFFFFF) + " flags " + std::to_string(unsigned(k.interpolation) >> 30);
}

// Bytes inside the area (and its one-pixel frame) within `tolerance`, every other byte of the
// destination buffer (guards and padding included) exactly as the reference left it.
inline ::testing::AssertionResult closeBuffer(const Outcome& r, int ch, int tolerance) {
    const std::vector<uint8_t>& got = r.dst.raw();
    const long guard = r.dst.guard(), step = r.dst.step();
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(r.expected[i]));
        if (!d) continue;
        const long off = long(i) - guard;
        const long y = off / step, x = (off % step) / ch;
        const bool inside = off >= 0 && y >= r.area.y0 - 1 && y <= r.area.y1 && x >= r.area.x0 - 1 && x <= r.area.x1 &&
                            (off % step) < long(r.dst.widthBytes());
        if (!inside || d > tolerance)
            return ::testing::AssertionFailure() << "row " << y << ", pixel " << x << ", byte " << (off % step) % ch
                                                 << ": expected " << int(r.expected[i]) << ", got " << int(got[i]);
        worst = std::max(worst, d);
    }
    return ::testing::AssertionSuccess() << "largest difference " << worst;
}

} // namespace resizetest
