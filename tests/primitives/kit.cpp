/*
 * Holds the kit's comparison helpers. Each one scans for the first mismatch and returns a gtest
 * AssertionResult whose failure message locates it, so that EXPECT_TRUE prints where the bytes
 * went wrong. sameBytes and sameImage work on regions addressed by step, and sameImage checks
 * guards and padding only after the regions match. sameBuffer and Snapshot::unchanged walk the
 * whole raw buffer, guards included, and report offsets relative to the first region byte.
 */
#include "primitives/kit.h"

namespace iptest {

// Names each instantiation by build, for example a test name ending in "px".
std::string buildName(const ::testing::TestParamInfo<Build>& info) { return info.param.name; }

::testing::AssertionResult sameBytes(const uint8_t* expected, int expectedStep, const uint8_t* actual, int actualStep,
                                     int widthBytes, int height) {
    const Difference d = firstDifference(expected, expectedStep, actual, actualStep, widthBytes, height);
    // Only the first differing byte is reported, by row and by byte within the row.
    if (!d.found) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference at byte " << d.byte << " of row " << d.row
                                         << ": expected " << d.expected << ", got " << d.actual;
}

::testing::AssertionResult sameImage(const GuardedImage& expected, const GuardedImage& actual) {
    ::testing::AssertionResult r = sameBytes(expected.data(), expected.step(), actual.data(), actual.step(),
                                             actual.widthBytes(), actual.height());
    // A region mismatch is reported first. Guards and padding are looked at only when the regions
    // agree.
    if (!r) return r;
    if (!actual.intact()) return ::testing::AssertionFailure() << "guard or padding bytes changed";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameBuffer(const std::vector<uint8_t>& expected, const GuardedImage& actual,
                                      int bytesPerPixel) {
    const std::vector<uint8_t>& got = actual.raw();
    // Held as long so that a difference in the leading guard gives a negative offset.
    const long guard = actual.guard(), step = actual.step();
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != got[i]) {
            // off counts from the first region byte. The rows span step * height = size - 2 *
            // guard bytes. With guard 64, step 10 and 3 bytes per pixel, i = 70 gives off 6: row
            // 0, pixel 2, byte 0.
            const long off = long(i) - guard;
            auto failure = ::testing::AssertionFailure();
            if (off < 0 || off >= long(expected.size()) - 2 * guard)
                failure << "guard byte " << off << " changed";
            else
                failure << "row " << off / step << ", pixel " << (off % step) / bytesPerPixel << ", byte "
                        << (off % step) % bytesPerPixel;
            return failure << ": expected " << int(expected[i]) << ", got " << int(got[i]);
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Snapshot::unchanged() const {
    const std::vector<uint8_t>& now = image_.raw();
    for (size_t i = 0; i < bytes_.size(); ++i)
        if (bytes_[i] != now[i])
            return ::testing::AssertionFailure() << "byte " << long(i) - image_.guard() << " of the buffer was written: "
                                                 << int(bytes_[i]) << " became " << int(now[i]);
    return ::testing::AssertionSuccess();
}

} // namespace iptest
