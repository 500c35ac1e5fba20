// Shared by the match kernel sources: includes in the order kernels need, the size check and
// single-precision rounding that holds on x87 too.
#ifndef IP_MATCH_KERNEL_H
#define IP_MATCH_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/core/workbuf.h"

namespace IP_NS {
namespace {


IP_INLINE bool bad_size(IppiSize r) { return r.width < 1 || r.height < 1; }

#if IP_ISA >= IP_ISA_SSE2
// The smallest and largest byte of a vector.
IP_INLINE Ipp8u hmin_u8(__m128i v) {
    v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 1));
    return Ipp8u(_mm_cvtsi128_si32(v));
}
IP_INLINE Ipp8u hmax_u8(__m128i v) {
    v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
    return Ipp8u(_mm_cvtsi128_si32(v));
}
#endif

} // namespace
} // namespace IP_NS

#endif
