// Thresholding facade operations: band mappings, Otsu, the combination, adaptive threshold.
#include "pixel_fixture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace pixtest;

namespace {

// Every sample value once in channels 0-2 (x + 16 y), a fixed fourth sample.
std::unique_ptr<LxImage> ramp(int channels) {
    return makeImage(16, 16, channels, [](int x, int y, int c) { return c == 3 ? 77 : y * 16 + x; });
}

// For 0 < low < high < 255 on any channel count; low = 0 and low = high = t > 0 as
// one channel maps them.
int expectedBand(int v, int low, int high) {
    if (low == high)
        return v < low ? 0 : v > low ? 255 : v;
    if (low == 0)
        return v <= high ? 255 : v == high + 1 ? v : 0;
    return v < low - 1 ? 0 : v == low - 1 ? v : v <= high + 1 ? 255 : 0;
}

} // namespace

// The one-channel mappings, and the same per channel for three and four channels when
// every channel has a band; with dst the source stays as it was and dst gets what an
// in-place call leaves in the source.
TEST(Threshold, BandMappings) {
    struct Case {
        int low, high;
        std::vector<int> channels;
    };
    const Case cases[] = {
        {50, 100, {1, 3, 4}}, {0, 100, {1}}, {120, 120, {1, 3, 4}}, {2, 253, {1, 3, 4}},
    };
    for (const Case& c : cases)
        for (int channels : c.channels) {
            SCOPED_TRACE(std::to_string(c.low) + "-" + std::to_string(c.high) + " channels " +
                         std::to_string(channels));
            uchar low[3] = {uchar(c.low), uchar(c.low), uchar(c.low)};
            uchar high[3] = {uchar(c.high), uchar(c.high), uchar(c.high)};
            auto src = ramp(channels);
            const auto before = bytes(*src);
            LxImage dst(16, 16, channels);
            for (int i = 0; i < dst.step * 16; ++i)
                dst.data[i] = 77;
            ASSERT_EQ(facade().treshold(src.get(), low, high, &dst), 0);
            EXPECT_EQ(bytes(*src), before);
            ASSERT_EQ(facade().treshold(src.get(), low, high, nullptr), 0);
            EXPECT_EQ(bytes(*src), bytes(dst));
            for (int v = 0; v < 256; ++v)
                for (int ch = 0; ch < channels; ++ch)
                    ASSERT_EQ(at(dst, v % 16, v / 16, ch), ch == 3 ? 77 : expectedBand(v, c.low, c.high))
                        << "value " << v << " channel " << ch;
        }
}

// With low = high in one channel, every channel takes the single-threshold step at L,
// where L is low - 1 for the channels that have a band.
TEST(Threshold, OneEqualChannelSwitchesAllToSingleThreshold) {
    uchar low[3] = {50, 50, 50};
    uchar high[3] = {100, 50, 100};
    auto src = ramp(3);
    ASSERT_EQ(facade().treshold(src.get(), low, high, nullptr), 0);
    const int L[3] = {49, 50, 49};
    for (int v = 0; v < 256; ++v)
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_EQ(at(*src, v % 16, v / 16, ch), v < L[ch] ? 0 : v > L[ch] ? 255 : v) << v << "," << ch;
}

// A zero lower bound in one channel: its zeros become high >> 1 first, then the band.
TEST(Threshold, ZeroLowInOneOfThreeChannels) {
    uchar low[3] = {0, 50, 50};
    uchar high[3] = {100, 100, 100};
    auto src = ramp(3);
    ASSERT_EQ(facade().treshold(src.get(), low, high, nullptr), 0);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(at(*src, v % 16, v / 16, 0), v <= 101 ? 255 : 0) << v;
        EXPECT_EQ(at(*src, v % 16, v / 16, 1), expectedBand(v, 50, 100)) << v;
    }
}

