// Processor detection on simulated processors: build selection, features, type, cache, cores.
#include <gtest/gtest.h>

#include <cpuid.h>

#include "ImageProcessor/primitives.h"
#include "tests/core/simulated_cpu.h"

namespace {

using namespace iptest;

constexpr Ipp32u kBaseEdx = edx::MMX | edx::SSE | edx::SSE2;

// ---------------------------------------------------------------------------------------
// ippStaticInit

struct InitCase {
    const char* what;
    const char* vendor;
    Ipp32u ecx, edx;
    // Expected values of ippJumpIndexForMergedLibs and ippJumpIndexForMergedLibsLP after
    // ippStaticInit.
    int index, lp;
    IppStatus status;
};

// The index follows the highest of SSE2 (1), SSE3 (2), SSSE3 (3) and SSE4.1 (4). LP is 0 for index
// 0 and otherwise 1, except index 3 with MOVBE, which gives 2. Other vendors get the same index
// but ippStsNonIntelCpu.
const InitCase kInitCases[] = {
    {"nothing", kGenuine, 0, 0, 0, 0, ippStsNoErr},
    {"MMX and SSE only", kGenuine, 0, edx::MMX | edx::SSE, 0, 0, ippStsNoErr},
    {"SSE2", kGenuine, 0, kBaseEdx, 1, 1, ippStsNoErr},
    {"SSE2 and SSE3", kGenuine, ecx::SSE3, kBaseEdx, 2, 1, ippStsNoErr},
    {"MOVBE and SSE3 without SSSE3", kGenuine, ecx::SSE3 | ecx::MOVBE, kBaseEdx, 2, 1, ippStsNoErr},
    {"MOVBE alone", kGenuine, ecx::MOVBE, kBaseEdx, 1, 1, ippStsNoErr},
    {"SSSE3", kGenuine, ecx::SSE3 | ecx::SSSE3, kBaseEdx, 3, 1, ippStsNoErr},
    {"SSSE3 and MOVBE", kGenuine, ecx::SSE3 | ecx::SSSE3 | ecx::MOVBE, kBaseEdx, 3, 2, ippStsNoErr},
    {"SSE4.1 alone", kGenuine, ecx::SSE41, 0, 4, 1, ippStsNoErr},
    {"SSE4.1 with SSSE3 and MOVBE", kGenuine, ecx::SSE3 | ecx::SSSE3 | ecx::MOVBE | ecx::SSE41, kBaseEdx, 4, 1,
     ippStsNoErr},
    {"everything", kGenuine, 0xFFFFFFFFu & ~ecx::OSXSAVE, 0xFFFFFFFFu, 4, 1, ippStsNoErr},
    {"other vendor keeps its build", kAmd, ecx::SSE3 | ecx::SSSE3, kBaseEdx, 3, 1, ippStsNonIntelCpu},
    {"other vendor, SSE4.1", kOther, ecx::SSE41, kBaseEdx, 4, 1, ippStsNonIntelCpu},
};

class StaticInit : public SimulatedCpuTest {};

TEST_F(StaticInit, SelectsTheBuildFromTheFeatures) {
    for (const InitCase& c : kInitCases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh simulated processor from defaults and installs it, so no case
        // inherits another's leaves.
        SimulatedCpu next;
        next.vendor = c.vendor;
        next.leaf1[2] = c.ecx;
        next.leaf1[3] = c.edx;
        reinstall(next);
        // 7 is a value no case expects, so each expectation proves that ippStaticInit wrote both
        // indices itself.
        ippJumpIndexForMergedLibs = 7;
        ippJumpIndexForMergedLibsLP = 7;
        EXPECT_EQ(ippStaticInit(), c.status);
        EXPECT_EQ(ippJumpIndexForMergedLibs, c.index);
        EXPECT_EQ(ippJumpIndexForMergedLibsLP, c.lp);
    }
}

TEST_F(StaticInit, WithoutCpuidSelectsTheGenericBuild) {
    // Without CPUID both indices are overwritten with 0 and the status still reports a non-Intel
    // processor, not a plain error.
    cpu.hasCpuid = false;
    ippJumpIndexForMergedLibs = 3;
    ippJumpIndexForMergedLibsLP = 2;
    EXPECT_EQ(ippStaticInit(), ippStsNonIntelCpu);
    EXPECT_EQ(ippJumpIndexForMergedLibs, 0);
    EXPECT_EQ(ippJumpIndexForMergedLibsLP, 0);
}

// With the mask hiding SSE4.1, the remaining SSSE3 and MOVBE give index 3 and LP 2; hiding SSE3
// and SSSE3 as well leaves only SSE2, so index 1.
TEST_F(StaticInit, HonoursTheFeatureMask) {
    cpu.leaf1[2] = ecx::SSE3 | ecx::SSSE3 | ecx::SSE41 | ecx::MOVBE;
    cpu.leaf1[3] = kBaseEdx;
    EXPECT_EQ(ippSetCpuFeaturesMask(~Ipp32u(ippCPUID_SSE41), 0xFFFFFFFFu), ippStsNoErr);
    EXPECT_EQ(ippJumpIndexForMergedLibs, 0) << "setting the mask must not re-select the build";
    EXPECT_EQ(ippStaticInit(), ippStsNoErr);
    EXPECT_EQ(ippJumpIndexForMergedLibs, 3);
    EXPECT_EQ(ippJumpIndexForMergedLibsLP, 2);
    ippSetCpuFeaturesMask(~Ipp32u(ippCPUID_SSE41 | ippCPUID_SSSE3 | ippCPUID_SSE3), 0xFFFFFFFFu);
    ippStaticInit();
    EXPECT_EQ(ippJumpIndexForMergedLibs, 1);
}

// Warms every cached fact first (features, mask, cache size, forced build), so the checks after
// ip_cpu_forget_caches show each one was dropped.
TEST_F(StaticInit, ForgettingTheProcessorResetsEveryFact) {
    cpu.leaf1[2] = ecx::SSE41;
    cpu.leaf1[3] = kBaseEdx;
    Ipp64u features = 0;
    ippGetCpuFeatures(&features, nullptr);
    ippSetCpuFeaturesMask(0, 0);
    int size = 0;
    ippGetMaxCacheSizeB(&size);
    ippStaticInitCpu(38);
    ip_cpu_forget_caches();
    EXPECT_EQ(ippJumpIndexForMergedLibs, 0);
    EXPECT_EQ(ippJumpIndexForMergedLibsLP, 0);
    // EDX now lacks MMX and SSE, so the expected value below can only come from a fresh read; a
    // mask left at 0 would give 0 instead.
    cpu.leaf1[3] = edx::SSE2;
    ASSERT_EQ(ippGetCpuFeatures(&features, nullptr), ippStsNoErr);
    EXPECT_EQ(features, Ipp64u(ippCPUID_SSE2 | ippCPUID_SSE41)) << "mask back to all ones, features re-read";
    const int calls = cpu.cpuidCalls;
    ippGetMaxCacheSizeB(&size);
    EXPECT_GT(cpu.cpuidCalls, calls) << "cache size determined again";
}

// ---------------------------------------------------------------------------------------
// ippStaticInitCpu

struct ForceCase {
    std::vector<int> codes;
    int index, lp;
    // Expected low 32 bits of the mask after the call, compared through maskInForce.
    Ipp32u maskLow; // mask in force afterwards
};

const Ipp32u kAll = 0xFFFFFFFFu;
// Every code in a group must give the same build. Codes 35 and 68, and 37 and 69, also leave a
// narrower mask in force, which AMaskItSetsStaysForLaterSelections shows outlives later
// selections.
const ForceCase kForceCases[] = {
    {{0, 1, 2, 3, 4, 5, 16, 64, 96, -1}, 0, 0, kAll},
    {{6, 7, 9, 17, 65}, 1, 1, kAll},
    {{8, 10, 11, 32, 66}, 2, 1, kAll},
    {{33, 34, 67}, 3, 1, kAll},
    {{36}, 3, 2, kAll},
    {{38, 71}, 4, 1, kAll},
    {{35, 68}, 4, 1, 0xFFFFF37Fu},
    {{37, 69}, 4, 1, 0xFFFFF3FFu},
};

class StaticInitCpu : public SimulatedCpuTest {
protected:
    // The mask as seen through the features of a processor that has every bit.
    Ipp32u maskInForce() {
        Ipp64u f = 0;
        EXPECT_EQ(ippGetCpuFeatures(&f, nullptr), ippStsNoErr);
        return Ipp32u(f) | ~0xFFFu;
    }
};

TEST_F(StaticInitCpu, EachCodeGroupForcesItsBuild) {
    for (const ForceCase& c : kForceCases) {
        for (int code : c.codes) {
            SCOPED_TRACE(::testing::Message() << "code " << code);
            SimulatedCpu next;
            next.leaf1[2] = kAll;
            next.leaf1[3] = kAll;
            // All ECX bits include OSXSAVE, so the feature read in maskInForce also reads XCR0; 7
            // is a value the AVX table treats as enabled.
            next.xcr0 = 7;
            reinstall(next);
            ippJumpIndexForMergedLibs = 7;
            ippJumpIndexForMergedLibsLP = 7;
            EXPECT_EQ(ippStaticInitCpu(code), ippStsNoErr);
            EXPECT_EQ(ippJumpIndexForMergedLibs, c.index);
            EXPECT_EQ(ippJumpIndexForMergedLibsLP, c.lp);
            EXPECT_EQ(maskInForce(), c.maskLow);
            EXPECT_EQ(cpu.cpuidCalls, 1) << "only the mask check above may query the processor";
        }
    }
}

TEST_F(StaticInitCpu, UnknownCodesChangeNothing) {
    cpu.leaf1[2] = kAll;
    cpu.leaf1[3] = kAll;
    cpu.xcr0 = 7;
    // A non-default mask is set first so that any reset or change made by an unknown code would
    // show in maskInForce.
    ippSetCpuFeaturesMask(0xFFFFFF0Fu, kAll);
    // Neighbours of accepted codes (12, 39, 70, 72, 97) as well as -2 and 128 are all rejected
    // with ippStsCpuMismatch.
    for (int code : {70, 12, 39, 72, 97, -2, 128}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        ippJumpIndexForMergedLibs = 2;
        ippJumpIndexForMergedLibsLP = 1;
        EXPECT_EQ(ippStaticInitCpu(code), ippStsCpuMismatch);
        EXPECT_EQ(ippJumpIndexForMergedLibs, 2);
        EXPECT_EQ(ippJumpIndexForMergedLibsLP, 1);
        EXPECT_EQ(maskInForce(), 0xFFFFFF0Fu);
    }
}

TEST_F(StaticInitCpu, AMaskItSetsStaysForLaterSelections) {
    cpu.leaf1[2] = ecx::SSE3 | ecx::SSSE3 | ecx::SSE41 | ecx::SSE42 | ecx::AES;
    cpu.leaf1[3] = kBaseEdx;
    // Code 35 forces index 4 and narrows the mask; the later ippStaticInit reselects index 4 from
    // SSE4.1 but does not widen the mask again.
    ASSERT_EQ(ippStaticInitCpu(35), ippStsNoErr);
    EXPECT_EQ(ippStaticInit(), ippStsNoErr);
    EXPECT_EQ(ippJumpIndexForMergedLibs, 4);
    // Returns nonzero when at least one named feature is still enabled: SSE4.2 and AES are both
    // hidden, while SSE4.1 survives in the next call.
    EXPECT_EQ(ippIsCpuFeaturesMaskSet(ippCPUID_SSE42 | ippCPUID_AES, 0), 0);
    EXPECT_EQ(ippIsCpuFeaturesMaskSet(ippCPUID_SSE42 | ippCPUID_SSE41, 0), 1);
}

// ---------------------------------------------------------------------------------------
// ippGetCpuFeatures

class CpuFeatures : public SimulatedCpuTest {};

// HTT has no feature bit, so a processor with only HTT reports 0.
struct BitCase { Ipp32u ecx, edx, feature; };
const BitCase kBitCases[] = {
    {0, edx::MMX, ippCPUID_MMX},       {0, edx::SSE, ippCPUID_SSE},         {0, edx::SSE2, ippCPUID_SSE2},
    {ecx::SSE3, 0, ippCPUID_SSE3},     {ecx::SSSE3, 0, ippCPUID_SSSE3},     {ecx::MOVBE, 0, ippCPUID_MOVBE},
    {ecx::SSE41, 0, ippCPUID_SSE41},   {ecx::SSE42, 0, ippCPUID_SSE42},     {ecx::AVX, 0, ippCPUID_AVX},
    {ecx::AES, 0, ippCPUID_AES},       {ecx::PCLMUL, 0, ippCPUID_CLMUL},    {0, edx::HTT, 0},
};

TEST_F(CpuFeatures, EachLeafOneBitMapsToItsFeature) {
    for (const BitCase& c : kBitCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "ecx " << c.ecx << " edx " << c.edx);
        SimulatedCpu next;
        next.leaf1[2] = c.ecx;
        next.leaf1[3] = c.edx;
        reinstall(next);
        // f starts with every bit set, so the check proves the whole value is overwritten rather
        // than or-ed into.
        Ipp64u f = ~0ull;
        ASSERT_EQ(ippGetCpuFeatures(&f, nullptr), ippStsNoErr);
        EXPECT_EQ(f, Ipp64u(c.feature));
    }
}

