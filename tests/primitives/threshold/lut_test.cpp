// Piecewise-linear look-up: table construction from levels and values, applied in every build.
#include <algorithm>

#include "primitives/kit.h"
#include "primitives/threshold/threshold_reference.h"

namespace {

using namespace iptest;

// One curve for the look-up primitives: level k maps to value k. The count passed to the primitive
// and the reference is levels.size(), so values must hold at least as many entries.
struct Curve {
    std::vector<Ipp32s> levels, values;
};

// Builds the expected 256-entry table from the same arrays the primitive receives. Entry i is what
// a source byte of i should become.
std::vector<int> referenceTable(const Curve& c) {
    return thrref::lutTable(c.levels.data(), c.values.data(), int(c.levels.size()));
}

// Fixed curves covering the edge cases come first, followed by six random ones. The third fixed
// curve shows the interval rule: slope (-1 - 255) / 256 = -1 and intercept 255 + 0.5 = 255.5.
// Entry i is then trunc(255.5 - i) = 255 - i, for i up to 255 because the level 256 clamps to an
// end of 256.
std::vector<Curve> curves() {
    std::vector<Curve> cs = {
        {{0, 255}, {0, 255}},
        {{0, 255}, {255, 0}},
        {{0, 256}, {255, -1}},
        {{0, 28, 57, 85, 113, 142, 170, 198, 227, 255}, {0, 62, 89, 109, 126, 141, 155, 167, 179, 255}},
        {{0, 50, 200, 255}, {0, 10, 245, 255}},
        {{20, 100, 60, 230}, {40, 10, 250, 90}},       // a falling level: its interval is skipped
        {{-50, 300}, {-100, 400}},                      // clamped at both ends
        {{300, 400}, {17, 90}},                         // entry 255 comes from a one-wide interval
        {{10, 11, 12}, {200, 0, 50}},                   // one-wide intervals take the value
        {{0, 128, 128, 255}, {255, 0, 255, 0}},         // repeated level
        {{-2147483647 - 1, 2147483647}, {2147483647, -2147483647 - 1}},
        {{5, 3}, {100, 200}},                           // only identity parts
    };
    // The seed is fixed, so every call of curves() and every build see the same random curves.
    std::mt19937 rng(5);
    for (int r = 0; r < 6; ++r) {
        Curve c;
        // Each random curve has 2 to 8 levels. Levels lie in -20 ... 279 and values in -30 ...
        // 289, so clamping below 0 and above 255 is reached on both axes.
        const int n = 2 + int(rng() % 7);
        for (int k = 0; k < n; ++k) {
            c.levels.push_back(int(rng() % 300) - 20);
            c.values.push_back(int(rng() % 320) - 30);
        }
        // Odd rounds sort the levels so that every interval rises, apart from repeated levels.
        // Even rounds keep them unsorted so that falling intervals, which are skipped, also occur.
        if (r % 2) std::sort(c.levels.begin(), c.levels.end());
        cs.push_back(c);
    }
    return cs;
}

class ThresholdLut : public BuildTest {};

// A row holding every level shows the whole table.
TEST_P(ThresholdLut, TableOfEveryCurve) {
    // A single 256-wide row holding 0 ... 255 turns the output into the table itself: out[i] is
    // entry i.
    Ipp8u levels[256];
    for (int i = 0; i < 256; ++i) levels[i] = Ipp8u(i);
    for (const Curve& c : curves()) {
        const std::vector<int> ref = referenceTable(c);
        // Checks the curve list itself: every entry must be covered by the identity parts or by
        // some rising interval before the comparison means anything.
        for (int i = 0; i < 256; ++i) ASSERT_GE(ref[i], 0) << "entry " << i << " written by no rule";
        Ipp8u out[256];
        ASSERT_EQ(ip.ippiLUT_Linear_8u_C1R(levels, 256, out, 256, {256, 1}, c.values.data(), c.levels.data(),
                                        int(c.levels.size())),
                  ippStsNoErr);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(out[i], ref[i]) << "entry " << i << " of the curve starting at level " << c.levels[0];
    }
}

TEST_P(ThresholdLut, KnownTables) {
    Ipp8u levels[256], out[256];
    for (int i = 0; i < 256; ++i) levels[i] = Ipp8u(i);
    // For the up curve, slope 1 and intercept 0.5 give trunc(i + 0.5) = i. For the down curve,
    // only entries 0 ... 254 lie in the interval, because its end is the level 255.
    const Ipp32s lv[2] = {0, 255}, up[2] = {0, 255}, down[2] = {255, 0};
    ASSERT_EQ(ip.ippiLUT_Linear_8u_C1R(levels, 256, out, 256, {256, 1}, up, lv, 2), ippStsNoErr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(out[i], i);
    ASSERT_EQ(ip.ippiLUT_Linear_8u_C1R(levels, 256, out, 256, {256, 1}, down, lv, 2), ippStsNoErr);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(out[i], 255 - i);
    EXPECT_EQ(out[255], 255); // the last level starts the identity part
    // Ending the levels at 256 stretches the interval over entry 255. This gives the full
    // inversion, unlike the down curve above.
    const Ipp32s lv256[2] = {0, 256}, inv[2] = {255, -1};
    ASSERT_EQ(ip.ippiLUT_Linear_8u_C1R(levels, 256, out, 256, {256, 1}, inv, lv256, 2), ippStsNoErr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(out[i], 255 - i);
}

// Random images in the three layouts, one curve per channel; AC4 keeps the destination's alpha.
TEST_P(ThresholdLut, LayoutsMatchReference) {
    std::mt19937 rng(9);
    const std::vector<Curve> cs = curves();
    // Slides a window of three consecutive curves over the list, one curve per colour channel. k +
    // 2 < size keeps the third curve in range.
    for (size_t k = 0; k + 2 < cs.size(); ++k) {
        const Curve* ch[3] = {&cs[k], &cs[k + 1], &cs[k + 2]};
        // tables[c] is indexed by the source byte of channel c.
        std::vector<int> tables[3] = {referenceTable(*ch[0]), referenceTable(*ch[1]), referenceTable(*ch[2])};
        const Ipp32s* values[3] = {ch[0]->values.data(), ch[1]->values.data(), ch[2]->values.data()};
        const Ipp32s* lv[3] = {ch[0]->levels.data(), ch[1]->levels.data(), ch[2]->levels.data()};
        int counts[3] = {int(ch[0]->levels.size()), int(ch[1]->levels.size()), int(ch[2]->levels.size())};
        for (int channels : {1, 3, 4})
            for (const Shape& s : shapes()) {
                const int w = s.width, h = s.height, bytes = w * channels;
                GuardedImage src(bytes, h, s.srcPad), dst(bytes, h, s.dstPad + 2);
                src.randomize(rng);
                dst.randomize(rng);
                // The expected bytes start as the destination's own random contents. Only channels
                // 0 ... 2 (channel 0 for C1) are overwritten below, so for four channels byte 3 of
                // each pixel must come out unchanged.
                std::vector<uint8_t> expected = dst.region();
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < (channels == 1 ? 1 : 3); ++c)
                            expected[size_t(y) * bytes + x * channels + c] =
                                Ipp8u(tables[c][src.row(y)[x * channels + c]]);
                IppStatus st;
                // The one-channel member takes a single curve as plain pointers and a count. The
                // C3 and AC4 members take arrays of three pointers and three counts.
                if (channels == 1)
                    st = ip.ippiLUT_Linear_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), {w, h}, values[0],
                                               lv[0], counts[0]);
                else if (channels == 3)
                    st = ip.ippiLUT_Linear_8u_C3R(src.data(), src.step(), dst.data(), dst.step(), {w, h}, values,
                                               lv, counts);
                else
                    st = ip.ippiLUT_Linear_8u_AC4R(src.data(), src.step(), dst.data(), dst.step(), {w, h}, values,
                                                lv, counts);
                ASSERT_EQ(st, ippStsNoErr);
                EXPECT_TRUE(sameBytes(expected.data(), bytes, dst.data(), dst.step(), bytes, h))
                    << channels << " channels, " << describe(s) << ", curves from " << k;
                // The guard bytes around the destination must survive, including the extra padding
                // given to it.
                EXPECT_TRUE(dst.intact()) << channels << " channels, " << describe(s);
            }
    }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdLut);

