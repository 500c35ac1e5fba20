// Standard and intrinsics headers of the arith kernels; included before primitives/core/kernel.h.
#ifndef IP_ARITH_INTRINSICS_H
#define IP_ARITH_INTRINSICS_H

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