// readsXcr0 records whether XGETBV ran: only with OSXSAVE set. ippAVX_ENABLEDBYOS needs both 0x2
// and 0x4 in XCR0: 0x6 has both, 0x3 lacks 0x4, 0x5 lacks 0x2.
struct AvxCase { Ipp32u ecx; Ipp64u xcr0; Ipp32u expected; bool readsXcr0; };
const AvxCase kAvxCases[] = {
    {ecx::AVX | ecx::OSXSAVE, 0x7, ippCPUID_AVX | ippAVX_ENABLEDBYOS, true},
    {ecx::AVX | ecx::OSXSAVE, 0x6, ippCPUID_AVX | ippAVX_ENABLEDBYOS, true},
    {ecx::AVX | ecx::OSXSAVE, 0x3, ippCPUID_AVX, true},  // AVX state not saved
    {ecx::AVX | ecx::OSXSAVE, 0x5, ippCPUID_AVX, true},  // SSE state not saved
    {ecx::AVX, 0x7, ippCPUID_AVX, false},                 // system has not enabled XSAVE
    {ecx::OSXSAVE, 0x7, 0, false},                        // no AVX on the processor
};

TEST_F(CpuFeatures, AvxIsUsableOnlyWhenTheSystemSavesItsState) {
    for (const AvxCase& c : kAvxCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "ecx " << c.ecx << " xcr0 " << c.xcr0);
        SimulatedCpu next;
        next.leaf1[2] = c.ecx;
        next.xcr0 = c.xcr0;
        reinstall(next);
        Ipp64u f = 0;
        ASSERT_EQ(ippGetCpuFeatures(&f, nullptr), ippStsNoErr);
        EXPECT_EQ(f, Ipp64u(c.expected));
        EXPECT_EQ(cpu.xgetbvCalls > 0, c.readsXcr0);
    }
}

