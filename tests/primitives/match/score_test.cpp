// Template-matching scores: every form on both paths against the double-precision brute force
// (1e-4 of max(1, |score|)), degenerate windows and templates that meet the floors, the edge
// cases with known answers, every build bit for bit against the generic one, and the checks.
#include <cmath>

#include "primitives/kit.h"
#include "primitives/match/match_reference.h"

namespace {

using namespace iptest;
using matchref::Score;

using ScoreFn = IppStatus (Primitives::*)(const Ipp8u*, int, IppiSize, const Ipp8u*, int, IppiSize, Ipp32f*, int) const;

// Pairs the double-precision formula with the member under test, so one loop can run every form
// against its reference.
struct Form {
    const char* name;
    Score kind;
    ScoreFn call;
};

// KnownAnswers reads this table by position and expects index 2 to be the squared-distance form,
// so reordering it changes which answer each entry is held to.
const Form kForms[] = {
    {"Norm", Score::Norm, &Primitives::ippiCrossCorrValid_Norm_8u32f_C1R},
    {"NormLevel", Score::NormLevel, &Primitives::ippiCrossCorrValid_NormLevel_8u32f_C1R},
    {"SqrDistance", Score::SqrDistance, &Primitives::ippiSqrDistanceValid_Norm_8u32f_C1R},
};

// Chooses how fill overwrites the randomized buffers; Random keeps them as they are.
enum class Content {
    Random,
    Flats,        // zero, constant and one-off-constant blocks: windows that meet the floors
    ZeroTemplate, // the template all 0
    FlatTemplate, // the template constant, one cell off by 1 at odd sizes
    Narrow,       // a narrow band of values: small deviations, large means
};

// Source and template sizes are in pixels of one byte each, and the output is one score for each
// valid placement.
struct Case {
    const char* name;
    IppiSize src, tpl;
    Content content;
};

// Sizes chosen by the path rules: the level form goes direct while N < 32512 and there are fewer
// than 28 placements per row (or fewer than 65 unless template wider than 10 on a source wider
// than 44); the transform tiles are powers of two >= twice the template, doubled while small.
const Case kCases[] = {
    {"direct_20x9_5x3", {20, 9}, {5, 3}, Content::Random},
    {"direct_flats", {24, 14}, {4, 3}, Content::Flats},
    {"one_cell_template", {13, 7}, {1, 1}, Content::Random},
    {"template_is_source", {9, 6}, {9, 6}, Content::Random},
    {"column", {3, 30}, {1, 20}, Content::Narrow},
    {"direct_edge_44_wide", {44, 10}, {12, 4}, Content::Random},
    {"fft_level_by_width_rule", {50, 12}, {12, 4}, Content::Random},
    {"fft_tiles_both_ways", {90, 40}, {12, 3}, Content::Random},
    {"fft_flats", {80, 30}, {6, 5}, Content::Flats},
    {"fft_narrow", {70, 12}, {9, 5}, Content::Narrow},
    {"fft_large_template", {70, 30}, {40, 20}, Content::Random},
    {"zero_template", {30, 8}, {5, 4}, Content::ZeroTemplate},
    {"flat_template_direct", {30, 8}, {5, 4}, Content::FlatTemplate},
    {"flat_template_fft", {80, 8}, {5, 3}, Content::FlatTemplate},
};

// Both images are randomized first, so padding and any cells a content leaves alone stay random.
// The switch then overwrites only what that content needs.
void fill(GuardedImage& src, GuardedImage& tpl, Content content, std::mt19937& rng) {
    src.randomize(rng);
    tpl.randomize(rng);
    const int w = src.widthBytes(), h = src.height();
    switch (content) {
    case Content::Random: break;
    case Content::Flats:
        // Left third zero, middle third 77, right third 77 with a single 78 per block of rows.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t& v = src.row(y)[x];
                // Only rows with y % 12 below 9 are set; the rest keep their random bytes. With w
                // = 24: x 0..7 is 0, x 8..15 is 77, x 16..23 is 77, and x = 22 is 78 on rows where
                // y % 12 == 4.
                if (y % 12 < 9) v = x < w / 3 ? 0 : x < 2 * w / 3 ? 77 : uint8_t(77 + (x % 11 == 0 && y % 12 == 4));
            }
        break;
    case Content::ZeroTemplate:
        for (int y = 0; y < tpl.height(); ++y) std::memset(tpl.row(y), 0, size_t(tpl.widthBytes()));
        break;
    case Content::FlatTemplate:
        for (int y = 0; y < tpl.height(); ++y) std::memset(tpl.row(y), 200, size_t(tpl.widthBytes()));
        // With an even width the template stays 200 everywhere. Both FlatTemplate cases are 5
        // wide, so each gets a single 201 at (0,0).
        if (tpl.widthBytes() % 2) tpl.row(0)[0] = 201;
        break;
    case Content::Narrow:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) src.row(y)[x] = uint8_t(180 + rng() % 3);
        for (int y = 0; y < tpl.height(); ++y)
            for (int x = 0; x < tpl.widthBytes(); ++x) tpl.row(y)[x] = uint8_t(180 + rng() % 3);
        break;
    }
}

