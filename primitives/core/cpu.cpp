// Processor detection and the choice of build. Every CPUID and XGETBV read goes through
// the seam in cpuid.h so that tests can present any processor.
#include "primitives/core/cpuid.h"

#include <atomic>
#include <x86intrin.h>

extern "C" {
// Plain words: the dispatchers load the index at every call.
IP_API int ippJumpIndexForMergedLibs = 0;
// Second dispatch index, always written together with ippJumpIndexForMergedLibs by set_index; the
// shown calls give it 0, 1 or 2, while the dispatch macro in dispatch.h indexes its table with the
// first word only.
IP_API int ippJumpIndexForMergedLibsLP = 0;
}

namespace {

// All ones as a mask hides no feature; it is the starting mask and the value ip_cpu_forget_caches
// restores.
constexpr Ipp32u kAllOnes = 0xFFFFFFFFu;
// g_cacheState holds this until the first ippGetMaxCacheSizeB call, and holds the IppStatus that
// call decided after that.
constexpr Ipp32u kUnknownState = 1; // cache size not yet determined

// Written without locks; concurrent first queries compute and store the same values.
// The flag and the state are published after the words they guard.
std::atomic<Ipp32u> g_maskLow{kAllOnes};
std::atomic<Ipp32u> g_maskHigh{kAllOnes};
// Only the low feature word is cached, since cached_features always reports the high word as 0.
std::atomic<Ipp32u> g_featuresLow{0};
// Set to 1 only after g_featuresLow is stored; ip_cpu_forget_caches clears it so the next query
// reads CPUID again.
std::atomic<int> g_featuresReady{0};
std::atomic<int> g_cacheState{int(kUnknownState)};
// Meaningful only once g_cacheState is no longer kUnknownState.
std::atomic<int> g_cacheSize{0};

// Callers pass 0 to 31 only; a shift by 32 or more would be undefined.
constexpr Ipp32u bit(int n) { return Ipp32u(1) << n; }

// Leaf 0 register words of the vendor strings.
constexpr Ipp32u kGenu = 0x756E6547u, kIneI = 0x49656E69u, kNtel = 0x6C65746Eu;
// Compared only against ECX of leaf 0, in ippGetNumCoresOnDie, to pick the extended-leaf core
// count.
constexpr Ipp32u kCAMD = 0x444D4163u; // "cAMD", ECX of "AuthenticAMD"

// The vendor string spans EBX, EDX, ECX in that order, so the register words are compared as
// indices 1, 3 and 2 of the EAX, EBX, ECX, EDX array.
bool is_genuine(const Ipp32u leaf0[4]) { return leaf0[1] == kGenu && leaf0[3] == kIneI && leaf0[2] == kNtel; }

// Checks that CPUID exists before issuing it, and reports false without it.
bool vendor_is_genuine() {
    if (!ip_has_cpuid()) return false;
    Ipp32u r[4];
    ip_cpuid(0, 0, r);
    return is_genuine(r);
}

// Maps leaf 1 ECX and EDX bits to the library's feature flags; for example, ECX with only bits 0
// and 9 set gives ippCPUID_SSE3 | ippCPUID_SSSE3.
Ipp32u features_from_cpuid() {
    Ipp32u r[4];
    ip_cpuid(1, 0, r);
    const Ipp32u ecx = r[2], edx = r[3];
    Ipp32u f = 0;
    if (edx & bit(23)) f |= ippCPUID_MMX;
    if (edx & bit(25)) f |= ippCPUID_SSE;
    if (edx & bit(26)) f |= ippCPUID_SSE2;
    if (ecx & bit(0)) f |= ippCPUID_SSE3;
    if (ecx & bit(9)) f |= ippCPUID_SSSE3;
    if (ecx & bit(22)) f |= ippCPUID_MOVBE;
    if (ecx & bit(19)) f |= ippCPUID_SSE41;
    if (ecx & bit(20)) f |= ippCPUID_SSE42;
    if (ecx & bit(28)) f |= ippCPUID_AVX;
    // XGETBV faults unless the system has enabled it (OSXSAVE), so it is read only then;
    // AVX is usable only when the system saves both the SSE and the AVX register state.
    if ((ecx & bit(27)) && (ecx & bit(28)) && (ip_xgetbv(0) & 6) == 6) f |= ippAVX_ENABLEDBYOS;
    if (ecx & bit(25)) f |= ippCPUID_AES;
    if (ecx & bit(1)) f |= ippCPUID_CLMUL;
    return f;
}

// The unmasked feature words, read once. False when there is no CPUID.
bool cached_features(Ipp32u* low, Ipp32u* high) {
    // The acquire load pairs with the release store below, so a reader that sees 1 also sees the
    // stored feature word.
    if (!g_featuresReady.load(std::memory_order_acquire)) {
        // Nothing is cached on this path, so every call without CPUID checks again and fails.
        if (!ip_has_cpuid()) return false;
        g_featuresLow.store(features_from_cpuid(), std::memory_order_relaxed);
        g_featuresReady.store(1, std::memory_order_release);
    }
    *low = g_featuresLow.load(std::memory_order_relaxed);
    *high = 0; // no feature of the high word is defined
    return true;
}

// Plain stores; since dispatchers load the index at each call, a new value takes effect at the
// next call of any primitive.
void set_index(int index, int lp) {
    ippJumpIndexForMergedLibs = index;
    ippJumpIndexForMergedLibsLP = lp;
}

// Replaces both words outright rather than combining them with the current mask, so a later call
// undoes an earlier one.
void set_mask(Ipp32u low, Ipp32u high) {
    g_maskLow.store(low, std::memory_order_relaxed);
    g_maskHigh.store(high, std::memory_order_relaxed);
}

// Family 6 and 15 carry the extended model above the model.
Ipp32u combined_model(const IpCpuIdentity& id) {
    // For family 6, extended model 1 and model 10 this gives 1 * 16 + 10 = 26, the case
    // genuine_type and ippGetNumCoresOnDie test for.
    return (id.family == 6 || id.family == 15) ? id.extModel * 16 + id.model : id.model;
}

// Returns -1 whenever no rule matches, which makes ippGetCpuType fall back to generic_type; family
// arrives already adjusted, so family 15 with a nonzero extended family matches nothing here.
IppCpuType genuine_type(const IpCpuIdentity& id, Ipp32u family, Ipp32u model) {
    if (family == 5) {
        if (model == 1 || model == 2) return 1;
        if (model == 4) return 2;
        return -1;
    }
    if (family == 6) {
        switch (model) {
        case 1: return 3;
        case 3: case 5: case 6: return 4;
        case 7: case 8: case 10: case 11: return 5;
        case 9: case 13: return 9;
        // The type depends on whether leaf 4 reported more than one core.
        case 14: return id.coresPerDie > 1 ? 11 : 10;
        case 15:
            // Without SSSE3 this model is left to generic_type.
            if (!id.ssse3) return -1;
            return id.coresPerDie > 2 ? 34 : 33;
        case 23: return id.sse41 ? 35 : -1;
        case 26:
            // AVX is tested before SSE4.2, so a model-26 part with AVX gets the same type
            // generic_type gives for AVX.
            if (id.avx) return 70;
            return id.sse42 ? 37 : -1;
        case 28: return (id.ssse3 && id.movbe) ? 36 : -1;
        default: return -1;
        }
    }
    if (family == 15) {
        if (id.sse3) return id.em64t ? 32 : 8;
        return id.htt ? 7 : 6;
    }
    return -1;
}

// Tests from the highest feature down and returns at the first one present; em64t counts only when
// no SSE level is set, and 0 means none of these features.
IppCpuType generic_type(const IpCpuIdentity& id) {
    if (id.avx) return 70;
    if (id.sse42) return 69;
    if (id.sse41) return 68;
    if (id.ssse3) return 67;
    if (id.sse3) return 66;
    if (id.sse2) return 65;
    if (id.sse) return 64;
    if (id.em64t) return 96;
    return 0;
}

// Largest data or unified cache from the deterministic cache parameters (leaf 4).
int leaf4_cache_size() {
    int largest = 0;
    // Sub-leaves are read until one reports type 0, which marks the end of the cache list, or
    // until 32 have been read.
    for (Ipp32u i = 0; i < 32; ++i) {
        Ipp32u r[4];
        ip_cpuid(4, i, r);
        const Ipp32u type = r[0] & 0x1F;
        if (type == 0) break;
        if (type == 2) continue; // instruction cache
        const Ipp32u ebx = r[1];
        const Ipp32u size = ((ebx >> 22) + 1) * (((ebx >> 12) & 0x3FF) + 1) * ((ebx & 0xFFF) + 1) * (r[2] + 1);
        if (Ipp32s(size) > largest) largest = Ipp32s(size);
    }
    return largest;
}

// One entry of the descriptor table: a leaf-2 descriptor byte and the cache size in bytes it
// stands for.
struct CacheDescriptor {
    Ipp8u descriptor;
    int size;
};

constexpr int KiB = 1024, MiB = 1024 * 1024;

// Descending by size, so the first descriptor the processor names is its largest cache.
const CacheDescriptor kCacheDescriptors[] = {
    {0xEC, 24 * MiB}, {0xEB, 18 * MiB}, {0x4D, 16 * MiB}, {0xEA, 12 * MiB}, {0x4C, 12 * MiB},
    {0xE4, 8 * MiB},  {0xDE, 8 * MiB},  {0x4B, 8 * MiB},  {0x47, 8 * MiB},  {0x4E, 6 * MiB},
    {0x4A, 6 * MiB},  {0xE3, 4 * MiB},  {0xDD, 4 * MiB},  {0xD8, 4 * MiB},  {0x49, 4 * MiB},
    {0x29, 4 * MiB},  {0x46, 4 * MiB},  {0x48, 3 * MiB},  {0xE2, 2 * MiB},  {0xDC, 2 * MiB},
    {0xD7, 2 * MiB},  {0xD2, 2 * MiB},  {0x25, 2 * MiB},  {0x7D, 2 * MiB},  {0x85, 2 * MiB},
    {0x45, 2 * MiB},  {0xD6, 1 * MiB},  {0xD1, 1 * MiB},  {0x23, 1 * MiB},  {0x87, 1 * MiB},
    {0x7C, 1 * MiB},  {0x78, 1 * MiB},  {0x84, 1 * MiB},  {0x44, 1 * MiB},  {0xD0, 512 * KiB},
    {0x22, 512 * KiB}, {0x7B, 512 * KiB}, {0x80, 512 * KiB}, {0x86, 512 * KiB}, {0x3E, 512 * KiB},
    {0x7F, 512 * KiB}, {0x83, 512 * KiB}, {0x43, 512 * KiB}, {0x3D, 384 * KiB}, {0x21, 256 * KiB},
    {0x7A, 256 * KiB}, {0x82, 256 * KiB}, {0x3C, 256 * KiB}, {0x3F, 256 * KiB}, {0x42, 256 * KiB},
    {0x3A, 192 * KiB}, {0x79, 128 * KiB}, {0x39, 128 * KiB}, {0x3B, 128 * KiB}, {0x41, 128 * KiB},
    {0x00, 0},
};
// The zero entry ends the scan loop in leaf2_cache_size, so it must stay last.
static_assert(sizeof(kCacheDescriptors) / sizeof(kCacheDescriptors[0]) == 56, "55 descriptors and the end");

// Size named by the descriptor bytes of leaf 2, 0 when none is known.
int leaf2_cache_size() {
    Ipp32u r[4];
    ip_cpuid(2, 0, r);
    // The low byte of EAX counts the leaf-2 calls needed; only one call is understood.
    if ((r[0] & 0xFF) != 1) return 0;
    Ipp8u bytes[16];
    int n = 0;
    for (int reg = 0; reg < 4; ++reg) {
        if (r[reg] & bit(31)) continue; // register holds no descriptors
        // The low byte of EAX is the call count, not a descriptor, so EAX contributes its upper
        // three bytes; with all four registers valid that is 3 + 4 + 4 + 4 = 15 bytes, within the
        // 16-byte buffer.
        for (int b = reg == 0 ? 1 : 0; b < 4; ++b) bytes[n++] = Ipp8u(r[reg] >> (8 * b));
    }
    // The table is the outer loop, so the result is the largest known size among the named bytes,
    // whatever order the processor lists them in.
    for (const CacheDescriptor* d = kCacheDescriptors; d->descriptor != 0; ++d)
        for (int i = 0; i < n; ++i)
            if (bytes[i] == d->descriptor) return d->size;
    return 0;
}

// Callers must have confirmed CPUID exists first.
Ipp32u max_standard_leaf() {
    Ipp32u r[4];
    ip_cpuid(0, 0, r);
    return r[0];
}

} // namespace