class ThresholdLutChecks : public BuildTest {};

// Each case holds more than one fault, and the status shows which check comes first: null pointers
// before size, size before step, and step before the level count. A check that fails must not
// touch the destination.
TEST_P(ThresholdLutChecks, OneChannelOrder) {
    Ipp8u src[16] = {}, dst[16];
    const Ipp32s v[2] = {0, 255}, l[2] = {0, 255};
    struct Case {
        const char* what;
        bool nullSrc, nullDst, nullValues, nullLevels;
        int step, width, levels;
        IppStatus expected;
    } cases[] = {
        {"null source before size", true, false, false, false, 4, 0, 2, ippStsNullPtrErr},
        {"null destination", false, true, false, false, 4, 4, 2, ippStsNullPtrErr},
        {"null values", false, false, true, false, 4, 4, 2, ippStsNullPtrErr},
        {"null levels before level count", false, false, false, true, 4, 4, 1, ippStsNullPtrErr},
        {"size before step", false, false, false, false, 0, 0, 2, ippStsSizeErr},
        {"size before level count", false, false, false, false, 4, 0, 1, ippStsSizeErr},
        {"step before level count", false, false, false, false, 0, 4, 1, ippStsStepErr},
        {"one level", false, false, false, false, 4, 4, 1, ippStsLUTNofLevelsErr},
    };
    for (const Case& c : cases) {
        // The destination is refilled before every case, so a write by an earlier case cannot hide
        // one by this case.
        for (Ipp8u& b : dst) b = 0x5A;
        EXPECT_EQ(ip.ippiLUT_Linear_8u_C1R(c.nullSrc ? nullptr : src, c.step, c.nullDst ? nullptr : dst, c.step,
                                        {c.width, 4}, c.nullValues ? nullptr : v, c.nullLevels ? nullptr : l,
                                        c.levels),
                  c.expected)
            << c.what;
        for (Ipp8u b : dst) EXPECT_EQ(b, 0x5A) << c.what;
    }
}