// The three guarded buffers of one call, plus the number of valid placements in each direction.
struct Trial {
    GuardedImage src, tpl, dst;
    IppiSize out;
};

Trial makeRun(const Case& c, std::mt19937& rng) {
    // Valid placements only, for example a 20x9 source and a 5x3 template give 16x7 scores.
    const IppiSize out{c.src.width - c.tpl.width + 1, c.src.height - c.tpl.height + 1};
    // The destination width is given in bytes, four per float score.
    Trial r{GuardedImage(c.src.width, c.src.height, 3, 0xA5, 16), GuardedImage(c.tpl.width, c.tpl.height, 5),
          GuardedImage(out.width * 4, out.height, 6), out};
    fill(r.src, r.tpl, c.content, rng);
    // Random destination bytes make any byte the member writes outside the output rectangle show
    // up against the snapshot.
    r.dst.randomize(rng);
    return r;
}

// Passes the case's nominal sizes, not the image sizes, and the destination as floats with its
// byte step.
IppStatus call(const Primitives& ip, const Form& f, Trial& r, const Case& c) {
    return (ip.*f.call)(r.src.data(), r.src.step(), c.src, r.tpl.data(), r.tpl.step(), c.tpl, typed<Ipp32f>(r.dst),
                        r.dst.step());
}

class ScoreCases : public BuildCaseTest<Case> {};

TEST_P(ScoreCases, EveryFormMatchesBruteForce) {
    const Case& c = param();
    // Seeded once per case, so each form draws fresh data from the same stream.
    std::mt19937 rng(21);
    for (const Form& f : kForms) {
        Trial r = makeRun(c, rng);
        // Copies the whole raw buffer, padding included, before the call.
        const std::vector<uint8_t> before = r.dst.raw();
        ASSERT_EQ(call(ip, f, r, c), ippStsNoErr) << f.name;
        double worst = 0;
        int wx = 0, wy = 0;
        for (int y = 0; y < r.out.height; ++y)
            for (int x = 0; x < r.out.width; ++x) {
                const double want = matchref::score(f.kind, r.src.data(), r.src.step(), r.tpl.data(), r.tpl.step(),
                                                    c.tpl, x, y);
                // Relative error with a floor of 1. For example want 0.003 and got 0.0031 give
                // 0.0001 / 1 = 1e-4, which is exactly the limit.
                const double err = std::fabs(double(load<float>(r.dst, x, y)) - want) / std::max(1.0, std::fabs(want));
                // Written as !(err <= worst) so that a NaN error also replaces worst, and the
                // EXPECT_LE below then fails on it.
                if (!(err <= worst)) worst = err, wx = x, wy = y;
            }
        EXPECT_LE(worst, 1e-4) << f.name << ": worst at " << wx << "," << wy << " got " << load<float>(r.dst, wx, wy)
                               << " want "
                               << matchref::score(f.kind, r.src.data(), r.src.step(), r.tpl.data(), r.tpl.step(),
                                                  c.tpl, wx, wy);
        // Nothing outside the destination region.
        std::vector<uint8_t> expected = before;
        // The expected buffer is the snapshot with only the output rectangle taken from the
        // result, so a stray write anywhere else makes the two differ.
        for (int y = 0; y < r.out.height; ++y)
            std::memcpy(r.dst.rawAt(expected, y, 0), r.dst.row(y), size_t(r.out.width) * 4);
        EXPECT_TRUE(sameBuffer(expected, r.dst, 4)) << f.name;
    }
}

