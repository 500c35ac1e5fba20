// The threshold family across builds: value thresholds, Otsu's threshold, linear look-up,
// ramps and alpha compositing.
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/threshold/threshold_members.h"

namespace {

using namespace ipfuzz;
using thrref::Kind;
using thrref::Args;
using thrref::Member;
using thrref::kMembers;

// One case in sixteen names a pointer argument to pass as null, by an index from 0 to count - 1;
// -1 means none.
int nullIndex(Input& in, int count) { return in.oneIn(16) ? in.range(0, count - 1) : -1; }

// Bounds and values of every threshold member; one-channel members read entry 0.
struct Bounds {
    // Per-channel lower and upper bounds with their replacement values; the arrays are handed to
    // the members as pointers.
    Ipp8u lt[3], vlt[3], gt[3], vgt[3];
};


void threshold(Input& in) {
    const Member& m = kMembers[in.byte() % (sizeof kMembers / sizeof kMembers[0])];
    // Widths are in bytes: w pixels times the member's channel count, one byte each.
    const int w = dimension(in), h = dimension(in), wb = w * m.channels;
    Case c;
    c.name = m.name;
    // An in-place member gets a single image that is both source and destination, which is why the
    // run and the reference use im.back().
    c.images.push_back(image(in, wb, h, 1, m.inPlace));
    if (!m.inPlace) c.images.push_back(image(in, wb, h, 1, true));
    Bounds b;
    for (int ch = 0; ch < 3; ++ch) {
        b.lt[ch] = in.byte();
        b.gt[ch] = in.byte();
        b.vlt[ch] = in.byte();
        b.vgt[ch] = in.byte();
        // Lower above upper is an error for the band members: mostly keep them ordered.
        if (!in.oneIn(8) && b.lt[ch] > b.gt[ch]) std::swap(b.lt[ch], b.gt[ch]);
    }
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, m.channels == 1 ? 2 : 6); // one-channel members take values, not arrays
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Image& d = im.back();
        // b was captured by copy, so the bound pointers point into the lambda's own copy and stay
        // valid for every build's call.
        const Args a{orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, d.data()), d.stepArg(), roi,
                     orNull(nul == 2, b.lt),           orNull(nul == 3, b.vlt), orNull(nul == 4, b.gt),
                     orNull(nul == 5, b.vgt)};
        return m.call(ip, a);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        Image& d = exp.back();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < (m.channels == 1 ? 1 : 3); ++ch) {
                    const int i = x * m.channels + ch;
                    d.row(y)[i] = thrref::threshold(m.kind, init[0].row(y)[i], b.lt[ch], b.vlt[ch], b.gt[ch], b.vgt[ch]);
                }
    };
    differential(c);
}

// The threshold is written into a one-byte image, so stray writes around it show.
void otsu(Input& in) {
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = "ComputeThreshold_Otsu_8u_C1R";
    c.images.push_back(image(in, w, h, 1, false));
    // Few distinct levels make ties and skipped bins likely.
    if (in.oneIn(2)) {
        // Each pixel becomes (value mod levels) · 60, so at most four levels appear: with levels
        // 3, a pixel of 200 becomes 2 · 60 = 120.
        const int levels = in.range(1, 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.images[0].row(y)[x] = uint8_t(c.images[0].row(y)[x] % levels * 60);
    }
    c.images.push_back(image(in, 1, 1, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiComputeThreshold_Otsu_8u_C1R(orNull(nul == 0, im[0].data()), im[0].stepArg(), roi,
                                                   orNull(nul == 1, im[1].data()));
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        // The reference computes the threshold over the full w by h image, stepping rows by the
        // image's real step.
        exp[1].data()[0] = uint8_t(thrref::otsu(init[0].data(), init[0].step, w, h));
    };
    differential(c);
}

// Levels and values live in arrays of exactly nLevels entries, so reading past them trips the
// address sanitizer.
void lut(Input& in) {
    const int k = in.byte() % 3, pixel = k == 0 ? 1 : k == 1 ? 3 : 4;
    static const char* const names[] = {"LUT_Linear_8u_C1R", "LUT_Linear_8u_C3R", "LUT_Linear_8u_AC4R"};
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = names[k];
    c.images.push_back(image(in, w * pixel, h, 1, false));
    c.images.push_back(image(in, w * pixel, h, 1, true));
    std::vector<Ipp32s> levels[3], values[3];
    int counts[3];
    for (int ch = 0; ch < 3; ++ch) {
        // One channel in sixteen gets a count of -1, 0 or 1, otherwise 2 to 10; a count of 0 or
        // less leaves empty arrays.
        counts[ch] = in.oneIn(16) ? in.range(-1, 1) : in.range(2, 10);
        const int n = counts[ch] > 0 ? counts[ch] : 0;
        const bool sorted = in.oneIn(2);
        for (int i = 0; i < n; ++i) {
            const int l = in.oneIn(16) ? in.anyInt() : in.range(-40, 300);
            // A sorted channel keeps a running maximum, so draws of 50, 20 and 70 become levels
            // 50, 50 and 70, with a tie; unsorted channels keep the draws as they come.
            levels[ch].push_back(sorted && i > 0 ? std::max(l, levels[ch].back()) : l);
            values[ch].push_back(in.oneIn(16) ? in.anyInt() : in.range(-40, 300));
        }
    }
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 5);
    // For the three-channel members, nul 2 and 3 null only this channel's values or levels
    // pointer, and nul 4 nulls the outer values array.
    const int nulChannel = in.range(0, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const Ipp8u* s = orNull(nul == 0, im[0].data());
        Ipp8u* d = orNull(nul == 1, im[1].data());
        if (k == 0)
            return ip.ippiLUT_Linear_8u_C1R(s, im[0].stepArg(), d, im[1].stepArg(), roi, orNull(nul == 2, values[0].data()),
                                            orNull(nul == 3, levels[0].data()), counts[0]);
        const Ipp32s* pv[3] = {values[0].data(), values[1].data(), values[2].data()};
        const Ipp32s* pl[3] = {levels[0].data(), levels[1].data(), levels[2].data()};
        int n[3] = {counts[0], counts[1], counts[2]};
        if (nul == 2) pv[nulChannel] = nullptr;
        if (nul == 3) pl[nulChannel] = nullptr;
        const Ipp32s** values3 = nul == 4 ? nullptr : pv;
        return k == 1 ? ip.ippiLUT_Linear_8u_C3R(s, im[0].stepArg(), d, im[1].stepArg(), roi, values3, pl, n)
                      : ip.ippiLUT_Linear_8u_AC4R(s, im[0].stepArg(), d, im[1].stepArg(), roi, values3, pl, n);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        for (int ch = 0; ch < (k == 0 ? 1 : 3); ++ch) {
            // Each channel's table, built from its own levels, values and count, is indexed by the
            // source byte; AC4 pixels leave byte 3 as the expected image has it.
            const std::vector<int> table = thrref::lutTable(levels[ch].data(), values[ch].data(), counts[ch]);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) exp[1].row(y)[x * pixel + ch] = uint8_t(table[init[0].row(y)[x * pixel + ch]]);
        }
    };
    differential(c);
}

