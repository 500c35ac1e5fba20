// Otsu's threshold against a reference written from the formulas, in every build.
#include "primitives/threshold/family_util.h"

#include <functional>

namespace {

using iptest::GuardedImage;

// Bin centres as weights, single-precision epsilon skips, strict improvement only.
int referenceOtsu(const GuardedImage& img, int width, int height) {
    double h[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) h[img.data()[size_t(y) * img.step() + x]] += 1.0;
    double n = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        n += h[i];
        sum += h[i] * (i + 0.5);
    }
    const double eps = 1.1920928955078125e-07, oneMinusEps = 0.9999998807907104;
    const double inv = float(int64_t(n)) > eps ? 1.0 / n : 0.0;
    const double mu = sum * inv;
    double w = 0, m = 0, best = 0, t = 0;
    for (int i = 0; i < 256; ++i) {
        double s = m * w;
        double p = h[i] * inv;
        w += p;
        double w2 = 1.0 - w;
        if (std::min(w, w2) < eps || std::max(w, w2) > oneMinusEps) continue;
        m = (s + p * (i + 0.5)) / w;
        double m2 = (mu - w * m) / w2;
        double sigma = w2 * w * ((m - m2) * (m - m2));
        if (sigma > best) {
            t = i + 0.5;
            best = sigma;
        }
    }
    return int(t);
}

struct Picture {
    const char* name;
    std::function<Ipp8u(int x, int y, std::mt19937&)> sample;
};

const Picture kPictures[] = {
    {"uniform noise", [](int, int, std::mt19937& r) { return Ipp8u(r()); }},
    {"two clusters", [](int, int, std::mt19937& r) {
         return Ipp8u((r() & 1 ? 60 : 170) + int(r() % 41) - 20); }},
    {"three levels", [](int x, int, std::mt19937&) { return Ipp8u(x % 3 == 0 ? 10 : (x % 3 == 1 ? 90 : 240)); }},
    {"dark with a few bright", [](int, int, std::mt19937& r) { return Ipp8u(r() % 50 == 0 ? 250 : r() % 8); }},
    {"gradient", [](int x, int y, std::mt19937&) { return Ipp8u(x * 2 + y * 5); }},
};

class ThresholdOtsu : public iptest::BuildTest {};

TEST_P(ThresholdOtsu, MatchesReference) {
    iptest::ScopedBuild sb(build());
    std::mt19937 rng(11);
    for (const Picture& pic : kPictures)
        for (int w : thrtest::widths())
            for (int h : {1, 5}) {
                GuardedImage img(w, h, thrtest::kPad);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) img.row(y)[x] = pic.sample(x, y, rng);
                Ipp8u t = 0xEE;
                ASSERT_EQ(ippiComputeThreshold_Otsu_8u_C1R(img.data(), img.step(), {w, h}, &t), ippStsNoErr);
                EXPECT_EQ(int(t), referenceOtsu(img, w, h)) << pic.name << " " << w << "x" << h;
            }
}

TEST_P(ThresholdOtsu, KnownLevels) {
    iptest::ScopedBuild sb(build());
    // Two levels: every bin from 20 to 199 separates them equally well; the lowest wins.
    GuardedImage two(16, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) two.row(y)[x] = y < 2 ? 20 : 200;
    Ipp8u t = 0;
    ASSERT_EQ(ippiComputeThreshold_Otsu_8u_C1R(two.data(), two.step(), {16, 4}, &t), ippStsNoErr);
    EXPECT_EQ(t, 20);

    // One level: every bin is skipped.
    GuardedImage flat(7, 3, 0, 77);
    t = 99;
    ASSERT_EQ(ippiComputeThreshold_Otsu_8u_C1R(flat.data(), flat.step(), {7, 3}, &t), ippStsNoErr);
    EXPECT_EQ(t, 0);

    // Unequal classes: the split sits between them, not at the midpoint of the levels.
    Ipp8u pixels[10] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255};
    ASSERT_EQ(ippiComputeThreshold_Otsu_8u_C1R(pixels, 10, {10, 1}, &t), ippStsNoErr);
    EXPECT_EQ(t, 0);
    Ipp8u ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = Ipp8u(i);
    ASSERT_EQ(ippiComputeThreshold_Otsu_8u_C1R(ramp, 256, {256, 1}, &t), ippStsNoErr);
    EXPECT_EQ(t, 127);
}

INSTANTIATE_TEST_SUITE_P(Threshold, ThresholdOtsu, ::testing::ValuesIn(iptest::allBuilds()), iptest::buildName);

TEST(ThresholdOtsuChecks, OrderAndNoWrite) {
    Ipp8u img[4 * 8] = {};
    struct Case {
        const char* what;
        const Ipp8u* src;
        int step;
        IppiSize roi;
        bool nullResult;
        IppStatus expected;
    } cases[] = {
        {"null source before size", nullptr, 8, {0, 4}, false, ippStsNullPtrErr},
        {"null result", img, 8, {8, 4}, true, ippStsNullPtrErr},
        {"size before step", img, 0, {0, 4}, false, ippStsSizeErr},
        {"height", img, 8, {8, 0}, false, ippStsSizeErr},
        {"step below width", img, 7, {8, 4}, false, ippStsStepErr},
        {"step equal to width", img, 8, {8, 4}, false, ippStsNoErr},
    };
    for (const Case& c : cases) {
        Ipp8u t = 0xAB;
        EXPECT_EQ(ippiComputeThreshold_Otsu_8u_C1R(c.src, c.step, c.roi, c.nullResult ? nullptr : &t), c.expected)
            << c.what;
        if (c.expected != ippStsNoErr) {
            EXPECT_EQ(t, 0xAB) << c.what;
        }
    }
}

} // namespace
