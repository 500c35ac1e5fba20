// Shared by the filter kernel sources: includes in the order kernels need, the mask checks,
// carving of work blocks, single-precision rounding that holds on x87 too, and row copies that
// keep the alpha byte of four-channel pixels.
#ifndef IP_FILTER_KERNEL_H
#define IP_FILTER_KERNEL_H

#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/core/border.h"
#include "primitives/core/workbuf.h"

namespace IP_NS {
namespace {


IP_INLINE bool bad_size(IppiSize r) { return r.width < 1 || r.height < 1; }

// Mask size, then the anchor inside it.
IP_INLINE IppStatus check_mask(IppiSize mask, IppiPoint anchor) {
    if (mask.width < 1 || mask.height < 1) return ippStsMaskSizeErr;
    if (anchor.x < 0 || anchor.x >= mask.width || anchor.y < 0 || anchor.y >= mask.height) return ippStsAnchorErr;
    return ippStsNoErr;
}

// Consecutive 32-byte aligned pieces of a work block, each `bytes` long (rounded up to 32).
struct Carver {
    Ipp8u* at;
    template <class T>
    IP_INLINE T* take(WorkBytes bytes) {
        T* p = reinterpret_cast<T*>(at);
        at += bytes.aligned(32).value();
        return p;
    }
    template <class T>
    IP_INLINE T* take_zeroed(WorkBytes bytes) {
        __builtin_memset(at, 0, size_t(bytes.value()));
        return take<T>(bytes);
    }
};

// n bytes of kCh-byte pixels from s to d; four-byte pixels keep d's alpha byte.
template <int kCh>
IP_INLINE void copy_pixels(Ipp8u* d, const Ipp8u* s, size_t n) {
    if (kCh != 4) {
        __builtin_memcpy(d, s, n);
        return;
    }
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t j) IP_LAMBDA_INLINE {
            return select(alpha_mask(), load16(d + j), load16(s + j));
        });
        return;
    }
#endif
    for (size_t j = 0; j < n; j += 4) {
        d[j] = s[j];
        d[j + 1] = s[j + 1];
        d[j + 2] = s[j + 2];
    }
}

} // namespace
} // namespace IP_NS

#endif
