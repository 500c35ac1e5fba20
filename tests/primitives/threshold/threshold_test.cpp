// GTVal, LTVal and LTValGTVal thresholds: every member against a plain reference in every build.
#include "primitives/kit.h"
#include "primitives/threshold/threshold_members.h"

namespace {

using namespace iptest;
using thrref::Kind;
using thrref::Args;
using thrref::Member;
using thrref::kMembers;


// Linear search of kMembers by name; an unknown name throws runtime_error carrying that name, so a
// misspelt entry in kOrder stops the test instead of checking nothing.
const Member& member(const char* name) {
    for (const Member& m : kMembers)
        if (std::string(m.name) == name) return m;
    throw std::runtime_error(name);
}

// Per-channel bounds: a lower threshold and the value it maps to, an upper threshold and its
// value. Index c is channel c; single-channel members read index 0 only.
struct Bounds {
    Ipp8u lt[3], vlt[3], gt[3], vgt[3];
};

// Runs one member on a random image and compares with the reference, the untouched
// alpha bytes and the guards included.
void checkMember(const Primitives& ip, const Member& m, const Shape& s, const Bounds& b, std::mt19937& rng) {
    const int bytes = s.width * m.channels, h = s.height;
    GuardedImage src(bytes, h, s.srcPad), dst(bytes, h, s.dstPad + 3);
    src.randomize(rng);
    dst.randomize(rng);
    // An in-place member works on dst, so dst first receives the source bytes; the reference below
    // still reads src, which holds the same values.
    if (m.inPlace) copyRegion(dst, src);
    // The expectation starts as a copy of dst, so every byte the loop skips, such as the fourth
    // byte of each four-channel pixel, must come back unchanged.
    std::vector<uint8_t> expected = dst.region();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < (m.channels == 1 ? 1 : 3); ++c) {
                const int i = x * m.channels + c;
                expected[size_t(y) * bytes + i] =
                    thrref::threshold(m.kind, src.row(y)[i], b.lt[c], b.vlt[c], b.gt[c], b.vgt[c]);
            }
    Args a{src.data(), src.step(), dst.data(), dst.step(), {s.width, h}, b.lt, b.vlt, b.gt, b.vgt};
    // ASSERT leaves checkMember on a bad status, so no byte comparison runs against a destination
    // the member may not have written.
    ASSERT_EQ(m.call(ip, a), ippStsNoErr) << m.name;
    EXPECT_TRUE(sameBytes(expected.data(), bytes, dst.data(), dst.step(), bytes, h))
        << m.name << " " << describe(s) << " thresholds " << int(b.lt[0]) << "/" << int(b.gt[0]);
    EXPECT_TRUE(dst.intact()) << m.name << " " << describe(s);
    EXPECT_TRUE(src.intact()) << m.name << " " << describe(s);
}

class ThresholdBuilds : public BuildTest {};

TEST_P(ThresholdBuilds, EveryMemberMatchesReference) {
    std::mt19937 rng(7);
    // Fourth set: both thresholds are 128, so with LTValGTVal level 127 becomes 0, 129 becomes 255
    // and only 128 keeps its value.
    std::vector<Bounds> sets = {
        {{0, 0, 0}, {9, 9, 9}, {255, 255, 255}, {7, 7, 7}},          // nothing beyond the bounds
        {{255, 255, 255}, {3, 4, 5}, {255, 255, 255}, {6, 7, 8}},    // everything below 255 is low
        {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {200, 201, 202}},          // everything above 0 is high
        {{128, 128, 128}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}},
    };
    // Four random sets. p and q are ordered so that lt never exceeds gt in any channel, which
    // LTValGTVal requires; kOrder expects ippStsThresholdErr otherwise.
    for (int i = 0; i < 4; ++i) {
        Bounds b;
        for (int c = 0; c < 3; ++c) {
            Ipp8u p = Ipp8u(rng()), q = Ipp8u(rng());
            b.lt[c] = p < q ? p : q;
            b.gt[c] = p < q ? q : p;
            b.vlt[c] = Ipp8u(rng());
            b.vgt[c] = Ipp8u(rng());
        }
        sets.push_back(b);
    }
    // Every member meets all eight sets in every shape; rng keeps running, so each call sees a
    // fresh image.
    for (const Member& m : kMembers)
        for (const Bounds& b : sets)
            for (const Shape& s : shapes()) checkMember(ip, m, s, b, rng);
}

