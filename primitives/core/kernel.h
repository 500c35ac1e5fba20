// Included by every kernel source after all standard and third-party headers.
// A kernel source is compiled once per processor build; IP_BUILD (0..4) selects
// the prefix, the namespace and the instruction-set level of this compilation.
#ifndef IP_CORE_KERNEL_H
#define IP_CORE_KERNEL_H

#include "ImageProcessor/primitives.h"
#include "primitives/core/internal.h"
#include "primitives/core/simd.h"

#ifndef IP_BUILD
#error "kernel sources are compiled through ip_add_primitive_family()"
#endif

#define IP_ISA_GENERIC 0
#define IP_ISA_SSE2 1
#define IP_ISA_SSE3 2
#define IP_ISA_SSSE3 3
#define IP_ISA_SSE41 4

#if IP_BUILD == 0
#define IP_PREFIX px_
#define IP_NS ip_px
#elif IP_BUILD == 1
#define IP_PREFIX w7_
#define IP_NS ip_w7
#elif IP_BUILD == 2
#define IP_PREFIX t7_
#define IP_NS ip_t7
#elif IP_BUILD == 3
#define IP_PREFIX v8_
#define IP_NS ip_v8
#elif IP_BUILD == 4
#define IP_PREFIX p8_
#define IP_NS ip_p8
#else
#error "IP_BUILD must be 0..4"
#endif

// Instruction-set level of this build. Kernels test IP_ISA, never __SSE2__ and
// friends: x86-64 always defines __SSE2__, even for the scalar generic build.
#define IP_ISA IP_BUILD

#define IP_CAT_(a, b) a##b
#define IP_CAT(a, b) IP_CAT_(a, b)
#define IP_VARIANT(name) IP_CAT(IP_PREFIX, name)

// Declare this build's variants so that every definition is checked against the list.
IP_BEGIN_C
#define IP_PRIM(R, N, P, A) IP_HIDDEN R IP_VARIANT(N) P;
#define IP_PRIM_INTERNAL(R, N, P, A) IP_HIDDEN R IP_VARIANT(N) P;
#include "primitives/primitives.def"
#undef IP_PRIM
#undef IP_PRIM_INTERNAL
IP_END_C

// Helpers must be inlined so no out-of-line copy can be shared with another build.
#define IP_INLINE inline __attribute__((always_inline))

// Defines the variant `name` of this build: IP_DEFINE(ippiAdd_8u_C1RSfs)(params) { ... }
#define IP_DEFINE(name) extern "C" IP_HIDDEN IppStatus IP_VARIANT(name)

// Helpers every family uses, defined inside this build's namespace.
namespace IP_NS {
namespace {

template <class T>
IP_INLINE const T* row_at(const T* p, int step, int y) {
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(p) + std::ptrdiff_t(step) * y);
}
template <class T>
IP_INLINE T* row_at(T* p, int step, int y) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(p) + std::ptrdiff_t(step) * y);
}

#if IP_ISA >= IP_ISA_SSE2
IP_INLINE __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
IP_INLINE void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Bytes of b where mask is set, of a elsewhere.
IP_INLINE __m128i select_bytes(__m128i a, __m128i b, __m128i mask) {
#if IP_ISA >= IP_ISA_SSE41
    return _mm_blendv_epi8(a, b, mask);
#else
    return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
#endif
}
#endif

// Round-to-nearest for the arithmetic up to restore_rounding(), whatever the caller's mode, set
// in the unit that does this build's floating point: SSE, or x87 in a 32-bit generic build,
// which must not touch MXCSR since its processor may have no SSE. Returns the caller's setting.
IP_INLINE Ipp32u round_nearest() {
#if defined(__SSE_MATH__)
    return ip_mxcsr_round_nearest();
#else
    constexpr Ipp16u kRoundingField = 0x0C00; // x87 control word bits 10-11; 0 is nearest
    const Ipp16u saved = ip_x87_control_word();
    if (saved & kRoundingField) ip_x87_set_control_word(Ipp16u(saved & ~kRoundingField));
    return saved;
#endif
}
IP_INLINE void restore_rounding(Ipp32u saved) {
#if defined(__SSE_MATH__)
    ip_mxcsr_write(saved);
#else
    ip_x87_set_control_word(Ipp16u(saved));
#endif
}

} // namespace
} // namespace IP_NS

#endif
