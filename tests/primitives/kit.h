// The primitive test kit: fixtures that run a test once per build (or per build x case), each
// build called through its own entry points, and comparisons that report the first difference.
//
//   class MySuite : public iptest::BuildTest {};
//   TEST_P(MySuite, Case) { ip.ippiAdd_8u_C1RSfs(...); }
//   IP_INSTANTIATE_BUILDS(Family, MySuite);
//
//   class MyCases : public iptest::BuildCaseTest<Case> {};   // param() is the case
//   IP_INSTANTIATE_BUILD_CASES(Family, MyCases, kCases);     // Case has a `name`
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "primitives/kit_base.h"

namespace iptest {

inline void PrintTo(const Build& b, std::ostream* os) { *os << b.name; }

inline const Build& buildOf(const Build& b) { return b; }
template <class Case>
const Build& buildOf(const std::tuple<Build, Case>& p) {
    return std::get<0>(p);
}

// Skips builds the processor cannot run; `ip` holds the build's primitives.
template <class Param>
class BuildFixture : public ::testing::TestWithParam<Param> {
protected:
    BuildFixture() : ip{buildOf(this->GetParam()).index} {}
    void SetUp() override {
        if (!processorRuns(build())) GTEST_SKIP() << "processor lacks the instruction set of build " << build().name;
    }
    const Build& build() const { return buildOf(this->GetParam()); }
    const Primitives ip;
};

using BuildTest = BuildFixture<Build>;

template <class Case>
class BuildCaseTest : public BuildFixture<std::tuple<Build, Case>> {
protected:
    const Case& param() const { return std::get<1>(this->GetParam()); }
};

std::string buildName(const ::testing::TestParamInfo<Build>& info);

template <class Case>
std::string buildCaseName(const ::testing::TestParamInfo<std::tuple<Build, Case>>& info) {
    return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param).name;
}

#define IP_INSTANTIATE_BUILDS(prefix, suite) \
    INSTANTIATE_TEST_SUITE_P(prefix, suite, ::testing::ValuesIn(::iptest::allBuilds()), ::iptest::buildName)

#define IP_INSTANTIATE_BUILD_CASES(prefix, suite, cases)                                                      \
    INSTANTIATE_TEST_SUITE_P(prefix, suite,                                                                \
                             ::testing::Combine(::testing::ValuesIn(::iptest::allBuilds()),                \
                                                ::testing::ValuesIn(cases)),                               \
                             [](const auto& info) { return ::iptest::buildCaseName(info); })

// Two row-major regions; on mismatch the first differing byte.
::testing::AssertionResult sameBytes(const uint8_t* expected, int expectedStep, const uint8_t* actual, int actualStep,
                                     int widthBytes, int height);

// The regions of two images (bit patterns, so NaN == NaN of the same payload and -0 != 0), and
// then the guards and row padding of `actual`.
::testing::AssertionResult sameImage(const GuardedImage& expected, const GuardedImage& actual);

// A whole buffer against its expected copy (guards, padding and untouched channels included):
// the first difference by row, pixel and byte.
::testing::AssertionResult sameBuffer(const std::vector<uint8_t>& expected, const GuardedImage& actual,
                                      int bytesPerPixel);

// A whole buffer, guards included, kept to prove that a call wrote nothing.
class Snapshot {
public:
    explicit Snapshot(const GuardedImage& img) : image_(img), bytes_(img.raw()) {}
    ::testing::AssertionResult unchanged() const;

private:
    const GuardedImage& image_;
    std::vector<uint8_t> bytes_;
};

// One call of a check-order table: the status it returned and the one expected.
struct StatusCase {
    const char* what;
    IppStatus got, expected;
};

} // namespace iptest