TEST_F(CpuFeatures, WithoutCpuidNothingIsWritten) {
    cpu.hasCpuid = false;
    Ipp64u f = 0x1234;
    Ipp32u regs[4] = {9, 9, 9, 9};
    // Without CPUID the status is ippStsNotSupportedCpu and neither output is touched.
    EXPECT_EQ(ippGetCpuFeatures(&f, regs), ippStsNotSupportedCpu);
    EXPECT_EQ(f, 0x1234u);
    EXPECT_EQ(regs[0], 9u);
    EXPECT_EQ(regs[3], 9u);
    // Even null pointers get ippStsNotSupportedCpu here, so the processor check comes before the
    // null check that PointersAndRegisters sees.
    EXPECT_EQ(ippGetCpuFeatures(nullptr, nullptr), ippStsNotSupportedCpu);
    EXPECT_EQ(ippIsCpuFeaturesMaskSet(kAll, kAll), 0);
}

TEST_F(CpuFeatures, PointersAndRegisters) {
    cpu.leaf1[0] = 0x000306A9;
    cpu.leaf1[1] = 0x00100800;
    cpu.leaf1[2] = ecx::SSE3 | ecx::SSSE3;
    cpu.leaf1[3] = kBaseEdx;
    const Ipp64u expected = ippCPUID_SSE3 | ippCPUID_SSSE3 | ippCPUID_MMX | ippCPUID_SSE | ippCPUID_SSE2;
    Ipp32u regs[4] = {9, 9, 9, 9};
    // With CPUID present a null feature pointer is an error even when regs is given, and regs
    // stays untouched.
    EXPECT_EQ(ippGetCpuFeatures(nullptr, regs), ippStsNullPtrErr);
    EXPECT_EQ(regs[0], 9u);

    Ipp64u f = 0;
    EXPECT_EQ(ippGetCpuFeatures(&f, nullptr), ippStsNoErr);
    EXPECT_EQ(f, expected);

    f = 0;
    EXPECT_EQ(ippGetCpuFeatures(&f, regs), ippStsNoErr);
    EXPECT_EQ(f, expected);
    // regs receives the four leaf-1 registers exactly as the processor returned them.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(regs[i], cpu.leaf1[i]) << "register " << i;
}