// Three-channel members check the channels' arrays before the size and the steps.
TEST_P(ThresholdLutChecks, ThreeChannelOrder) {
    Ipp8u src[48] = {}, dst[48];
    const Ipp32s v[2] = {0, 255}, l[2] = {0, 255};
    struct Case {
        const char* what;
        int brokenChannel; // its value pointer is null
        int shortChannel;  // its level count is 1
        // Replaces the array of level pointers, rather than one channel's entry, with null.
        bool nullArrays;
        int step, width;
        IppStatus expected;
    } cases[] = {
        {"null array of pointers before size", -1, -1, true, 12, 0, ippStsNullPtrErr},
        {"channel 0 count before channel 1 pointer", 1, 0, false, 12, 4, ippStsLUTNofLevelsErr},
        {"channel 1 pointer before channel 2 count", 1, 2, false, 12, 4, ippStsNullPtrErr},
        {"level count before size", -1, 2, false, 12, 0, ippStsLUTNofLevelsErr},
        {"pointer before size", 2, -1, false, 0, 0, ippStsNullPtrErr},
        {"size before step", -1, -1, false, 0, 0, ippStsSizeErr},
        {"step", -1, -1, false, 0, 4, ippStsStepErr},
    };
    for (const Case& c : cases)
        for (int channels : {3, 4}) {
            // The pointer and count arrays are rebuilt for every case and layout, because the
            // lines below change them in place.
            const Ipp32s* values[3] = {v, v, v};
            const Ipp32s* levels[3] = {l, l, l};
            int counts[3] = {2, 2, 2};
            if (c.brokenChannel >= 0) values[c.brokenChannel] = nullptr;
            if (c.shortChannel >= 0) counts[c.shortChannel] = 1;
            for (Ipp8u& b : dst) b = 0x5A;
            // The same case runs against the C3 and AC4 members, which must report the same
            // status.
            const IppStatus st =
                channels == 3
                    ? ip.ippiLUT_Linear_8u_C3R(src, c.step, dst, c.step, {c.width, 1}, values,
                                            c.nullArrays ? nullptr : levels, counts)
                    : ip.ippiLUT_Linear_8u_AC4R(src, c.step, dst, c.step, {c.width, 1}, values,
                                             c.nullArrays ? nullptr : levels, counts);
            EXPECT_EQ(st, c.expected) << c.what << ", " << channels << " channels";
            for (Ipp8u b : dst) EXPECT_EQ(b, 0x5A) << c.what;
        }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdLutChecks);

} // namespace
