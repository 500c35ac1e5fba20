// Runs a primitive test once per processor build. Every build the processor can
// execute is forced in turn through ippStaticInitCpu; the others are skipped.
#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace iptest {

struct Build {
    int index;        // entry of the dispatch tables
    const char* name; // px, w7, t7, v8, p8
    int cpuCode;      // ippStaticInitCpu code that selects it
    Ipp32u feature;   // feature bit the processor needs, 0 for none
};

const std::vector<Build>& allBuilds();
inline void PrintTo(const Build& b, std::ostream* os) { *os << b.name; }
bool processorRuns(const Build& b);

// Forces a build for the lifetime of the object, then restores the processor's own choice.
class ScopedBuild {
public:
    explicit ScopedBuild(const Build& b) { ippStaticInitCpu(b.cpuCode); }
    ~ScopedBuild() { ippStaticInit(); }
    ScopedBuild(const ScopedBuild&) = delete;
    ScopedBuild& operator=(const ScopedBuild&) = delete;
};

// Fixture base: TEST_P(MySuite, Case) { ScopedBuild sb(build()); ... } with
// INSTANTIATE_TEST_SUITE_P(AllBuilds, MySuite, ::testing::ValuesIn(iptest::allBuilds()), iptest::buildName);
class BuildTest : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << "processor lacks the instruction set of build " << GetParam().name;
    }
    const Build& build() const { return GetParam(); }
};

std::string buildName(const ::testing::TestParamInfo<Build>& info);

// An image buffer with guard bytes around the rows; guards are checked by intact().
class GuardedImage {
public:
    GuardedImage(int widthBytes, int height, int extraStep = 0, uint8_t fill = 0xA5, int guard = 64)
        : width_(widthBytes), height_(height), step_(widthBytes + extraStep), guard_(guard),
          buf_(size_t(guard) * 2 + size_t(step_) * height, fill), fill_(fill) {}
    uint8_t* data() { return buf_.data() + guard_; }
    const uint8_t* data() const { return buf_.data() + guard_; }
    int step() const { return step_; }
    int widthBytes() const { return width_; }
    int height() const { return height_; }
    uint8_t* row(int y) { return data() + size_t(y) * step_; }
    // Leading and trailing guards and the padding after each row still hold the fill byte.
    bool intact() const {
        for (int i = 0; i < guard_; ++i)
            if (buf_[i] != fill_ || buf_[buf_.size() - 1 - i] != fill_) return false;
        for (int y = 0; y < height_; ++y)
            for (int x = width_; x < step_; ++x)
                if (data()[size_t(y) * step_ + x] != fill_) return false;
        return true;
    }
    void randomize(std::mt19937& rng) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) data()[size_t(y) * step_ + x] = uint8_t(rng());
    }
    std::vector<uint8_t>& raw() { return buf_; }

private:
    int width_, height_, step_, guard_;
    std::vector<uint8_t> buf_;
    uint8_t fill_;
};

// Compares two row-major byte regions; on mismatch reports the first differing byte.
::testing::AssertionResult sameBytes(const uint8_t* expected, int expectedStep, const uint8_t* actual,
                                     int actualStep, int widthBytes, int height);

} // namespace iptest
