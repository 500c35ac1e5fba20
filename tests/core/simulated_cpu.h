// A processor described field by field, installed behind the CPUID seam.
#ifndef IP_TESTS_CORE_SIMULATED_CPU_H
#define IP_TESTS_CORE_SIMULATED_CPU_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "primitives/core/cpuid.h"

namespace iptest {

// Leaf-1 register bits by name.
namespace ecx {
constexpr Ipp32u SSE3 = 1u << 0, PCLMUL = 1u << 1, SSSE3 = 1u << 9, SSE41 = 1u << 19, SSE42 = 1u << 20,
                 MOVBE = 1u << 22, AES = 1u << 25, OSXSAVE = 1u << 27, AVX = 1u << 28;
}
namespace edx {
constexpr Ipp32u MMX = 1u << 23, SSE = 1u << 25, SSE2 = 1u << 26, HTT = 1u << 28;
constexpr Ipp32u EM64T = 1u << 29; // of leaf 0x80000001
}

constexpr const char* kGenuine = "GenuineIntel";
constexpr const char* kAmd = "AuthenticAMD";
constexpr const char* kOther = "CentaurHauls";

// Leaf-4 sub-leaf: cache type and geometry.
inline std::array<Ipp32u, 4> cacheLeaf(Ipp32u type, Ipp32u ways, Ipp32u partitions, Ipp32u line, Ipp32u sets,
                                       Ipp32u coresField = 0) {
    return {type | (coresField << 26), (line - 1) | ((partitions - 1) << 12) | ((ways - 1) << 22), sets - 1, 0};
}

struct SimulatedCpu {
    bool hasCpuid = true;
    const char* vendor = kGenuine;
    Ipp32u maxStd = 4;
    Ipp32u maxExt = 0x80000008;
    Ipp32u leaf1[4] = {0, 0, 0, 0}; // EAX signature, EBX, ECX, EDX
    Ipp32u leaf2[4] = {0, 0, 0, 0};
    std::vector<std::array<Ipp32u, 4>> leaf4; // sub-leaves; later ones read as type 0
    Ipp32u ext1Edx = 0;
    Ipp32u ext8Ecx = 0;
    Ipp64u xcr0 = 0;

    int cpuidCalls = 0;
    int xgetbvCalls = 0;

    void setSignature(Ipp32u family, Ipp32u model, Ipp32u extFamily = 0, Ipp32u extModel = 0,
                      Ipp32u stepping = 0) {
        leaf1[0] = stepping | (model << 4) | (family << 8) | (extModel << 16) | (extFamily << 20);
    }
    // Logical processors per package, EBX bits 16-23 of leaf 1.
    void setLogical(Ipp32u n) { leaf1[1] = (leaf1[1] & ~0xFF0000u) | (n << 16); }
    void setCoresField(Ipp32u coresMinusOne) {
        if (leaf4.empty()) leaf4.push_back(cacheLeaf(1, 8, 1, 64, 64));
        leaf4[0][0] = (leaf4[0][0] & 0x03FFFFFFu) | (coresMinusOne << 26);
    }

    static int hasCpuidOf(void* ctx) { return static_cast<SimulatedCpu*>(ctx)->hasCpuid ? 1 : 0; }
    static Ipp64u xgetbvOf(void* ctx, Ipp32u) {
        auto* cpu = static_cast<SimulatedCpu*>(ctx);
        EXPECT_TRUE(cpu->leaf1[2] & ecx::OSXSAVE) << "XGETBV faults without OSXSAVE";
        ++cpu->xgetbvCalls;
        return cpu->xcr0;
    }
    static void cpuidOf(void* ctx, Ipp32u leaf, Ipp32u sub, Ipp32u r[4]) {
        auto* cpu = static_cast<SimulatedCpu*>(ctx);
        EXPECT_TRUE(cpu->hasCpuid) << "CPUID executed on a processor without it";
        ++cpu->cpuidCalls;
        const Ipp32u zero[4] = {0, 0, 0, 0};
        const Ipp32u* src = zero;
        Ipp32u tmp[4] = {0, 0, 0, 0};
        if (leaf == 0) {
            tmp[0] = cpu->maxStd;
            std::memcpy(&tmp[1], cpu->vendor, 4);
            std::memcpy(&tmp[3], cpu->vendor + 4, 4);
            std::memcpy(&tmp[2], cpu->vendor + 8, 4);
            src = tmp;
        } else if (leaf < 0x80000000u && leaf > cpu->maxStd) {
            src = zero;
        } else if (leaf == 1) {
            src = cpu->leaf1;
        } else if (leaf == 2) {
            src = cpu->leaf2;
        } else if (leaf == 4) {
            if (sub < cpu->leaf4.size()) src = cpu->leaf4[sub].data();
        } else if (leaf == 0x80000000u) {
            tmp[0] = cpu->maxExt;
            src = tmp;
        } else if (leaf > cpu->maxExt) {
            src = zero;
        } else if (leaf == 0x80000001u) {
            tmp[3] = cpu->ext1Edx;
            src = tmp;
        } else if (leaf == 0x80000008u) {
            tmp[2] = cpu->ext8Ecx;
            src = tmp;
        } else {
            // Any other leaf echoes its request, so a test can see what was asked.
            tmp[0] = leaf;
            tmp[1] = 0xB0B0B0B0u;
            tmp[2] = sub;
            tmp[3] = 0xD0D0D0D0u;
            src = tmp;
        }
        for (int i = 0; i < 4; ++i) r[i] = src[i];
    }

    IpCpuidSource source{hasCpuidOf, cpuidOf, xgetbvOf, this};
};

// Installs a fresh simulated processor for each test and always restores the real one.
class SimulatedCpuTest : public ::testing::Test {
protected:
    void SetUp() override { ip_set_cpuid_source(&cpu.source); }
    void TearDown() override { ip_set_cpuid_source(nullptr); }
    // Starts over with another processor description (forgets every cached fact).
    void reinstall(const SimulatedCpu& next) {
        cpu = next;
        cpu.source.ctx = &cpu;
        ip_set_cpuid_source(&cpu.source);
    }

    SimulatedCpu cpu;
};

} // namespace iptest

#endif
