/*
 * Defines the shared tables: the two clamp tables come from constexpr clamp_table with different
 * offsets; the L* tables are built on the first call to ip_color_luv_lightness and kept in a
 * function-local static.
 */
#include "primitives/color/color_tables.h"

#include <cmath>

namespace {

constexpr IpColorClampTable clamp_table(int offset) {
    IpColorClampTable t{};
    // E.g. offset 370: entries 0 .. 370 hold 0, entries 625 and up hold 255.
    for (int i = 0; i < 1000; ++i) {
        int v = i - offset;
        t.v[i] = Ipp8u(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return t;
}

double lightness(double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; }

// Nearest, halves up.
int round_half_up(double x) { return int(std::floor(x + 0.5)); }

IpLuvLightness build_lightness() {
    IpLuvLightness t{};
    for (int i = 0; i < 256; ++i) t.t1[i] = Ipp8u(round_half_up(2.55 * lightness(i / 255.0)));
    for (int j = 0; j < 128; ++j) t.t4[j] = Ipp16u(round_half_up(4.0 * 2.55 * lightness(j / 1020.0)));
    return t;
}

} // namespace

const IpColorClampTable ip_color_clamp_rgb = clamp_table(370);
const IpColorClampTable ip_color_clamp_v = clamp_table(498 - 128);

const IpLuvLightness* ip_color_luv_lightness() {
    static const IpLuvLightness tables = build_lightness();
    return &tables;
}