// The same bytes as the generic build (the same operations in the same order).
TEST_P(ScoreCases, SameBitsAsGenericBuild) {
    // Index 0 is the build the other builds are compared with, so comparing it to itself is
    // skipped.
    if (build().index == 0) GTEST_SKIP() << "the generic build is the reference";
    const Case& c = param();
    // A second instance on build 0, the generic build.
    const Primitives px{0};
    for (const Form& f : kForms) {
        // Two generators with the same seed give identical inputs and identical random
        // destinations for both builds.
        std::mt19937 rng(22);
        Trial r = makeRun(c, rng);
        std::mt19937 rng2(22);
        Trial g = makeRun(c, rng2);
        ASSERT_EQ(call(ip, f, r, c), ippStsNoErr);
        ASSERT_EQ(call(px, f, g, c), ippStsNoErr);
        // Compared byte for byte, not within a tolerance.
        EXPECT_TRUE(sameImage(g.dst, r.dst)) << f.name;
    }
}

IP_INSTANTIATE_BUILD_CASES(Score, ScoreCases, kCases);

class ScoreBuilds : public BuildTest {};

// Answers the formulas give exactly: identical source and template, an all-zero source and a
// constant template.
TEST_P(ScoreBuilds, KnownAnswers) {
    std::mt19937 rng(23);
    for (IppiSize size : {IppiSize{9, 6}, IppiSize{70, 20}}) {
        GuardedImage img(size.width, size.height, 2);
        img.randomize(rng);
        // Template equals source, so there is a single placement and one float each; a step of 4
        // bytes is enough.
        Ipp32f v[3];
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ((ip.*kForms[k].call)(img.data(), img.step(), size, img.data(), img.step(), size, &v[k], 4),
                      ippStsNoErr);
        // With s = t, Norm is qs / (root(qs) * root(qs)) = 1, as long as qs is at least 1.
        EXPECT_NEAR(v[0], 1.0f, 1e-5f) << "Norm " << size.width;
        // The level numerator equals the level variance, so the result is 1 unless the variance
        // falls below the floor of 1.
        EXPECT_NEAR(v[1], 1.0f, 1e-5f) << "NormLevel " << size.width;
        // qs - 2p + qt is zero when s = t.
        EXPECT_NEAR(v[2], 0.0f, 1e-5f) << "SqrDistance " << size.width;
    }
    for (IppiSize tplSize : {IppiSize{4, 3}, IppiSize{12, 4}}) {
        const IppiSize srcSize{80, 9}, out{srcSize.width - tplSize.width + 1, srcSize.height - tplSize.height + 1};
        // A tightly packed zero source whose step equals its width.
        std::vector<Ipp8u> zero(size_t(srcSize.width) * srcSize.height, 0);
        GuardedImage tpl(tplSize.width, tplSize.height, 1);
        tpl.randomize(rng);
        // qt is the template's sum of squares, the only nonzero term left on a zero source.
        double qt = 0;
        for (int y = 0; y < tplSize.height; ++y)
            for (int x = 0; x < tplSize.width; ++x) qt += double(tpl.row(y)[x]) * tpl.row(y)[x];
        std::vector<Ipp32f> dst(size_t(out.width) * out.height);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ((ip.*kForms[k].call)(zero.data(), srcSize.width, srcSize, tpl.data(), tpl.step(), tplSize,
                                           dst.data(), out.width * 4),
                      ippStsNoErr);
            // On zeros qs = ss = p = 0. Norm and NormLevel have a numerator of 0, and root(0) is
            // floored to 1. SqrDistance is qt / (1 * sqrt(qt)) = sqrt(qt).
            const float want = k == 2 ? float(qt / std::sqrt(qt)) : 0.0f;
            // For want = 0 the tolerance 1e-6 * want is 0, so the first two forms must give
            // exactly zero.
            for (float v : dst) ASSERT_NEAR(v, want, 1e-6f * want) << kForms[k].name << " on an all-zero source";
        }
        // A constant template under the level form.
        GuardedImage src(srcSize.width, srcSize.height, 0);
        src.randomize(rng);
        // A constant 93 template makes p - st/n*ss = 93*ss - 93*ss = 0, with its variance floored,
        // so every score must be exactly 0.0.
        for (int y = 0; y < tplSize.height; ++y) std::memset(tpl.row(y), 93, size_t(tplSize.width));
        ASSERT_EQ(ip.ippiCrossCorrValid_NormLevel_8u32f_C1R(src.data(), src.step(), srcSize, tpl.data(), tpl.step(),
                                                          tplSize, dst.data(), out.width * 4),
                  ippStsNoErr);
        for (float v : dst) ASSERT_EQ(v, 0.0f) << "constant template " << tplSize.width;
    }
}