// All 256 levels in one row: the samples equal to a threshold keep their value.
TEST_P(ThresholdBuilds, SamplesEqualToThresholdAreKept) {
    Ipp8u levels[256], out[256];
    for (int i = 0; i < 256; ++i) levels[i] = Ipp8u(i);
    const IppiSize row{256, 1};

    // Greater-than with threshold 100 and value 0: level 100 is not greater, so it stays 100,
    // while 101 to 255 become 0; out[0] is 0 only because level 0 lies below the threshold and
    // passes through.
    ASSERT_EQ(ip.ippiThreshold_GTVal_8u_C1R(levels, 256, out, 256, row, 100, 0), ippStsNoErr);
    EXPECT_EQ(out[100], 100);
    EXPECT_EQ(out[101], 0);
    EXPECT_EQ(out[255], 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[99], 99);

    Ipp8u rgb[3 * 256];
    // Pixel i holds level i in all three channels, so byte 3*i+c equals i; the checks below look
    // at channels 1 and 2.
    for (int i = 0; i < 3 * 256; ++i) rgb[i] = Ipp8u(i / 3);
    const Ipp8u t[3] = {100, 100, 100}, v[3] = {255, 255, 255};
    // Less-than, in place, threshold 100 and value 255: level 99 becomes 255, levels 100 and 101
    // keep their values.
    ASSERT_EQ(ip.ippiThreshold_LTVal_8u_C3IR(rgb, 3 * 256, row, t, v), ippStsNoErr);
    EXPECT_EQ(rgb[3 * 99 + 1], 255);
    EXPECT_EQ(rgb[3 * 100 + 1], 100);
    EXPECT_EQ(rgb[3 * 101 + 2], 101);

    // Both thresholds 128 with values 1 and 2: every level below maps to 1, every level above to
    // 2, and 128 alone keeps its value.
    ASSERT_EQ(ip.ippiThreshold_LTValGTVal_8u_C1R(levels, 256, out, 256, row, 128, 1, 128, 2), ippStsNoErr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(out[i], i < 128 ? 1 : (i == 128 ? 128 : 2)) << "level " << i;
}

// In place, a sample mapped by the upper bound must not be mapped again by the lower one,
// not even in the bytes a vector loop leaves to its tail.
TEST_P(ThresholdBuilds, InPlaceMapsEachSampleOnce) {
    for (int w : widths()) {
        // Every sample is 200. Above the upper threshold 100 it becomes 10; were that 10 then
        // tested against the lower threshold 50 it would become 250, so anything but 10 shows a
        // double mapping.
        std::vector<Ipp8u> img(size_t(w) * 3, 200);
        const Ipp8u lt[3] = {50, 50, 50}, vlt[3] = {250, 250, 250}, gt[3] = {100, 100, 100}, vgt[3] = {10, 10, 10};
        ASSERT_EQ(ip.ippiThreshold_LTValGTVal_8u_C3IR(img.data(), w * 3, {w, 1}, lt, vlt, gt, vgt), ippStsNoErr);
        for (int i = 0; i < w * 3; ++i) ASSERT_EQ(img[i], 10) << "width " << w << " byte " << i;
    }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdBuilds);

class ThresholdChecks : public BuildTest {};

// Check order: each case breaks several arguments and expects the status of the first
// check that fails; nothing is written.
struct OrderCase {
    const char* member;
    const char* what;
    IppStatus expected;
    // Alters the valid Args built in the test; the lambdas below capture nothing, which lets them
    // convert to this plain function pointer.
    void (*breakArgs)(Args&);
};

// kBig as the lower and kSmall as the upper thresholds give lower 200 above upper 10 in every
// channel.
const Ipp8u kBig[3] = {200, 200, 200};
const Ipp8u kSmall[3] = {10, 10, 10};

// clang-format off
const OrderCase kOrder[] = {
    {"GTVal_C1R", "null source before size", ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
    {"GTVal_C1R", "null destination before size", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.roi.height = 0; }},
    {"GTVal_C1R", "size before step", ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.srcStep = 0; }},
    {"GTVal_C1R", "height", ippStsSizeErr, [](Args& a) { a.roi.height = -1; }},
    {"GTVal_C1R", "source step", ippStsStepErr, [](Args& a) { a.srcStep = 0; }},
    {"GTVal_C1R", "destination step", ippStsStepErr, [](Args& a) { a.dstStep = -4; }},
    {"GTVal_C3R", "step before threshold pointer", ippStsStepErr, [](Args& a) { a.dstStep = 0; a.gt = nullptr; }},
    {"GTVal_C3R", "null threshold", ippStsNullPtrErr, [](Args& a) { a.gt = nullptr; }},
    {"GTVal_AC4R", "null value", ippStsNullPtrErr, [](Args& a) { a.vgt = nullptr; }},
    {"GTVal_C1IR", "null image before size", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.roi.width = 0; }},
    {"GTVal_C1IR", "size before step", ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.dstStep = 0; }},
    {"GTVal_AC4IR", "step", ippStsStepErr, [](Args& a) { a.dstStep = 0; }},
    {"LTVal_C3IR", "step before value pointer", ippStsStepErr, [](Args& a) { a.dstStep = 0; a.vlt = nullptr; }},
    {"LTVal_C3R", "null threshold", ippStsNullPtrErr, [](Args& a) { a.lt = nullptr; }},
    {"LTVal_AC4R", "size before step", ippStsSizeErr, [](Args& a) { a.roi.height = 0; a.srcStep = 0; }},
    {"LTValGTVal_C1R", "null source before size", ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
    {"LTValGTVal_C1R", "step before bounds", ippStsStepErr, [](Args& a) { a.srcStep = 0; a.lt = kBig; a.gt = kSmall; }},
    {"LTValGTVal_C1R", "upper below lower", ippStsThresholdErr, [](Args& a) { a.lt = kBig; a.gt = kSmall; }},
    {"LTValGTVal_C1IR", "upper below lower", ippStsThresholdErr, [](Args& a) { a.lt = kBig; a.gt = kSmall; }},
    {"LTValGTVal_C3R", "null array before bounds", ippStsNullPtrErr, [](Args& a) { a.vgt = nullptr; a.lt = kBig; a.gt = kSmall; }},
    {"LTValGTVal_C3R", "step before null array", ippStsStepErr, [](Args& a) { a.srcStep = 0; a.vlt = nullptr; }},
    {"LTValGTVal_AC4R", "upper below lower in channel 2", ippStsThresholdErr, [](Args& a) {
         // Channels 0 and 1 are valid (10 below 50); only channel 2 has lower 60 above upper 50,
         // so the check must cover every channel. The arrays are static so the pointers stay valid
         // after the lambda returns.
         static const Ipp8u lt[3] = {10, 10, 60}, gt[3] = {50, 50, 50}; a.lt = lt; a.gt = gt; }},
    {"LTValGTVal_C3IR", "size before step", ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.dstStep = 0; }},
    {"LTValGTVal_AC4IR", "null value array", ippStsNullPtrErr, [](Args& a) { a.vlt = nullptr; }},
};
// clang-format on

TEST_P(ThresholdChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(3);
    for (const OrderCase& oc : kOrder) {
        const Member& m = member(oc.member);
        // Nine pixels by two rows is a valid size, so only the arguments a case breaks can fail.
        const int w = 9;
        GuardedImage src(w * m.channels, 2, 0), dst(w * m.channels, 2, 0);
        src.randomize(rng);
        dst.randomize(rng);
        // Records dst as it is now, so the test can confirm that a rejected call wrote nothing.
        const Snapshot before(dst);
        // lt 60 is below gt 160, so untouched arguments pass every check; v serves as both value
        // arrays.
        const Ipp8u lt[3] = {60, 60, 60}, v[3] = {1, 2, 3}, gt[3] = {160, 160, 160};
        Args a{src.data(), src.step(), dst.data(), dst.step(), {w, 2}, lt, v, gt, v};
        oc.breakArgs(a);
        EXPECT_EQ(m.call(ip, a), oc.expected) << oc.member << ": " << oc.what;
        EXPECT_TRUE(before.unchanged()) << oc.member << ": " << oc.what;
    }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdChecks);

} // namespace
