// The dispatch machinery end to end: each ippStaticInitCpu code reaches its build,
// and each build computes the same result.
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "ImageProcessor/primitives.h"
#include "tests/core/probe/probe.h"

namespace {

// Each case forces one build: cpuCode goes to ippStaticInitCpu, index is the jump index and build
// number the probe must report, and feature is the set of ippCPUID bits the processor needs for
// that build to run.
struct Forced { int cpuCode; int index; Ipp32u feature; };

const Forced kForced[] = {
    {0, 0, 0}, {6, 1, ippCPUID_SSE2}, {8, 2, ippCPUID_SSE3}, {33, 3, ippCPUID_SSSE3}, {38, 4, ippCPUID_SSE41},
};

class ForcedBuild : public ::testing::TestWithParam<Forced> {};

TEST_P(ForcedBuild, ReachesTheMatchingVariant) {
    const Forced f = GetParam();
    Ipp64u features = 0;
    ippGetCpuFeatures(&features, nullptr);
    // Forcing a build whose instructions the processor lacks would trap inside the probe, so such
    // codes are skipped rather than failed.
    if ((Ipp32u(features) & f.feature) != f.feature) GTEST_SKIP() << "processor lacks this build";

    std::mt19937 rng(7);
    // The length differs per build so the tail loops are exercised differently; for index 1, 1001
    // bytes give 62 sixteen-byte blocks and 9 tail bytes.
    std::vector<Ipp8u> data(1000 + f.index);
    Ipp32u expected = 0;
    // At most 1004 bytes of 255 each sum to 256020, so the expected total never wraps.
    for (auto& v : data) { v = Ipp8u(rng()); expected += v; }

    ASSERT_EQ(ippStaticInitCpu(f.cpuCode), ippStsNoErr);
    EXPECT_EQ(ippJumpIndexForMergedLibs, f.index);
    int build = -1;
    Ipp32u sum = 0;
    EXPECT_EQ(ipTestProbe_8u(data.data(), int(data.size()), &build, &sum), ippStsNoErr);
    EXPECT_EQ(build, f.index);
    EXPECT_EQ(sum, expected);
    // Every build checks its arguments the same way.
    EXPECT_EQ(ipTestProbe_8u(nullptr, 0, &build, &sum), ippStsNullPtrErr);
    EXPECT_EQ(ipTestProbe_8u(data.data(), 0, &build, &sum), ippStsSizeErr);
    // Returns dispatch to automatic selection so later tests do not run on the forced build.
    ippStaticInit();
}

INSTANTIATE_TEST_SUITE_P(Codes, ForcedBuild, ::testing::ValuesIn(kForced));

TEST(Dispatch, TablesListTheBuildsInOrder) {
    for (int i = 0; i < 5; ++i) {
        int build = -1;
        Ipp32u sum = 0;
        Ipp8u one = 1;
        Ipp64u features = 0;
        ippGetCpuFeatures(&features, nullptr);
        if ((Ipp32u(features) & kForced[i].feature) != kForced[i].feature) continue;
        // The address table is indexed by build number, so entry i must itself report build i.
        ASSERT_EQ(ipTestProbe_8u_arraddr[i](&one, 1, &build, &sum), ippStsNoErr);
        EXPECT_EQ(build, i);
    }
}

} // namespace
