// PLACEHOLDER: replaced by the full processor detection.
#include "primitives/core/cpuid.h"

extern "C" {
IP_API int ippJumpIndexForMergedLibs = 0;
IP_API int ippJumpIndexForMergedLibsLP = 0;
}

namespace { Ipp32u g_mask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu}; }

extern "C" void ip_cpu_forget_caches(void) {}

extern "C" IP_API IppStatus ippGetCpuFeatures(Ipp64u* pFeaturesMask, Ipp32u pCpuidInfoRegs[4]) {
    if (!ip_has_cpuid()) return ippStsNotSupportedCpu;
    if (!pFeaturesMask) return ippStsNullPtrErr;
    Ipp32u r[4];
    ip_cpuid(1, 0, r);
    Ipp32u f = 0;
    if (r[3] & (1u << 23)) f |= 0x1;
    if (r[3] & (1u << 25)) f |= 0x2;
    if (r[3] & (1u << 26)) f |= 0x4;
    if (r[2] & (1u << 0)) f |= 0x8;
    if (r[2] & (1u << 9)) f |= 0x10;
    if (r[2] & (1u << 22)) f |= 0x20;
    if (r[2] & (1u << 19)) f |= 0x40;
    if (r[2] & (1u << 20)) f |= 0x80;
    *pFeaturesMask = f & g_mask[0];
    if (pCpuidInfoRegs) for (int i = 0; i < 4; ++i) pCpuidInfoRegs[i] = r[i];
    return ippStsNoErr;
}

extern "C" IP_API IppStatus ippStaticInit(void) {
    Ipp64u f = 0;
    Ipp32u regs[4];
    if (ippGetCpuFeatures(&f, regs) != 0) { ippJumpIndexForMergedLibs = 0; return ippStsNonIntelCpu; }
    int idx = (f & 0x40) ? 4 : (f & 0x10) ? 3 : (f & 0x8) ? 2 : (f & 0x4) ? 1 : 0;
    ippJumpIndexForMergedLibs = idx;
    return ippStsNoErr;
}

extern "C" IP_API IppStatus ippStaticInitCpu(IppCpuType cpu) {
    switch (cpu) {
    case 0: ippJumpIndexForMergedLibs = 0; break;
    case 6: ippJumpIndexForMergedLibs = 1; break;
    case 8: ippJumpIndexForMergedLibs = 2; break;
    case 33: ippJumpIndexForMergedLibs = 3; break;
    case 38: ippJumpIndexForMergedLibs = 4; break;
    default: return ippStsCpuMismatch;
    }
    return ippStsNoErr;
}
