// Shared by the resize kernel sources: includes in the order kernels need, the job one call
// hands to its mode, work-buffer carving and single-precision rounding that holds on x87 too.
#ifndef IP_RESIZE_KERNEL_H
#define IP_RESIZE_KERNEL_H

#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/core/border.h"
#include "primitives/core/workbuf.h"
#include "primitives/resize/resize_geometry.h"

namespace IP_NS {

// One validated call: the whole source image (taps clamp to it, not to the ROI), the
// destination image origin and the area [x0, x1) x [y0, y1) to compute.
struct ResizeJob {
    const Ipp8u* src;
    int srcStep, srcWidth, srcHeight;
    Ipp8u* dst;
    int dstStep;
    int x0, x1, y0, y1;
    double xFactor, yFactor, xShift, yShift;
    Ipp8u* work;     // the caller's buffer, 16-byte aligned
    size_t workSize; // its bytes from `work` on (set for supersampling only)
};

// Each mode, for 1, 3 or 4 channels; defined in this build's namespace by the mode's source.
void resize_nearest(const ResizeJob& job, int channels);
void resize_linear(const ResizeJob& job, int channels);
void resize_cubic(const ResizeJob& job, int channels, int mode);
void resize_lanczos(const ResizeJob& job, int channels);
void resize_super(const ResizeJob& job, int channels);

namespace {


// The stored value of a single-precision result: + 0.5000001, truncated, clamped (NaN to 0).
IP_INLINE Ipp8u float_to_byte(Ipp32f v) {
    const Ipp32f t = f32(v + 0.5000001f);
    return t >= 255.0f ? Ipp8u(255) : t > 0.0f ? Ipp8u(int(t)) : Ipp8u(0);
}

// Consecutive 16-byte aligned pieces of the work buffer; every layout stays inside the size
// ippiResizeGetBufSize gives for its mode (and the modes small sources fall back to).
struct Carver {
    Ipp8u* at;
    template <class T>
    IP_INLINE T* take(size_t count) {
        T* p = reinterpret_cast<T*>(at);
        at += (count * sizeof(T) + 15) & ~size_t(15);
        return p;
    }
};

} // namespace
} // namespace IP_NS

#endif