TEST_F(CpuFeatures, TheMarkerAsksForTheCallersLeaf) {
    cpu.leaf1[2] = ecx::SSE3;
    const Ipp64u marker = (Ipp64u(IP_CPUID_MARKER_HIGH) << 32) | IP_CPUID_MARKER_LOW;
    EXPECT_EQ(std::memcmp(&marker, "CPUIDREQ", 8), 0);

    Ipp64u f = marker;
    // Word 0 names the leaf and word 2 the sub-leaf; the registers of that leaf come back in regs,
    // while f still receives the leaf-1 features.
    Ipp32u regs[4] = {0x80000005u, 0, 3, 0};
    ASSERT_EQ(ippGetCpuFeatures(&f, regs), ippStsNoErr);
    EXPECT_EQ(f, Ipp64u(ippCPUID_SSE3));
    EXPECT_EQ(regs[0], 0x80000005u);
    EXPECT_EQ(regs[1], 0xB0B0B0B0u);
    EXPECT_EQ(regs[2], 3u) << "sub-leaf from the third word";
    EXPECT_EQ(regs[3], 0xD0D0D0D0u);

    // Only the whole marker counts: each half alone reads leaf 1.
    const Ipp64u almostMarkers[] = {marker ^ 1, marker ^ (Ipp64u(1) << 63), Ipp64u(IP_CPUID_MARKER_LOW),
                                    Ipp64u(IP_CPUID_MARKER_HIGH) << 32};
    // Flipping the lowest or the highest bit, or keeping only one half, does not count as the
    // marker, so r[2] ends up holding the leaf-1 ECX.
    for (Ipp64u almost : almostMarkers) {
        f = almost;
        Ipp32u r[4] = {0x80000005u, 0, 3, 0};
        ASSERT_EQ(ippGetCpuFeatures(&f, r), ippStsNoErr);
        EXPECT_EQ(r[2], ecx::SSE3);
    }
}

TEST_F(CpuFeatures, MaskedAndCachedAfterTheFirstQuery) {
    cpu.leaf1[2] = ecx::SSE3 | ecx::SSE41;
    cpu.leaf1[3] = kBaseEdx;
    Ipp64u f = 0;
    ippGetCpuFeatures(&f, nullptr);
    cpu.leaf1[2] = 0; // the processor cannot change; the first answer stays
    // SSE4.1 and MMX are hidden, so the cached SSE3, SSE4.1 and base EDX bits shrink to SSE, SSE2
    // and SSE3.
    EXPECT_EQ(ippSetCpuFeaturesMask(~Ipp32u(ippCPUID_SSE41 | ippCPUID_MMX), 0), ippStsNoErr);
    ASSERT_EQ(ippGetCpuFeatures(&f, nullptr), ippStsNoErr);
    EXPECT_EQ(f, Ipp64u(ippCPUID_SSE | ippCPUID_SSE2 | ippCPUID_SSE3));
    EXPECT_EQ(ippIsCpuFeaturesMaskSet(ippCPUID_SSE41, 0), 0);
    EXPECT_EQ(ippIsCpuFeaturesMaskSet(ippCPUID_SSE41 | ippCPUID_SSE3, 0), 1);
    EXPECT_EQ(ippIsCpuFeaturesMaskSet(0, kAll), 0) << "the high word is always 0";
}

// ---------------------------------------------------------------------------------------
// ippGetCpuType

struct TypeCase {
    const char* what;
    const char* vendor;
    Ipp32u family, model, extFamily, extModel;
    Ipp32u ecx, edx;
    Ipp32u logical;       // leaf 1 EBX bits 16-23
    Ipp32u coresMinusOne; // leaf 4 EAX bits 26-31
    bool em64t;
    IppCpuType type;
};

// Each constant adds one feature to the previous one, matching processors that have every older
// extension.
const Ipp32u kSse3 = ecx::SSE3, kSsse3 = kSse3 | ecx::SSSE3, kSse41 = kSsse3 | ecx::SSE41,
             kSse42 = kSse41 | ecx::SSE42;