// An upper bound below the lower one used to fail in an inner step and report success.
TEST(Threshold, InvertedBandIsReportedAndChangesNothing) {
    struct Case {
        int channels;
        uchar low[3], high[3];
    };
    const Case cases[] = {
        {1, {60, 60, 60}, {50, 50, 50}},
        {3, {0, 100, 0}, {50, 10, 50}}, // the zero-low step would have run first
        {4, {200, 20, 20}, {100, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        auto src = ramp(c.channels);
        const auto before = bytes(*src);
        uchar low[3], high[3];
        std::copy(c.low, c.low + 3, low);
        std::copy(c.high, c.high + 3, high);
        EXPECT_EQ(facade().treshold(src.get(), low, high, nullptr), 4);
        const Record r = record();
        EXPECT_EQ(r.function, QStringLiteral("threshold"));
        EXPECT_EQ(r.cause, -18);
        EXPECT_EQ(bytes(*src), before);
    }
}

TEST(Threshold, RegionFromTheOriginWithTheRoiSize) {
    auto src = ramp(1);
    setRoi(*src, 9, 9, 4, 2);
    uchar t[3] = {120, 120, 120};
    ASSERT_EQ(facade().treshold(src.get(), t, t, nullptr), 0);
    EXPECT_EQ(at(*src, 3, 1), 0);   // 19 < 120, inside the 4 x 2 block at (0, 0)
    EXPECT_EQ(at(*src, 4, 1), 20);  // outside the block
    EXPECT_EQ(at(*src, 10, 9), 154);
}

// Two grey levels per channel: every bin between them separates equally well and the
// lowest wins, so Otsu's threshold is the darker level.
TEST(ComputeThreshold, PerChannelOverTheRoi) {
    const int dark[3] = {20, 5, 90};
    const int bright[3] = {200, 60, 91};
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        auto src = makeImage(12, 8, channels, [&](int x, int y, int c) {
            if (x < 2 || y < 2)
                return 255; // outside the ROI
            return c == 3 ? 0 : (x + y) % 2 ? bright[c] : dark[c];
        });
        setRoi(*src, 2, 2, 10, 6);
        uchar t[3] = {1, 1, 1};
        ASSERT_EQ(facade().computeTreshold(src.get(), t), 0);
        for (int k = 0; k < (channels == 1 ? 1 : 3); ++k)
            EXPECT_EQ(t[k], dark[k]) << k;
        if (channels == 1) {
            EXPECT_EQ(t[1], 1);
        }
    }
}

TEST(ThresholdAuto, ThresholdsAtOtsusLevel) {
    auto src = makeImage(8, 8, 3, [](int x, int, int c) { return x < 4 ? 20 + c : 200; });
    LxImage dst(8, 8, 3);
    uchar t[3] = {0, 0, 0};
    ASSERT_EQ(facade().tresholdAuto(src.get(), t, &dst), 0);
    EXPECT_EQ(t[0], 20);
    EXPECT_EQ(t[2], 22);
    EXPECT_EQ(at(dst, 0, 0, 1), 21); // equal to its threshold: kept
    EXPECT_EQ(at(dst, 7, 7, 1), 255);
    EXPECT_EQ(at(*src, 7, 7, 1), 200);

    // A single level gives 0, and for one channel every sample then becomes 0.
    auto flat = uniform(4, 4, 1, 77);
    ASSERT_EQ(facade().tresholdAuto(flat.get(), nullptr, nullptr), 0);
    EXPECT_EQ(at(*flat, 3, 3), 0);
}

// The reference is OpenCV's own adaptive threshold: mean of the block minus param,
// inverted binary.
TEST(AdaptiveThreshold, MatchesOpenCV) {
    auto src = makeImage(40, 30, 1, [](int x, int y, int) { return (x * 7 + y * y * 3 + (x * y) % 17) & 255; });
    cv::Mat in(30, 40, CV_8UC1, src->data, size_t(src->step));
    cv::Mat expected;
    cv::adaptiveThreshold(in, expected, 255.0, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 7, 3.0);

    LxImage dst(40, 30, 1);
    ASSERT_EQ(facade().adaptTreshold(src.get(), &dst, 7, 3.0), 0);
    ASSERT_EQ(facade().adaptTreshold(src.get(), nullptr, 7, 3.0), 0);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            differing += at(dst, x, y) != expected.at<uchar>(y, x);
            differing += at(*src, x, y) != expected.at<uchar>(y, x);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(roiIsWhole(*src));
}

TEST(AdaptiveThreshold, WorksOnMatchingRois) {
    auto src = pattern(20, 20, 1);
    auto dst = uniform(20, 20, 1, 9);
    setRoi(*src, 4, 4, 10, 10);
    setRoi(*dst, 0, 0, 10, 10);
    ASSERT_EQ(facade().adaptTreshold(src.get(), dst.get(), 3, 0.0), 0);
    EXPECT_NE(at(*dst, 9, 9), 9);
    EXPECT_EQ(at(*dst, 10, 10), 9);
}

TEST(ThresholdErrors, CodesAndNames) {
    struct Case {
        const char* what;
        std::function<int()> run;
        int code;
        const char* function;
    };
    static auto grey = pattern(8, 8, 1);
    static auto rgb = pattern(8, 8, 3);
    static auto two = pattern(8, 8, 2);
    static auto small = pattern(4, 8, 1);
    static auto subRoi = pattern(8, 8, 1);
    static auto bigRoi = pattern(8, 8, 1);
    static LxImage empty;
    static uchar t[3] = {10, 20, 30};
    setRoi(*subRoi, 1, 1, 6, 6);
    setRoi(*bigRoi, 0, 0, 9, 8);
    const Case cases[] = {
        {"computeTreshold two", [] { return facade().computeTreshold(two.get(), t); }, 8, "computeTreshold"},
        {"computeTreshold null", [] { return facade().computeTreshold(nullptr, t); }, 7, "computeTreshold"},
        {"computeTreshold roi", [] { return facade().computeTreshold(bigRoi.get(), t); }, 5, "computeTreshold"},
        {"treshold two", [] { return facade().treshold(two.get(), t, t, nullptr); }, 8, "threshold"},
        {"treshold empty", [] { return facade().treshold(&empty, t, t, nullptr); }, 6, "threshold"},
        {"treshold small dst", [] { return facade().treshold(grey.get(), t, t, small.get()); }, 5, "threshold"},
        {"treshold roi", [] { return facade().treshold(bigRoi.get(), t, t, nullptr); }, 5, "threshold"},
        {"tresholdAuto two", [] { return facade().tresholdAuto(two.get(), t, nullptr); }, 8, "thresholdAuto"},
        {"tresholdAuto null", [] { return facade().tresholdAuto(nullptr, t, nullptr); }, 7, "thresholdAuto"},
        {"adapt rgb", [] { return facade().adaptTreshold(rgb.get(), nullptr, 3, 0); }, 8, "adaptTreshold"},
        {"adapt dst size", [] { return facade().adaptTreshold(grey.get(), small.get(), 3, 0); }, 5, "adaptTreshold"},
        {"adapt roi sizes", [] { return facade().adaptTreshold(subRoi.get(), grey.get(), 3, 0); }, 5, "adaptTreshold"},
        {"adapt in place roi", [] { return facade().adaptTreshold(subRoi.get(), nullptr, 3, 0); }, 5, "adaptTreshold"},
        {"adapt roi beyond", [] { return facade().adaptTreshold(bigRoi.get(), nullptr, 3, 0); }, 5, "adaptTreshold"},
        {"adapt even block", [] { return facade().adaptTreshold(grey.get(), nullptr, 4, 0); }, 9, "adaptTreshold()"},
        {"adapt block 1", [] { return facade().adaptTreshold(grey.get(), nullptr, 1, 0); }, 9, "adaptTreshold()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto greyBefore = bytes(*grey), subBefore = bytes(*subRoi);
        EXPECT_EQ(c.run(), c.code);
        const Record r = record();
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.function, QString::fromLatin1(c.function));
        EXPECT_EQ(facade().getErrorObj().getMessage(), LxImageProcessor::errorText(c.code));
        EXPECT_EQ(bytes(*grey), greyBefore);
        EXPECT_EQ(bytes(*subRoi), subBefore);
    }
    EXPECT_EQ(LxImageProcessor::errorText(9), QStringLiteral("CV errror"));
}
