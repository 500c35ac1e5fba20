/*
 * Lists the processor builds, decides which of them the running processor can execute, and
 * compares byte regions for test assertions.
 */
#include "primitives/builds.h"

namespace iptest {

// The table is built once on first call, and each entry's index equals its position.
const std::vector<Build>& allBuilds() {
    static const std::vector<Build> builds = {
        {0, "px", 0, 0},
        {1, "w7", 6, ippCPUID_SSE2},
        {2, "t7", 8, ippCPUID_SSE3},
        {3, "v8", 33, ippCPUID_SSSE3},
        {4, "p8", 38, ippCPUID_SSE41},
    };
    return builds;
}

bool processorRuns(const Build& b) {
    Ipp64u features = 0;
    // When the feature query fails, only a build needing no feature bit, here px, counts as
    // runnable.
    if (ippGetCpuFeatures(&features, nullptr) != ippStsNoErr) return b.feature == 0;
    // Only the low 32 feature bits are compared; a build runs when every bit of its mask is set.
    return (Ipp32u(features) & b.feature) == b.feature;
}

std::string buildName(const ::testing::TestParamInfo<Build>& info) { return info.param.name; }

::testing::AssertionResult sameBytes(const uint8_t* expected, int expectedStep, const uint8_t* actual,
                                     int actualStep, int widthBytes, int height) {
    // Scans row by row through each region's own step, so the failure names the first mismatch in
    // row-major order.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < widthBytes; ++x) {
            uint8_t e = expected[size_t(y) * expectedStep + x];
            uint8_t a = actual[size_t(y) * actualStep + x];
            if (e != a)
                return ::testing::AssertionFailure() << "first difference at byte " << x << " of row " << y
                                                     << ": expected " << int(e) << ", got " << int(a);
        }
    return ::testing::AssertionSuccess();
}

} // namespace iptest