// Extended model adds 16 to the model, so 7 with extended 1 is model 23 and 10 with extended 2 is
// 42. Intel models that lack their required feature, or carry a nonzero extended family, fall to
// the same feature-based types as other vendors: family 6 model 15 without SSSE3 gives 66, as AMD
// family 6 model 14 with SSE3 does.
const TypeCase kTypeCases[] = {
    {"family 5 model 1", kGenuine, 5, 1, 0, 0, 0, edx::MMX, 1, 0, false, 1},
    {"family 5 model 2", kGenuine, 5, 2, 0, 0, 0, 0, 1, 0, false, 1},
    {"family 5 model 4", kGenuine, 5, 4, 0, 0, 0, edx::MMX, 1, 0, false, 2},
    {"family 5 model 3 falls to generic", kGenuine, 5, 3, 0, 0, 0, edx::SSE, 1, 0, false, 64},
    {"family 6 model 1", kGenuine, 6, 1, 0, 0, 0, 0, 1, 0, false, 3},
    {"family 6 model 3", kGenuine, 6, 3, 0, 0, 0, 0, 1, 0, false, 4},
    {"family 6 model 5", kGenuine, 6, 5, 0, 0, 0, 0, 1, 0, false, 4},
    {"family 6 model 6", kGenuine, 6, 6, 0, 0, 0, 0, 1, 0, false, 4},
    {"family 6 model 7", kGenuine, 6, 7, 0, 0, 0, edx::SSE, 1, 0, false, 5},
    {"family 6 model 8", kGenuine, 6, 8, 0, 0, 0, 0, 1, 0, false, 5},
    {"family 6 model 10", kGenuine, 6, 10, 0, 0, 0, 0, 1, 0, false, 5},
    {"family 6 model 11", kGenuine, 6, 11, 0, 0, 0, 0, 1, 0, false, 5},
    {"family 6 model 9", kGenuine, 6, 9, 0, 0, 0, kBaseEdx, 1, 0, false, 9},
    {"family 6 model 13", kGenuine, 6, 13, 0, 0, 0, kBaseEdx, 1, 0, false, 9},
    {"family 6 model 14 one core", kGenuine, 6, 14, 0, 0, kSse3, kBaseEdx, 1, 0, false, 10},
    {"family 6 model 14 two cores", kGenuine, 6, 14, 0, 0, kSse3, kBaseEdx, 2, 1, false, 11},
    {"family 6 model 15 two cores", kGenuine, 6, 15, 0, 0, kSsse3, kBaseEdx, 2, 1, true, 33},
    {"family 6 model 15 four cores", kGenuine, 6, 15, 0, 0, kSsse3, kBaseEdx, 4, 3, true, 34},
    {"family 6 model 15 without SSSE3", kGenuine, 6, 15, 0, 0, kSse3, kBaseEdx, 1, 0, true, 66},
    {"family 6 model 23 (extended 1, 7)", kGenuine, 6, 7, 0, 1, kSse41, kBaseEdx, 1, 0, true, 35},
    {"family 6 model 23 without SSE4.1", kGenuine, 6, 7, 0, 1, kSsse3, kBaseEdx, 1, 0, true, 67},
    {"family 6 model 26 with AVX", kGenuine, 6, 10, 0, 1, kSse42 | ecx::AVX, kBaseEdx, 1, 0, true, 70},
    {"family 6 model 26 with SSE4.2", kGenuine, 6, 10, 0, 1, kSse42, kBaseEdx, 1, 0, true, 37},
    {"family 6 model 26 with SSE4.1 only", kGenuine, 6, 10, 0, 1, kSse41, kBaseEdx, 1, 0, true, 68},
    {"family 6 model 28", kGenuine, 6, 12, 0, 1, kSsse3 | ecx::MOVBE, kBaseEdx, 2, 0, false, 36},
    {"family 6 model 28 without MOVBE", kGenuine, 6, 12, 0, 1, kSsse3, kBaseEdx, 2, 0, false, 67},
    {"family 6 model 12 without extension", kGenuine, 6, 12, 0, 0, kSsse3 | ecx::MOVBE, kBaseEdx, 1, 0, false, 67},
    {"family 6 model 42", kGenuine, 6, 10, 0, 2, kSse42 | ecx::AVX, kBaseEdx, 8, 3, true, 70},
    {"family 15 no SSE3 no HTT", kGenuine, 15, 2, 0, 0, 0, kBaseEdx, 1, 0, false, 6},
    {"family 15 HTT bit with one logical", kGenuine, 15, 2, 0, 0, 0, kBaseEdx | edx::HTT, 1, 0, false, 6},
    {"family 15 HTT", kGenuine, 15, 2, 0, 0, 0, kBaseEdx | edx::HTT, 2, 0, false, 7},
    {"family 15 SSE3", kGenuine, 15, 3, 0, 0, kSse3, kBaseEdx, 1, 0, false, 8},
    {"family 15 SSE3 EM64T", kGenuine, 15, 4, 0, 0, kSse3, kBaseEdx, 1, 0, true, 32},
    {"extended family 1", kGenuine, 15, 4, 1, 0, kSse3, kBaseEdx, 1, 0, true, 66},
    {"family 4", kGenuine, 4, 0, 0, 0, 0, 0, 1, 0, false, 0},
    {"family 7 EM64T only", kGenuine, 7, 0, 0, 0, 0, 0, 1, 0, true, 96},
    {"other vendor, family 6 model 14", kAmd, 6, 14, 0, 0, kSse3, kBaseEdx, 1, 0, true, 66},
    {"other vendor, family 15", kAmd, 15, 2, 0, 0, 0, kBaseEdx, 1, 0, true, 65},
    {"other vendor, AVX", kOther, 6, 15, 0, 0, kSse42 | ecx::AVX, kBaseEdx, 1, 0, true, 70},
    {"other vendor, SSE4.2", kAmd, 15, 2, 1, 0, kSse42, kBaseEdx, 1, 0, true, 69},
    {"other vendor, SSE4.1", kAmd, 15, 2, 1, 0, kSse41, kBaseEdx, 1, 0, true, 68},
    {"other vendor, SSSE3", kAmd, 15, 2, 1, 0, kSsse3, kBaseEdx, 1, 0, true, 67},
    {"other vendor, SSE", kAmd, 6, 2, 0, 0, 0, edx::SSE, 1, 0, false, 64},
    {"other vendor, nothing", kOther, 6, 1, 0, 0, 0, 0, 1, 0, false, 0},
};

