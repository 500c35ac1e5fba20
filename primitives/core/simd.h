// Standard integer types and the intrinsics headers of the instruction sets this
// compilation may use. Kernel sources include it before primitives/core/kernel.h.
#ifndef IP_CORE_SIMD_H
#define IP_CORE_SIMD_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE3__)
#include <pmmintrin.h>
#endif
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#endif
