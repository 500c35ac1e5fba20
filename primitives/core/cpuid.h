// The one seam through which the processor queries read CPUID and XGETBV.
// Tests install a simulated processor here; the library uses the real instructions.
#ifndef IP_CORE_CPUID_H
#define IP_CORE_CPUID_H

#include "primitives/core/internal.h"

struct IpCpuidSource {
    int (*hasCpuid)(void* ctx);                                        // non-zero when CPUID exists
    void (*cpuid)(void* ctx, Ipp32u leaf, Ipp32u subleaf, Ipp32u regs[4]); // EAX, EBX, ECX, EDX
    Ipp64u (*xgetbv)(void* ctx, Ipp32u xcr);
    void* ctx;
};

// Eight bytes "CPUIDREQ" (little-endian words, low first): when *pFeaturesMask holds them on
// entry, ippGetCpuFeatures fills its register buffer from the caller's leaf pRegs[0] and
// sub-leaf pRegs[2] instead of leaf 1.
static const Ipp32u IP_CPUID_MARKER_LOW = 0x49555043u;  /* "CPUI" */
static const Ipp32u IP_CPUID_MARKER_HIGH = 0x51455244u; /* "DREQ" */

// Processor identification record, read fresh from CPUID on every request.
struct IpCpuIdentity {
    Ipp32u family, stepping, model;   // leaf 1 EAX bits 8-11, 0-3, 4-7
    Ipp32u leaf1Edx, leaf2Eax, leaf2Edx;
    Ipp32u mmx, sse, sse2;
    Ipp32u htt;                       // EDX bit 28 and more than one logical processor
    Ipp32u sse3;
    Ipp32u em64t;                     // leaf 0x80000001 EDX bit 29
    Ipp32u ssse3;
    Ipp32u coresPerDie;               // leaf 4 EAX bits 26-31 plus 1, or 1
    Ipp32u sse41, sse42;
    Ipp32u extFamily, extModel;       // leaf 1 EAX bits 20-27, 16-19
    Ipp32u movbe, avx, osxsave;
};

IP_BEGIN_C
// Reads through the installed source.
IP_HIDDEN int ip_has_cpuid(void);
IP_HIDDEN void ip_cpuid(Ipp32u leaf, Ipp32u subleaf, Ipp32u regs[4]);
IP_HIDDEN Ipp64u ip_xgetbv(Ipp32u xcr);
// Installs a source (null restores the real processor) and forgets every cached
// processor fact, the feature mask, the cache-size state and the dispatch index.
IP_HIDDEN void ip_set_cpuid_source(const struct IpCpuidSource* source);
// Forgets the cached processor facts (defined with them in cpu.cpp).
IP_HIDDEN void ip_cpu_forget_caches(void);
// Fills the record; the caller has checked that CPUID exists.
IP_HIDDEN void ip_read_cpu_identity(struct IpCpuIdentity* id);
// Largest cache size in bytes named by the leaf-2 descriptor bytes, 0 when none is known.
IP_HIDDEN int ip_descriptor_cache_size(void);
IP_END_C

#endif