class CpuType : public SimulatedCpuTest {};

TEST_F(CpuType, FollowsTheTable) {
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.what);
        SimulatedCpu next;
        next.vendor = c.vendor;
        next.setSignature(c.family, c.model, c.extFamily, c.extModel);
        next.leaf1[2] = c.ecx;
        next.leaf1[3] = c.edx;
        next.setLogical(c.logical);
        next.setCoresField(c.coresMinusOne);
        // EM64T comes from EDX of leaf 0x80000001, not from leaf 1.
        next.ext1Edx = c.em64t ? edx::EM64T : 0;
        reinstall(next);
        EXPECT_EQ(ippGetCpuType(), c.type);
    }
}

TEST_F(CpuType, WithoutCpuidIsZero) {
    cpu.hasCpuid = false;
    EXPECT_EQ(ippGetCpuType(), 0);
}

TEST_F(CpuType, ProcessorFactsComeFromTheirLeaves) {
    // Extended model 1 with model 0xA is the family 6 model 26 of the type table.
    cpu.setSignature(6, 0xA, 0, 1);
    cpu.ext1Edx = edx::EM64T;
    cpu.maxExt = 0x80000000u; // leaf 0x80000001 absent: no EM64T
    cpu.setCoresField(5);
    // Leaves beyond the reported maximums are not read even though the simulated values are set:
    // no EM64T and one core.
    cpu.maxStd = 3;           // leaf 4 absent: one core
    cpu.leaf1[2] = ecx::OSXSAVE | ecx::AVX;
    IpCpuIdentity id;
    ip_read_cpu_identity(&id);
    EXPECT_EQ(id.family, 6u);
    EXPECT_EQ(id.model, 0xAu);
    EXPECT_EQ(id.extModel, 1u);
    EXPECT_EQ(id.em64t, 0u);
    EXPECT_EQ(id.coresPerDie, 1u);
    EXPECT_EQ(id.avx, 1u);
    EXPECT_EQ(id.osxsave, 1u);
    cpu.maxStd = 4;
    cpu.maxExt = 0x80000001u;
    ip_read_cpu_identity(&id);
    EXPECT_EQ(id.em64t, 1u);
    // The leaf-4 field holds cores minus one, so 5 becomes 6 once leaf 4 is within range.
    EXPECT_EQ(id.coresPerDie, 6u);
    EXPECT_EQ(cpu.xgetbvCalls, 0) << "the record never reads XCR0";
}

// ---------------------------------------------------------------------------------------
// ippGetMaxCacheSizeB

class CacheSize : public SimulatedCpuTest {
protected:
    // Presetting -1 shows that ippGetMaxCacheSizeB writes the size even when it fails, as 0.
    IppStatus query(int* size) {
        *size = -1;
        return ippGetMaxCacheSizeB(size);
    }
};

TEST_F(CacheSize, NullPointer) { EXPECT_EQ(ippGetMaxCacheSizeB(nullptr), ippStsNullPtrErr); }

TEST_F(CacheSize, LargestDataOrUnifiedCacheOfLeafFour) {
    // A cache's size is the product of the last four arguments: 16 × 1 × 64 × 6144 bytes = 6 MiB.
    // Type 0 ends the list, and the largest data or unified cache wins.
    cpu.leaf4 = {
        cacheLeaf(1, 8, 1, 64, 64),      // L1 data, 32 KiB
        cacheLeaf(2, 64, 4, 64, 4096),   // instruction cache larger than all: skipped
        cacheLeaf(3, 16, 1, 64, 6144),   // 6 MiB unified
        cacheLeaf(3, 4, 1, 64, 1024),    // 256 KiB
        cacheLeaf(0, 1, 1, 1, 1),        // end
        cacheLeaf(3, 32, 1, 64, 16384),  // after the end: ignored
    };
    int size = 0;
    EXPECT_EQ(query(&size), ippStsNoErr);
    EXPECT_EQ(size, 6 * 1024 * 1024);
}

TEST_F(CacheSize, LeafFourWithoutDataCachesIsUnknown) {
    // Only an instruction cache is listed, so the result is unknown with size 0; leaf 2 is not
    // used as a fallback.
    cpu.leaf4 = {cacheLeaf(2, 8, 1, 64, 64)};
    cpu.leaf2[0] = 0x00EC0001; // leaf 2 is not consulted when leaf 4 exists
    int size = 0;
    EXPECT_EQ(query(&size), ippStsUnknownCacheSize);
    EXPECT_EQ(size, 0);
}

struct DescriptorCase {
    const char* what;
    Ipp32u eax, ebx, ecx, edx;
    IppStatus status;
    int size;
};

