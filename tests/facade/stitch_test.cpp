// Stitch points of frames cut from one synthetic scene with known joins, on all four sides:
// the nominal overlap taken outright, a searched join, an unconvincing search; refusals, and
// the caller's ROIs kept on every path.
#include "pixel_fixture.h"

#include <climits>
#include <cmath>
#include <string>

using namespace pixtest;

namespace {

using Side = LxImageProcessor::StitchSide;

int grain(int x, int y, int c, int seed) {
    // Mixes the coordinates, channel and seed into a value from 0 to 120 per pixel, so
    // neighbouring pixels differ unpredictably. The + 1000 offsets apply to the negative
    // coordinates that frames can reach too.
    return int((unsigned(x + 1000) * 2654435761u ^ unsigned(y + 1000) * 40503u ^ unsigned(c * 31 + seed) * 977u) % 121u);
}

// Mostly grain, so that strips one pixel apart hardly correlate, over a gentle shading.
int scene(int x, int y, int c, int seed) {
    // The seed moves both the shading and the grain, so another seed gives an unrelated scene.
    return int(std::lround(70 + 25 * std::sin(0.05 * x + seed) + 20 * std::cos(0.07 * y - seed) + 12 * c)) + grain(x, y, c, seed);
}

// The w x h frame whose pixel (0, 0) is scene pixel (x, y).
std::unique_ptr<LxImage> frame(int x, int y, int w, int h, int channels, int seed = 0) {
    // Frames cut from one scene match exactly where they overlap, so the true join is the
    // difference between their origins.
    return makeImage(w, h, channels, [=](int i, int j, int c) { return scene(x + i, y + j, c, seed); });
}

// 20 % of 120 is 24 columns, and 20 % of 90 is 18 rows.
constexpr int kW = 120, kH = 90, kPercent = 20; // overlap 24 across, 18 down

struct Join {
    Side side;
    QPoint nominal;
};

// The second frame's origin relative to the first when the two overlap by exactly the nominal
// amount. On the right it starts at x = 120 - 24 = 96, on the left at -96, and downward or upward
// at 72 or -72.
const Join kJoins[] = {
    {LxImageProcessor::Right, {kW - 24, 0}},
    {LxImageProcessor::Left, {24 - kW, 0}},
    {LxImageProcessor::Bottom, {0, kH - 18}},
    {LxImageProcessor::Top, {0, 18 - kH}},
};

// Joins off the nominal one that the search band still holds, per side.
QPoint shift(Side side, int k) {
    // Small moves both along the join and across it. For example, Right with k = 0 puts the second
    // frame at (91, 3).
    const QPoint right[] = {{-5, 3}, {4, -2}}, down[] = {{3, -4}, {-2, 5}};
    const bool across = side == LxImageProcessor::Right || side == LxImageProcessor::Left;
    return across ? right[k] : down[k];
}

void expectRois(const LxImage& image, const LxImage::Roi& roi) {
    EXPECT_EQ(image.roi.x, roi.x);
    EXPECT_EQ(image.roi.y, roi.y);
    EXPECT_EQ(image.roi.width, roi.width);
    EXPECT_EQ(image.roi.height, roi.height);
}

} // namespace

TEST(FindStitchPoint, NominalOverlapIsTakenOutright) {
    for (const Join& j : kJoins)
        for (int channels : {1, 3, 4}) {
            SCOPED_TRACE("side " + std::to_string(int(j.side)) + ", " + std::to_string(channels) + " channels");
            auto first = frame(150, 150, kW, kH, channels);
            auto second = frame(150 + j.nominal.x(), 150 + j.nominal.y(), kW, kH, channels);
            QPoint point(-1, -1);
            // The point found is the second frame's origin in the first frame's coordinates.
            ASSERT_EQ(facade().findStitchPoint(first.get(), second.get(), j.side, kPercent, point), 0);
            EXPECT_EQ(point, j.nominal);
        }
}

TEST(FindStitchPoint, SearchFindsJoinsOffTheNominalOne) {
    for (const Join& j : kJoins)
        for (int k : {0, 1})
            for (int channels : {1, 3, 4}) {
                // The true join is moved off the nominal one, so a nominal answer would fail this
                // check.
                const QPoint join = j.nominal + shift(j.side, k);
                SCOPED_TRACE("side " + std::to_string(int(j.side)) + ", join " + std::to_string(join.x()) + ","
                             + std::to_string(join.y()) + ", " + std::to_string(channels) + " channels");
                auto first = frame(150, 150, kW, kH, channels);
                auto second = frame(150 + join.x(), 150 + join.y(), kW, kH, channels);
                QPoint point;
                ASSERT_EQ(facade().findStitchPoint(first.get(), second.get(), j.side, kPercent, point), 0);
                EXPECT_EQ(point, join);
            }
}

TEST(FindStitchPoint, UnconvincingSearchKeepsTheNominalJoin) {
    for (const Join& j : kJoins) {
        SCOPED_TRACE("side " + std::to_string(int(j.side)));
        auto first = frame(150, 150, kW, kH, 3);
        // The second frame comes from a scene with another seed, so no offset correlates well and
        // the search must fall back to the nominal point.
        auto unrelated = frame(150 + j.nominal.x(), 150 + j.nominal.y(), kW, kH, 3, 7);
        QPoint point(-1, -1);
        ASSERT_EQ(facade().findStitchPoint(first.get(), unrelated.get(), j.side, kPercent, point), 0);
        EXPECT_EQ(point, j.nominal);
    }
}