IP_INSTANTIATE_BUILDS(Score, ScoreBuilds);

// All arguments of one call, so each order case can change some of them before the call.
struct ScoreArgs {
    const Ipp8u* src;
    int srcStep;
    IppiSize srcSize;
    const Ipp8u* tpl;
    int tplStep;
    IppiSize tplSize;
    Ipp32f* dst;
    int dstStep;
};

// breakArgs changes valid arguments, often two at once, so the expected status shows which check
// runs first.
struct OrderCase {
    const char* what;
    IppStatus expected;
    void (*breakArgs)(ScoreArgs&);
};

// clang-format off
const OrderCase kOrder[] = {
    {"null source before size", ippStsNullPtrErr, [](ScoreArgs& a) { a.src = nullptr; a.srcSize.width = 0; }},
    {"null template", ippStsNullPtrErr, [](ScoreArgs& a) { a.tpl = nullptr; }},
    {"null destination", ippStsNullPtrErr, [](ScoreArgs& a) { a.dst = nullptr; }},
    {"source width before step", ippStsSizeErr, [](ScoreArgs& a) { a.srcSize.width = 0; a.srcStep = 0; }},
    {"template height", ippStsSizeErr, [](ScoreArgs& a) { a.tplSize.height = -1; }},
    {"template one wider, whatever the steps", ippStsSizeErr, [](ScoreArgs& a) { a.tplSize.width = a.srcSize.width + 1; a.srcStep = a.tplStep = a.dstStep = 0; }},
    {"template one taller", ippStsSizeErr, [](ScoreArgs& a) { a.tplSize.height = a.srcSize.height + 1; }},
    {"source step", ippStsStepErr, [](ScoreArgs& a) { a.srcStep = 0; }},
    {"template step", ippStsStepErr, [](ScoreArgs& a) { a.tplStep = -2; }},
    {"destination step", ippStsStepErr, [](ScoreArgs& a) { a.dstStep = 0; }},
    {"work area beyond the allocator", ippStsMemAllocErr, [](ScoreArgs& a) { a.srcSize = {1 << 30, 1}; a.tplSize = {1 << 29, 1}; }},
};
// clang-format on

class ScoreChecks : public BuildTest {};

TEST_P(ScoreChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(24);
    // The destination is 9x3 scores (12-4+1 by 5-3+1), 4 bytes each.
    GuardedImage src(12, 5), tpl(4, 3), dst(9 * 4, 3);
    src.randomize(rng);
    tpl.randomize(rng);
    dst.randomize(rng);
    for (const Form& f : kForms)
        for (const OrderCase& oc : kOrder) {
            // Taken again for each case, so one case's writes cannot hide in the next case's
            // comparison.
            const Snapshot before(dst);
            ScoreArgs a{src.data(), src.step(), {12, 5}, tpl.data(), tpl.step(), {4, 3}, typed<Ipp32f>(dst), dst.step()};
            oc.breakArgs(a);
            EXPECT_EQ((ip.*f.call)(a.src, a.srcStep, a.srcSize, a.tpl, a.tplStep, a.tplSize, a.dst, a.dstStep),
                      oc.expected)
                << f.name << ": " << oc.what;
            // On every error the destination must keep its bytes, including for the allocation
            // failure.
            EXPECT_TRUE(before.unchanged()) << f.name << ": " << oc.what;
        }
}

IP_INSTANTIATE_BUILDS(Score, ScoreChecks);

} // namespace
