// Shared by the colour tests: build-by-case parameters and whole-buffer comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "primitives/builds.h"

namespace colortest {

// GuardedImage's default guard: where row 0 starts in its raw() buffer.
constexpr int kGuard = 64;

// Row y, byte x of `img` inside `raw`, a copy of img.raw().
inline uint8_t* rawAt(std::vector<uint8_t>& raw, const iptest::GuardedImage& img, int y, int x) {
    return raw.data() + kGuard + size_t(y) * img.step() + x;
}

// Compares two whole buffers (guards, row padding and untouched channels included).
inline ::testing::AssertionResult sameBuffer(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                                             int guard, int step, int bytesPerPixel) {
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i]) {
            long off = long(i) - guard;
            auto failure = ::testing::AssertionFailure();
            if (off < 0 || off >= long(expected.size()) - 2 * guard)
                failure << "guard byte " << off << " changed";
            else
                failure << "row " << off / step << ", pixel " << (off % step) / bytesPerPixel << ", byte "
                        << (off % step) % bytesPerPixel;
            return failure << ": expected " << int(expected[i]) << ", got " << int(actual[i]);
        }
    return ::testing::AssertionSuccess();
}

// A fixture parameterised over build x case, skipping builds the processor cannot run.
template <class Case>
class BuildCaseTest : public ::testing::TestWithParam<std::tuple<iptest::Build, Case>> {
protected:
    void SetUp() override {
        if (!iptest::processorRuns(build()))
            GTEST_SKIP() << "processor lacks the instruction set of build " << build().name;
    }
    const iptest::Build& build() const { return std::get<0>(this->GetParam()); }
    const Case& param() const { return std::get<1>(this->GetParam()); }
};

template <class Case>
std::string buildCaseName(const ::testing::TestParamInfo<std::tuple<iptest::Build, Case>>& info) {
    return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param).name;
}

} // namespace colortest
