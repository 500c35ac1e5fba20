// Tables shared by every build of the colour kernels. They are defined once, outside the
// per-build sources, so all five builds read the very same bytes.
#ifndef IP_COLOR_TABLES_H
#define IP_COLOR_TABLES_H

#include "primitives/core/internal.h"

struct IpColorClampTable {
    Ipp8u v[1000];
};

// Entry i is clamp(i - 370): indexed by a shifted YUV -> RGB sum + 370.
IP_HIDDEN extern const IpColorClampTable ip_color_clamp_rgb;
// Entry i is clamp(i - 498 + 128): indexed by the shifted RGB -> YUV V term + 498.
IP_HIDDEN extern const IpColorClampTable ip_color_clamp_v;

struct IpLuvLightness {
    Ipp8u t1[256];  // round(2.55 L*(i / 255))
    Ipp16u t4[128]; // round(4 x 2.55 L*(j / 1020)): the dark end at four times the resolution
};

// The L* lightness tables, built on first use so that one cube-root computation serves all builds.
IP_HIDDEN const IpLuvLightness* ip_color_luv_lightness();

#endif
