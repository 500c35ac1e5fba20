// Geometry of the resize primitive, shared by every build: the destination area, the source
// position of each destination column or row, and the interpolation weights. Computed once,
// outside the per-build sources, so every build reads the same indices and weights whatever its
// floating-point unit (the 32-bit generic build computes doubles on x87).
#ifndef IP_RESIZE_GEOMETRY_H
#define IP_RESIZE_GEOMETRY_H

#include "primitives/core/internal.h"

// Destination pixels computed: columns [x0, x1), rows [y0, y1); x0f ... the mapped source ROI
// clipped to the destination ROI, which the edge frames take their coverage from.
struct IpResizeArea {
    int x0, x1, y0, y1;
    double x0f, x1f, y0f, y1f;
};

// False when the area is empty. `edge`: only pixels wholly inside the mapped ROI, else the
// pixels whose centres are inside.
IP_HIDDEN bool ip_resize_area(IppiSize src, IppiRect srcRoi, IppiRect dstRoi, double xFactor, double yFactor,
                              double xShift, double yShift, bool edge, IpResizeArea* area);

// Nearest neighbour: the source index of destination coordinates d0 ... d0 + n - 1, clamped
// into [0, srcLen).
IP_HIDDEN void ip_resize_nearest_index(int d0, int n, double factor, double shift, int srcLen, int* index);

// Interpolating modes: floor of the source position (limited to +-2^29, far outside any image)
// and its fraction in single precision.
IP_HIDDEN void ip_resize_position(int d0, int n, double factor, double shift, int* index, float* frac);

// The 14-bit linear weight of the upper tap.
IP_HIDDEN int ip_resize_linear_weight(float frac);

// The four weights of cubic mode 4 ... 7 for taps i - 1 ... i + 2.
IP_HIDDEN void ip_resize_cubic_weights(int mode, float frac, float* w);

// The six normalised Lanczos weights for taps i - 2 ... i + 3.
IP_HIDDEN void ip_resize_lanczos_weights(float frac, float* w);

// Supersampling with whole reduction ratios: k source pixels per destination pixel and the
// first source pixel of destination pixel 0 being -offset. False when the ratio is not whole
// (or too large for integer sums).
IP_HIDDEN bool ip_resize_whole_ratio(double factor, double shift, int* k, int* offset);

// The source pixels under destination pixel d along one axis, edge replicated: pixels lo ... hi,
// lo weighted by wlo, hi by whi, those between by 1 (lo == hi: the one weight wlo).
struct IpResizeSpan {
    int lo, hi;
    float wlo, whi;
};
IP_HIDDEN void ip_resize_span(int d, double factor, double shift, int srcLen, IpResizeSpan* span);

// xFactor x yFactor in single precision, the scale of a fractional supersampling sum.
IP_HIDDEN float ip_resize_area_scale(double xFactor, double yFactor);

// Coverage of the frame pixels of the edge modes: before the area (left, top) and after it.
IP_HIDDEN float ip_resize_cover_before(double f0);
IP_HIDDEN float ip_resize_cover_after(double f1);

#endif