extern "C" {

// The record is zeroed first, so the leaf-2 words and em64t stay 0 when those leaves are beyond
// the processor's limits.
void ip_read_cpu_identity(IpCpuIdentity* id) {
    *id = IpCpuIdentity{};
    Ipp32u r[4];
    ip_cpuid(0, 0, r);
    const Ipp32u maxLeaf = r[0];
    ip_cpuid(1, 0, r);
    const Ipp32u eax = r[0], ebx = r[1], ecx = r[2], edx = r[3];
    id->family = (eax >> 8) & 0xF;
    id->stepping = eax & 0xF;
    id->model = (eax >> 4) & 0xF;
    id->extFamily = (eax >> 20) & 0xFF;
    id->extModel = (eax >> 16) & 0xF;
    id->leaf1Edx = edx;
    if (maxLeaf >= 2) {
        ip_cpuid(2, 0, r);
        id->leaf2Eax = r[0];
        id->leaf2Edx = r[3];
    }
    id->mmx = (edx >> 23) & 1;
    id->sse = (edx >> 25) & 1;
    id->sse2 = (edx >> 26) & 1;
    // Hyper-threading counts only when EBX bits 16-23 report more than one logical processor as
    // well as the EDX flag.
    id->htt = ((edx & bit(28)) && ((ebx >> 16) & 0xFF) > 1) ? 1 : 0;
    id->sse3 = ecx & 1;
    id->ssse3 = (ecx >> 9) & 1;
    id->sse41 = (ecx >> 19) & 1;
    id->sse42 = (ecx >> 20) & 1;
    id->movbe = (ecx >> 22) & 1;
    id->avx = (ecx >> 28) & 1;
    id->osxsave = (ecx >> 27) & 1;
    // The highest extended leaf is checked first, so 0x80000001 is read only where it exists.
    ip_cpuid(0x80000000u, 0, r);
    if (r[0] >= 0x80000001u) {
        ip_cpuid(0x80000001u, 0, r);
        id->em64t = (r[3] >> 29) & 1;
    }
    id->coresPerDie = 1;
    if (maxLeaf >= 4) {
        ip_cpuid(4, 0, r);
        // EAX bits 26-31 hold the count minus one; a field of 3 gives 4.
        id->coresPerDie = (r[0] >> 26) + 1;
    }
}

// Restores every shared word to its starting value, so the next query of each kind reads the
// installed source again.
void ip_cpu_forget_caches(void) {
    g_featuresReady.store(0, std::memory_order_relaxed);
    g_featuresLow.store(0, std::memory_order_relaxed);
    set_mask(kAllOnes, kAllOnes);
    g_cacheSize.store(0, std::memory_order_relaxed);
    g_cacheState.store(int(kUnknownState), std::memory_order_relaxed);
    set_index(0, 0);
}

// Unlike ippGetMaxCacheSizeB, it neither checks the vendor nor caches, and reads leaf 2 at each
// call.
int ip_descriptor_cache_size(void) {
    if (!ip_has_cpuid() || max_standard_leaf() < 2) return 0;
    return leaf2_cache_size();
}

// The CPUID check comes before the null check, so a processor without CPUID reports
// ippStsNotSupportedCpu even for a null mask pointer; the high word is always 0, so bits 32-63 of
// the result are 0.
IP_API IppStatus ippGetCpuFeatures(Ipp64u* pFeaturesMask, Ipp32u pCpuidInfoRegs[4]) {
    Ipp32u low, high;
    if (!cached_features(&low, &high)) return ippStsNotSupportedCpu;
    low &= g_maskLow.load(std::memory_order_relaxed);
    high &= g_maskHigh.load(std::memory_order_relaxed);
    if (!pFeaturesMask) return ippStsNullPtrErr;
    // Saved before the mask overwrites it, since it may carry the leaf-request marker.
    const Ipp64u onEntry = *pFeaturesMask;
    *pFeaturesMask = (Ipp64u(high) << 32) | low;
    if (!pCpuidInfoRegs) return ippStsNoErr;
    Ipp32u r[4];
    // With the marker the caller chooses the leaf and sub-leaf; otherwise the buffer receives leaf
    // 1's raw registers, which the feature mask does not touch.
    if (Ipp32u(onEntry) == IP_CPUID_MARKER_LOW && Ipp32u(onEntry >> 32) == IP_CPUID_MARKER_HIGH)
        ip_cpuid(pCpuidInfoRegs[0], pCpuidInfoRegs[2], r);
    else
        ip_cpuid(1, 0, r);
    for (int i = 0; i < 4; ++i) pCpuidInfoRegs[i] = r[i];
    return ippStsNoErr;
}

// Takes any value and always succeeds; the mask then filters ippGetCpuFeatures,
// ippIsCpuFeaturesMaskSet and therefore the build ippStaticInit picks.
IP_API IppStatus ippSetCpuFeaturesMask(Ipp32u maskLow, Ipp32u maskHigh) {
    set_mask(maskLow, maskHigh);
    return ippStsNoErr;
}

// True when any requested bit is both present and unmasked, not all of them: asking for SSE3 |
// SSE41 on a processor with only SSE3 gives 1.
IP_API int ippIsCpuFeaturesMaskSet(Ipp32u bitsLow, Ipp32u bitsHigh) {
    Ipp32u low, high;
    if (!cached_features(&low, &high)) return 0;
    low &= g_maskLow.load(std::memory_order_relaxed) & bitsLow;
    high &= g_maskHigh.load(std::memory_order_relaxed) & bitsHigh;
    return (low | high) != 0;
}

// Works from the masked features, so a mask set earlier lowers the chosen build; levels are tested
// highest first.
IP_API IppStatus ippStaticInit(void) {
    // Zeroed so that stale stack bytes can never pass for the leaf-request marker.
    Ipp64u features = 0;
    Ipp32u regs[4] = {0, 0, 0, 0};
    if (ippGetCpuFeatures(&features, regs) != ippStsNoErr) {
        set_index(0, 0);
    } else {
        const Ipp32u f = Ipp32u(features);
        // For example, SSSE3 and MOVBE without SSE4.1 select index 3 with 2 as the second index.
        if (f & ippCPUID_SSE41) set_index(4, 1);
        else if ((f & ippCPUID_MOVBE) && (f & ippCPUID_SSSE3)) set_index(3, 2);
        else if (f & ippCPUID_SSSE3) set_index(3, 1);
        else if (f & ippCPUID_SSE3) set_index(2, 1);
        else if (f & ippCPUID_SSE2) set_index(1, 1);
        else set_index(0, 0);
    }
    // The index is set whatever the vendor; only the returned status reflects it.
    return vendor_is_genuine() ? ippStsNoErr : ippStsNonIntelCpu;
}

// Unlisted types return ippStsCpuMismatch with the index and mask unchanged; only the cases that
// mask features change the mask, and the others leave any earlier mask in place.
IP_API IppStatus ippStaticInitCpu(IppCpuType cpu) {
    switch (cpu) {
    case -1:
    case 0: case 1: case 2: case 3: case 4: case 5: case 16: case 64: case 96:
        set_index(0, 0);
        break;
    case 6: case 7: case 9: case 17: case 65:
        set_index(1, 1);
        break;
    case 8: case 10: case 11: case 32: case 66:
        set_index(2, 1);
        break;
    case 33: case 34: case 67:
        set_index(3, 1);
        break;
    case 36:
        set_index(3, 2);
        break;
    case 38: case 71:
        set_index(4, 1);
        break;
    case 35: case 68:
        set_mask(~Ipp32u(ippCPUID_SSE42 | ippCPUID_AES | ippCPUID_CLMUL), kAllOnes);
        set_index(4, 1);
        break;
    case 37: case 69:
        set_mask(~Ipp32u(ippCPUID_AES | ippCPUID_CLMUL), kAllOnes);
        set_index(4, 1);
        break;
    default:
        return ippStsCpuMismatch;
    }
    return ippStsNoErr;
}

// The identity is read again at every call, with nothing cached.
IP_API IppCpuType ippGetCpuType(void) {
    if (!ip_has_cpuid()) return 0;
    IpCpuIdentity id;
    ip_read_cpu_identity(&id);
    const Ipp32u model = combined_model(id);
    // A family-15 processor counts as such only when its extended family is 0.
    const Ipp32u family = id.family == 15 ? 15 + id.extFamily : id.family;
    if (vendor_is_genuine()) {
        const IppCpuType type = genuine_type(id, family, model);
        if (type >= 0) return type;
    }
    return generic_type(id);
}

// The first call decides the size and status and caches both; every later call returns them
// without CPUID, and failures store size 0, so *pSizeByte is 0 then.
IP_API IppStatus ippGetMaxCacheSizeB(int* pSizeByte) {
    if (!pSizeByte) return ippStsNullPtrErr;
    int state = g_cacheState.load(std::memory_order_acquire);
    if (state == int(kUnknownState)) {
        int size = 0;
        if (!ip_has_cpuid()) {
            state = ippStsNotSupportedCpu;
        } else {
            Ipp32u r[4];
            ip_cpuid(0, 0, r);
            const Ipp32u maxLeaf = r[0];
            // Requires leaf 2 and the vendor string is_genuine checks.
            if (maxLeaf < 2 || !is_genuine(r)) {
                state = ippStsNotSupportedCpu;
            } else {
                // Leaf 4's cache parameters are used when present, the leaf-2 descriptor table
                // only otherwise.
                size = maxLeaf >= 4 ? leaf4_cache_size() : leaf2_cache_size();
                state = size != 0 ? ippStsNoErr : ippStsUnknownCacheSize;
            }
        }
        g_cacheSize.store(size, std::memory_order_relaxed);
        // The release store pairs with the acquire load above, so a reader that sees the state
        // also sees the size.
        g_cacheState.store(state, std::memory_order_release);
    }
    *pSizeByte = g_cacheSize.load(std::memory_order_relaxed);
    return state;
}

IP_API int ippGetNumCoresOnDie(void) {
    if (!ip_has_cpuid()) return 1;
    Ipp32u r[4];
    ip_cpuid(0, 0, r);
    if (is_genuine(r)) {
        IpCpuIdentity id;
        ip_read_cpu_identity(&id);
        Ipp32u cores = id.coresPerDie;
        // htt is 0 or 1, so this halves the count only for SSE4.2 parts or model 26: 8 cores with
        // htt set give 4.
        if (id.sse42 || combined_model(id) == 26) cores >>= id.htt;
        // One core without leaf 4 must not halve to none.
        return cores > 0 ? int(cores) : 1;
    }
    if (r[2] == kCAMD) {
        ip_cpuid(0x80000000u, 0, r);
        // The core count lives in leaf 0x80000008; older processors stop short of it.
        if (r[0] < 0x80000008u) return 1;
        ip_cpuid(0x80000008u, 0, r);
        // ECX bits 0-7 hold the count minus one; 7 gives 8.
        return int(r[2] & 0xFF) + 1;
    }
    // Any other vendor is reported as one core.
    return 1;
}

// Returns the raw time-stamp counter read by RDTSC.
IP_API Ipp64u ippGetCpuClocks(void) { return __rdtsc(); }

} // extern "C"