constexpr int KiB = 1024, MiB = 1024 * 1024;
// The largest cache named by any descriptor byte wins. A register with bit 31 set contributes
// nothing, and an EAX low byte other than 1 makes the result unknown.
const DescriptorCase kDescriptorCases[] = {
    {"one descriptor in EDX", 0x00000001, 0, 0, 0x0000007D, ippStsNoErr, 2 * MiB},
    {"one descriptor in EBX", 0x00000001, 0x00410000, 0, 0, ippStsNoErr, 128 * KiB},
    {"one descriptor in EAX's top byte", 0x4D000001, 0, 0, 0, ippStsNoErr, 16 * MiB},
    {"24 MiB", 0x00EC0001, 0, 0, 0, ippStsNoErr, 24 * MiB},
    {"the larger cache wins whatever its byte", 0x00000001, 0x43000000, 0, 0x00000029, ippStsNoErr, 4 * MiB},
    {"a later byte names the larger cache", 0x00000001, 0, 0x0000003D, 0x00002100, ippStsNoErr, 384 * KiB},
    {"3 MiB", 0x00000001, 0, 0x00480000, 0, ippStsNoErr, 3 * MiB},
    {"192 KiB", 0x00000001, 0x0000003A, 0, 0, ippStsNoErr, 192 * KiB},
    {"register with bit 31 holds no descriptors", 0x00000001, 0x80000049, 0, 0x00000041, ippStsNoErr, 128 * KiB},
    {"EAX with bit 31 is ignored too", 0x80EC0001, 0, 0, 0x00000042, ippStsNoErr, 256 * KiB},
    {"two leaf-2 calls are not understood", 0x00EC0002, 0, 0, 0, ippStsUnknownCacheSize, 0},
    {"no descriptors", 0x00000001, 0, 0, 0, ippStsUnknownCacheSize, 0},
    {"unknown descriptors only", 0x00F0B001, 0x01020304, 0x50515253, 0x0000FF00, ippStsUnknownCacheSize, 0},
};

TEST_F(CacheSize, DescriptorsOfLeafTwo) {
    // Both maximums are below 4, so leaf 4 is absent and sizes come from leaf 2.
    for (Ipp32u maxStd : {2u, 3u}) {
        for (const DescriptorCase& c : kDescriptorCases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", max leaf " << maxStd);
            SimulatedCpu next;
            next.maxStd = maxStd;
            next.leaf2[0] = c.eax;
            next.leaf2[1] = c.ebx;
            next.leaf2[2] = c.ecx;
            next.leaf2[3] = c.edx;
            reinstall(next);
            int size = 0;
            EXPECT_EQ(query(&size), c.status);
            EXPECT_EQ(size, c.size);
            // The uncached helper returns the same size, 0 when the result is unknown.
            EXPECT_EQ(ip_descriptor_cache_size(), c.size);
        }
    }
}

TEST_F(CacheSize, UnsupportedProcessors) {
    SimulatedCpu noCpuid;
    noCpuid.hasCpuid = false;
    SimulatedCpu oldLeaves;
    oldLeaves.maxStd = 1;
    oldLeaves.leaf2[0] = 0x00EC0001;
    SimulatedCpu otherVendor;
    otherVendor.vendor = kAmd;
    otherVendor.leaf4 = {cacheLeaf(3, 16, 1, 64, 1024)};
    // No CPUID, maximum leaf 1, or another vendor even with leaf-4 data all fail alike; the
    // failure is remembered, and a second query runs no CPUID.
    for (const SimulatedCpu* p : {&noCpuid, &oldLeaves, &otherVendor}) {
        reinstall(*p);
        int size = 0;
        EXPECT_EQ(query(&size), ippStsNotSupportedCpu);
        EXPECT_EQ(size, 0);
        const int calls = cpu.cpuidCalls;
        EXPECT_EQ(query(&size), ippStsNotSupportedCpu);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(cpu.cpuidCalls, calls);
    }
}

TEST_F(CacheSize, TheAnswerIsReadOnceAndKept) {
    struct Setup { Ipp32u maxStd; Ipp32u leaf2Eax; bool dataCache; IppStatus status; int size; };
    for (const Setup& s : {Setup{4, 0, true, ippStsNoErr, 512 * KiB},
                           Setup{2, 0x00D00001, false, ippStsNoErr, 512 * KiB},
                           Setup{2, 0x00000001, false, ippStsUnknownCacheSize, 0},
                           Setup{4, 0, false, ippStsUnknownCacheSize, 0}}) {
        SCOPED_TRACE(::testing::Message() << "max leaf " << s.maxStd << " status " << s.status);
        SimulatedCpu next;
        next.maxStd = s.maxStd;
        next.leaf2[0] = s.leaf2Eax;
        // 8 × 1 × 64 × 1024 bytes = 512 KiB, the size the first setup expects.
        if (s.dataCache) next.leaf4 = {cacheLeaf(3, 8, 1, 64, 1024)};
        reinstall(next);
        int size = 0;
        EXPECT_EQ(query(&size), s.status);
        EXPECT_EQ(size, s.size);
        const int calls = cpu.cpuidCalls;
        ASSERT_GT(calls, 0);
        // A changed processor is not noticed: the state moved once and stays.
        cpu.leaf4 = {cacheLeaf(3, 16, 1, 64, 8192)};
        cpu.leaf2[0] = 0x00EC0001;
        // Both successful and unknown results are kept, so even an unknown answer is not re-read
        // after the leaves change.
        EXPECT_EQ(query(&size), s.status);
        EXPECT_EQ(size, s.size);
        EXPECT_EQ(cpu.cpuidCalls, calls) << "second query must not execute CPUID";
    }
}

// ---------------------------------------------------------------------------------------
// ippGetNumCoresOnDie

struct CoresCase {
    const char* what;
    const char* vendor;
    Ipp32u model, extModel;
    Ipp32u ecx, edx, logical;
    Ipp32u maxStd, coresMinusOne;
    Ipp32u maxExt, ext8Ecx;
    int cores;
};