TEST(FindStitchPoint, CallersRoisAreKept) {
    // r2 reaches far outside the 120 x 90 image. Both ROIs must come back unchanged, whichever
    // path the search takes.
    const LxImage::Roi r1 = {3, 4, 50, 40}, r2 = {-5, 7, 500, 2};
    for (const Join& j : kJoins)
        for (int k : {-1, 0}) {
            SCOPED_TRACE("side " + std::to_string(int(j.side)) + (k < 0 ? ", nominal" : ", searched"));
            // k = -1 places the frames at the nominal join; k = 0 places them at the first shifted
            // join.
            const QPoint join = k < 0 ? j.nominal : j.nominal + shift(j.side, k);
            auto first = frame(150, 150, kW, kH, 1);
            auto second = frame(150 + join.x(), 150 + join.y(), kW, kH, 1);
            first->roi = r1;
            second->roi = r2;
            QPoint point;
            ASSERT_EQ(facade().findStitchPoint(first.get(), second.get(), j.side, kPercent, point), 0);
            EXPECT_EQ(point, join);
            expectRois(*first, r1);
            expectRois(*second, r2);
        }
    // One image as both frames.
    auto same = frame(0, 0, kW, kH, 3);
    same->roi = r1;
    QPoint point;
    // One image passed as both frames still leaves its single ROI as r1.
    EXPECT_EQ(facade().findStitchPoint(same.get(), same.get(), LxImageProcessor::Bottom, 30, point), 0);
    expectRois(*same, r1);
}

TEST(FindStitchPoint, Refusals) {
    auto first = frame(0, 0, kW, kH, 3);
    // A second frame at x = 96 is the nominal right join for 20 %, so each case differs only in
    // the argument under test.
    auto second = frame(96, 0, kW, kH, 3);
    auto wider = frame(96, 0, kW + 1, kH, 3);
    auto taller = frame(96, 0, kW, kH + 1, 3);
    auto twoChannels = frame(96, 0, kW, kH, 2);
    // Expected codes: 7 for a missing image, 8 for a channel count other than those used above,
    // and 5 for mismatched sizes, an unknown side or an overlap that leaves no usable template.
    const struct {
        const char* what;
        LxImage *first, *second;
        int side, percent, code;
    } cases[] = {
        {"missing first", nullptr, second.get(), LxImageProcessor::Right, 20, 7},
        {"missing second", first.get(), nullptr, LxImageProcessor::Right, 20, 7},
        {"bottom, other widths", first.get(), wider.get(), LxImageProcessor::Bottom, 20, 5},
        {"top, other widths", first.get(), wider.get(), LxImageProcessor::Top, 20, 5},
        {"right, other heights", first.get(), taller.get(), LxImageProcessor::Right, 20, 5},
        {"left, other heights", first.get(), taller.get(), LxImageProcessor::Left, 20, 5},
        {"two channels", first.get(), twoChannels.get(), LxImageProcessor::Right, 20, 8},
        {"side 0", first.get(), second.get(), 0, 20, 5},
        {"side 3", first.get(), second.get(), 3, 20, 5},
        {"side 16", first.get(), second.get(), 16, 20, 5},
        {"no overlap", first.get(), second.get(), LxImageProcessor::Right, 0, 5},
        {"overlap of one pixel: an empty template", first.get(), second.get(), LxImageProcessor::Right, 1, 5},
        {"negative overlap", first.get(), second.get(), LxImageProcessor::Bottom, -20, 5},
        {"half across: no template length left", first.get(), second.get(), LxImageProcessor::Right, 50, 5},
        {"half down: no template length left", first.get(), second.get(), LxImageProcessor::Top, 50, 5},
        {"deeper than the image", first.get(), second.get(), LxImageProcessor::Bottom, 101, 5},
        {"percent INT_MAX", first.get(), second.get(), LxImageProcessor::Left, INT_MAX, 5},
        {"percent INT_MIN", first.get(), second.get(), LxImageProcessor::Left, INT_MIN, 5},
    };
    const LxImage::Roi r1 = {1, 2, 3, 4}, r2 = {5, 6, 7, 8};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every ROI is reset before each case, so a change left by one case cannot hide a change
        // made by the next.
        for (LxImage* image : {first.get(), second.get(), wider.get(), taller.get(), twoChannels.get()})
            image->roi = image == first.get() ? r1 : r2;
        QPoint point(-9, -9);
        EXPECT_EQ(facade().findStitchPoint(c.first, c.second, Side(c.side), c.percent, point), c.code);
        const Record r = record();
        EXPECT_EQ(r.code, c.code);
        // The recorded function name is compared exactly as the facade spells it.
        EXPECT_EQ(r.function.toStdString(), "findStichPoint");
        // A refused call must leave the output point at its sentinel.
        EXPECT_EQ(point, QPoint(-9, -9));
        expectRois(*first, r1);
        // c.second is null in the missing-second case, so its ROI is checked only when it exists.
        if (c.second)
            expectRois(*c.second, r2);
    }
}

TEST(FindStitchPoint, LargeFramesAtAndBesideTheNominalJoin) {
    // 1000 x 600 frames, 20 % to the right: the nominal join is x = 800; the search band
    // starts at x = 700 (300 wide) and the template is (0, 120, 100, 360) of the second.
    const QPoint joins[] = {{800, 0}, {790, 4}};
    // A single-channel scene with seed 3, used for both the exact nominal join and one moved 10
    // left and 4 down.
    auto first = frame(0, 0, 1000, 600, 1, 3);
    for (const QPoint& join : joins) {
        SCOPED_TRACE(std::to_string(join.x()) + "," + std::to_string(join.y()));
        auto second = frame(join.x(), join.y(), 1000, 600, 1, 3);
        QPoint point;
        ASSERT_EQ(facade().findStitchPoint(first.get(), second.get(), LxImageProcessor::Right, 20, point), 0);
        EXPECT_EQ(point, join);
    }
}
