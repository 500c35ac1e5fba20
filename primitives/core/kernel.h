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

// Lambdas handed to the row drivers are inlined like the helpers.
#define IP_LAMBDA_INLINE __attribute__((always_inline))

// The helpers every kernel uses, each defined inside this build's namespace.
#include "primitives/core/vec.h"
#include "primitives/core/rounding.h"
#include "primitives/core/rows.h"

#endif
