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
IP_END_C

#endif