void ramp(Input& in) {
    const int k = in.byte() % 3, pixel = k == 0 ? 1 : k == 1 ? 3 : 4;
    static const char* const names[] = {"ImageRamp_8u_C1R", "ImageRamp_8u_C3R", "ImageRamp_8u_AC4R"};
    const int w = dimension(in), h = dimension(in);
    // The slope is either any float or a multiple of 1/1024 within ±2000/1024, about ±1.95.
    const float offset = in.f32(), slope = in.oneIn(2) ? in.f32() : float(in.range(-2000, 2000)) * (1.0f / 1024.0f);
    const int axis = in.enumCode(3, 3);
    Case c;
    // The name carries the axis, offset and slope, so a failure report shows the parameters of the
    // case.
    c.name = std::string(names[k]) + " axis " + std::to_string(axis) + " offset " + std::to_string(offset) +
             " slope " + std::to_string(slope);
    c.images.push_back(image(in, w * pixel, h, 1, true));
    const IppiSize roi = roiArg(in, w, h);
    const bool nul = in.oneIn(16);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp8u* d = orNull(nul, im[0].data());
        return k == 0 ? ip.ippiImageRamp_8u_C1R(d, im[0].stepArg(), roi, offset, slope, static_cast<IppiAxis>(axis))
               : k == 1 ? ip.ippiImageRamp_8u_C3R(d, im[0].stepArg(), roi, offset, slope, static_cast<IppiAxis>(axis))
                        : ip.ippiImageRamp_8u_AC4R(d, im[0].stepArg(), roi, offset, slope, static_cast<IppiAxis>(axis));
    };
    // Code 3 writes nothing, which the runner checks against the other builds.
    if (axis >= 0 && axis <= 2)
        c.reference = [=](const std::vector<Image>&, std::vector<Image>& exp) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // u is the coordinate the ramp follows: x, y, or x · y computed in 64 bits; at
                    // x = 3 and y = 4, axis 2 gives 12.
                    const long long u = axis == 0 ? x : axis == 1 ? y : (long long)x * y;
                    // Three channels are written for C3 and AC4, so byte 3 of AC4 keeps its
                    // expected value.
                    for (int ch = 0; ch < (pixel == 1 ? 1 : 3); ++ch) exp[0].row(y)[x * pixel + ch] = thrref::ramp(u, offset, slope);
                }
        };
    differential(c);
}

void alphaComp(Input& in) {
    const int w = dimension(in), h = dimension(in);
    const int op = in.enumCode(12, 15);
    Case c;
    c.name = "AlphaComp_8u_AC4R op " + std::to_string(op);
    // Images 0 and 1 are the sources; image 2, the only output, is the destination.
    for (int i = 0; i < 3; ++i) c.images.push_back(image(in, 4 * w, h, 1, i == 2));
    // Alphas of 0 and 255 are where the rounding matters most.
    for (int i = 0; i < 2; ++i)
        if (in.oneIn(2))
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t& a = c.images[size_t(i)].row(y)[4 * x + 3];
                    // For a source chosen on the coin flip, an alpha becomes 0 when it is 0 mod 3,
                    // 255 when it is 1 mod 3, and stays otherwise: 9 becomes 0, 7 becomes 255, and
                    // 8 stays 8.
                    a = a % 3 == 0 ? 0 : a % 3 == 1 ? 255 : a;
                }
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiAlphaComp_8u_AC4R(orNull(nul == 0, im[0].data()), im[0].stepArg(), orNull(nul == 1, im[1].data()),
                                        im[1].stepArg(), orNull(nul == 2, im[2].data()), im[2].stepArg(), roi,
                                        static_cast<IppiAlphaType>(op));
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *a = init[0].row(y) + 4 * x, *b = init[1].row(y) + 4 * x;
                uint8_t* out = exp[2].row(y) + 4 * x;
                // Colours depend on the operation, both colours and both alphas; the output alpha
                // depends only on the operation and the two alphas.
                for (int ch = 0; ch < 3; ++ch) out[ch] = uint8_t(thrref::alphaCompColour(op, a[ch], a[3], b[ch], b[3]));
                out[3] = uint8_t(thrref::alphaCompAlpha(op, a[3], b[3]));
            }
    };
    differential(c);
}

} // namespace

IP_FUZZ_TARGET(threshold, otsu, lut, ramp, alphaComp)