// Intel uses the leaf-4 field plus one, halved with HTT and more than one logical processor on
// SSE4.2 or model 26 parts: (7 + 1) / 2 = 4. Without leaf 4 it is 1. AMD uses ECX bits 0-7 of leaf
// 0x80000008 plus one, so 0x1207 gives 8. Other vendors get 1.
const CoresCase kCoresCases[] = {
    {"SSE4.2 with HTT halves", kGenuine, 10, 2, kSse42, edx::HTT, 8, 11, 7, 0x80000008, 0, 4},
    {"SSE4.2 without HTT", kGenuine, 10, 2, kSse42, 0, 8, 11, 7, 0x80000008, 0, 8},
    {"SSE4.2, HTT bit with one logical", kGenuine, 10, 2, kSse42, edx::HTT, 1, 11, 7, 0x80000008, 0, 8},
    {"model 26 with HTT halves", kGenuine, 10, 1, kSse41, edx::HTT, 16, 11, 3, 0x80000008, 0, 2},
    {"model 23 with HTT does not", kGenuine, 7, 1, kSse41, edx::HTT, 4, 11, 3, 0x80000008, 0, 4},
    {"model 15", kGenuine, 15, 0, kSsse3, edx::HTT, 2, 10, 1, 0x80000008, 0, 2},
    {"no leaf 4, HTT leaves at least one", kGenuine, 10, 2, kSse42, edx::HTT, 8, 3, 7, 0x80000008, 0, 1},
    {"no leaf 4, no HTT", kGenuine, 10, 2, kSse42, 0, 8, 3, 7, 0x80000008, 0, 1},
    {"AMD without leaf 0x80000008", kAmd, 0, 0, kSse3, 0, 1, 1, 0, 0x80000007, 5, 1},
    {"AMD with leaf 0x80000008", kAmd, 0, 0, kSse3, 0, 1, 1, 0, 0x80000008, 5, 6},
    {"AMD with leaf 0x8000001F", kAmd, 0, 0, kSse3, 0, 1, 1, 0, 0x8000001F, 15, 16},
    {"AMD with leaf 0x80000020", kAmd, 0, 0, kSse42, 0, 1, 13, 0, 0x80000020, 31, 32},
    {"AMD counts only ECX bits 0-7", kAmd, 0, 0, kSse3, 0, 1, 1, 0, 0x80000008, 0x1207, 8},
    {"other vendor", kOther, 10, 2, kSse42, edx::HTT, 8, 11, 7, 0x80000008, 5, 1},
};

class CoresOnDie : public SimulatedCpuTest {};

TEST_F(CoresOnDie, ByVendor) {
    for (const CoresCase& c : kCoresCases) {
        SCOPED_TRACE(c.what);
        SimulatedCpu next;
        next.vendor = c.vendor;
        next.setSignature(6, c.model, 0, c.extModel);
        next.leaf1[2] = c.ecx;
        // Every case keeps the base EDX bits; the case column only adds HTT.
        next.leaf1[3] = kBaseEdx | c.edx;
        next.setLogical(c.logical);
        next.maxStd = c.maxStd;
        next.setCoresField(c.coresMinusOne);
        next.maxExt = c.maxExt;
        next.ext8Ecx = c.ext8Ecx;
        reinstall(next);
        EXPECT_EQ(ippGetNumCoresOnDie(), c.cores);
    }
}

TEST_F(CoresOnDie, WithoutCpuidOne) {
    cpu.hasCpuid = false;
    EXPECT_EQ(ippGetNumCoresOnDie(), 1);
}

// ---------------------------------------------------------------------------------------
// The real processor behind the seam.

TEST(RealProcessor, FeaturesMatchTheInstruction) {
    // A null source selects the real CPUID instruction for the calls that follow.
    ip_set_cpuid_source(nullptr);
    unsigned a, b, c, d;
    // __get_cpuid returns 0 when leaf 1 is beyond the processor's maximum, which would make the
    // comparisons meaningless.
    ASSERT_TRUE(__get_cpuid(1, &a, &b, &c, &d));
    Ipp64u f = 0;
    Ipp32u regs[4];
    ASSERT_EQ(ippGetCpuFeatures(&f, regs), ippStsNoErr);
    EXPECT_EQ(regs[2], c);
    EXPECT_EQ(regs[3], d);
    // EDX bit 26 is SSE2 and ECX bit 19 is SSE4.1 in leaf 1.
    EXPECT_EQ((f & ippCPUID_SSE2) != 0, (d & (1u << 26)) != 0);
    EXPECT_EQ((f & ippCPUID_SSE41) != 0, (c & (1u << 19)) != 0);
    const IppStatus sts = ippStaticInit();
    // Either status is accepted because the vendor of the test machine is not known in advance.
    EXPECT_TRUE(sts == ippStsNoErr || sts == ippStsNonIntelCpu);
    EXPECT_GE(ippJumpIndexForMergedLibs, 1) << "every x86-64 processor has SSE2";
    EXPECT_GE(ippGetNumCoresOnDie(), 1);
    ip_set_cpuid_source(nullptr);
}

TEST(RealProcessor, TimeStampCounterAdvances) {
    const Ipp64u t0 = ippGetCpuClocks();
    Ipp64u t1 = t0;
    // Up to a million reads give a slowly ticking counter time to change; a counter that never
    // moves still fails.
    for (int i = 0; i < 1000000 && t1 == t0; ++i) t1 = ippGetCpuClocks();
    EXPECT_GT(t1, t0);
}

} // namespace
