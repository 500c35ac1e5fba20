/*
 * Routes every CPUID and XGETBV read through one installable table of function pointers, which
 * starts out as the real instructions. Installing a table, or null to go back to the real
 * processor, also clears every cached processor fact and resets the dispatch index, so later
 * queries see only the new source.
 */
#include "primitives/core/cpuid.h"

#include <cpuid.h>

namespace {

int real_has_cpuid(void*) {
#if defined(__x86_64__)
    return 1; // every x86-64 processor has CPUID
#else
    return __get_cpuid_max(0, nullptr) != 0;
#endif
}

void real_cpuid(void*, Ipp32u leaf, Ipp32u subleaf, Ipp32u regs[4]) {
    unsigned a, b, c, d;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    regs[0] = a; regs[1] = b; regs[2] = c; regs[3] = d;
}

Ipp64u real_xgetbv(void*, Ipp32u xcr) {
    Ipp32u lo, hi;
    // XGETBV as opcode bytes: ECX selects the register, and EDX:EAX returns its value.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(xcr));
    return (Ipp64u(hi) << 32) | lo;
}

const IpCpuidSource kRealProcessor = {real_has_cpuid, real_cpuid, real_xgetbv, nullptr};
const IpCpuidSource* g_source = &kRealProcessor;

} // namespace

extern "C" int ip_has_cpuid(void) { return g_source->hasCpuid(g_source->ctx); }

extern "C" void ip_cpuid(Ipp32u leaf, Ipp32u subleaf, Ipp32u regs[4]) {
    g_source->cpuid(g_source->ctx, leaf, subleaf, regs);
}

extern "C" Ipp64u ip_xgetbv(Ipp32u xcr) { return g_source->xgetbv(g_source->ctx, xcr); }

extern "C" void ip_set_cpuid_source(const IpCpuidSource* source) {
    g_source = source ? source : &kRealProcessor;
    ip_cpu_forget_caches();
}
