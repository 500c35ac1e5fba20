// Otsu's threshold against a reference written from the formulas, in every build.
#include <functional>

#include "primitives/kit.h"
#include "primitives/threshold/threshold_reference.h"

namespace {

using namespace iptest;

// A test image is described by a generator called once per pixel with its position and a shared
// random engine.
struct Picture {
    const char* name;
    std::function<Ipp8u(int x, int y, std::mt19937&)> sample;
};

const Picture kPictures[] = {
    {"uniform noise", [](int, int, std::mt19937& r) { return Ipp8u(r()); }},
    {"two clusters", [](int, int, std::mt19937& r) {
         // Two clusters centred at 60 and 170, each spread over -20 ... 20, giving bytes 40 ... 80
         // and 150 ... 190.
         return Ipp8u((r() & 1 ? 60 : 170) + int(r() % 41) - 20); }},
    {"three levels", [](int x, int, std::mt19937&) { return Ipp8u(x % 3 == 0 ? 10 : (x % 3 == 1 ? 90 : 240)); }},
    {"dark with a few bright", [](int, int, std::mt19937& r) { return Ipp8u(r() % 50 == 0 ? 250 : r() % 8); }},
    {"gradient", [](int x, int y, std::mt19937&) { return Ipp8u(x * 2 + y * 5); }},
};

class ThresholdOtsu : public BuildTest {};

TEST_P(ThresholdOtsu, MatchesReference) {
    std::mt19937 rng(11);
    for (const Picture& pic : kPictures)
        for (int w : widths())
            for (int h : {1, 5}) {
                GuardedImage img(w, h, 5);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) img.row(y)[x] = pic.sample(x, y, rng);
                // The result is preset to a value the reference is unlikely to give, so a call
                // that writes nothing is noticed.
                Ipp8u t = 0xEE;
                ASSERT_EQ(ip.ippiComputeThreshold_Otsu_8u_C1R(img.data(), img.step(), {w, h}, &t), ippStsNoErr);
                EXPECT_EQ(int(t), thrref::otsu(img.data(), img.step(), w, h)) << pic.name << " " << w << "x" << h;
            }
}

TEST_P(ThresholdOtsu, KnownLevels) {
    // Two levels: every bin from 20 to 199 separates them equally well; the lowest wins.
    GuardedImage two(16, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) two.row(y)[x] = y < 2 ? 20 : 200;
    Ipp8u t = 0;
    // 32 pixels at 20 and 32 at 200. Bin 20 is the first bin where both class weights are 0.5, and
    // later empty bins give the same sigma. Because only a strict improvement replaces the best,
    // 20 stays.
    ASSERT_EQ(ip.ippiComputeThreshold_Otsu_8u_C1R(two.data(), two.step(), {16, 4}, &t), ippStsNoErr);
    EXPECT_EQ(t, 20);

    // One level: every bin is skipped.
    GuardedImage flat(7, 3, 0, 77);
    // With every pixel at 77, the weight is 0 before bin 77 and 1 from it on, so every bin is
    // skipped. t is preset to 99 to show that the 0 is written.
    t = 99;
    ASSERT_EQ(ip.ippiComputeThreshold_Otsu_8u_C1R(flat.data(), flat.step(), {7, 3}, &t), ippStsNoErr);
    EXPECT_EQ(t, 0);

    // Unequal classes: the split sits between them, not at the midpoint of the levels.
    Ipp8u pixels[10] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255};
    // At bin 0 the weight is 0.8, with means 0.5 and (51.5 - 0.4) / 0.2 = 255.5. Bins 1 ... 254
    // are empty and leave sigma equal, so t = int(0.5) = 0.
    ASSERT_EQ(ip.ippiComputeThreshold_Otsu_8u_C1R(pixels, 10, {10, 1}, &t), ippStsNoErr);
    EXPECT_EQ(t, 0);
    Ipp8u ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = Ipp8u(i);
    ASSERT_EQ(ip.ippiComputeThreshold_Otsu_8u_C1R(ramp, 256, {256, 1}, &t), ippStsNoErr);
    // One pixel per level is symmetric, and sigma peaks where the weight reaches 0.5, at bin 127
    // (128 of 256 pixels), giving int(127.5).
    EXPECT_EQ(t, 127);
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdOtsu);

class ThresholdOtsuChecks : public BuildTest {};

// On a failing status the result must still hold its preset 0xAB. A step equal to the width is
// accepted.
TEST_P(ThresholdOtsuChecks, OrderAndNoWrite) {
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
        EXPECT_EQ(ip.ippiComputeThreshold_Otsu_8u_C1R(c.src, c.step, c.roi, c.nullResult ? nullptr : &t), c.expected)
            << c.what;
        if (c.expected != ippStsNoErr) {
            EXPECT_EQ(t, 0xAB) << c.what;
        }
    }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdOtsuChecks);

} // namespace
