// Otsu's threshold: the grey level that maximises the between-class variance.
#include <cstdint>

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// Single-precision epsilon and 1 - epsilon, compared in double precision.
constexpr double kEps = 0x1p-23;
constexpr double kOneMinusEps = 1.0 - 0x1p-23;

// Four interleaved partial histograms keep neighbouring equal samples from waiting on
// each other's increments; they are folded into 64-bit totals before they could overflow.
IP_INLINE void histogram(const Ipp8u* src, int srcStep, IppiSize roi, Ipp64u total[256]) {
    Ipp32u part[4][256];
    for (int i = 0; i < 256; ++i) {
        total[i] = 0;
        part[0][i] = part[1][i] = part[2][i] = part[3][i] = 0;
    }
    Ipp64u pending = 0;
    for (int y = 0; y < roi.height; ++y) {
        if (pending + Ipp64u(roi.width) > 0x7FFFFFFFu) {
            for (int i = 0; i < 256; ++i) {
                total[i] += Ipp64u(part[0][i]) + part[1][i] + part[2][i] + part[3][i];
                part[0][i] = part[1][i] = part[2][i] = part[3][i] = 0;
            }
            pending = 0;
        }
        const Ipp8u* s = row_at(src, srcStep, y);
        int x = 0;
        for (; x + 4 <= roi.width; x += 4) {
            ++part[0][s[x]];
            ++part[1][s[x + 1]];
            ++part[2][s[x + 2]];
            ++part[3][s[x + 3]];
        }
        for (; x < roi.width; ++x) ++part[0][s[x]];
        pending += Ipp64u(roi.width);
    }
    for (int i = 0; i < 256; ++i) total[i] += Ipp64u(part[0][i]) + part[1][i] + part[2][i] + part[3][i];
}

IP_INLINE double max_of(double a, double b) { return a > b ? a : b; }
IP_INLINE double min_of(double a, double b) { return a < b ? a : b; }

// Levels are weighted by their bin centres (i + 0.5); the first strictly larger variance wins.
IP_INLINE Ipp8u otsu_level(const Ipp64u count[256]) {
    double h[256];
    double n = 0, moment = 0;
    Ipp64s pixels = 0;
    for (int i = 0; i < 256; ++i) {
        h[i] = double(count[i]);
        pixels += Ipp64s(count[i]);
        n += h[i];
        moment += h[i] * (i + 0.5);
    }
    const float nf = float(pixels < 0 ? -pixels : pixels);
    const double inv = double(nf) > kEps ? 1.0 / n : 0.0;
    const double mu = moment * inv;

    double w = 0, m = 0, best = 0, t = 0;
    for (int i = 0; i < 256; ++i) {
        const double s = m * w;
        const double p = h[i] * inv;
        w = w + p;
        const double w2 = 1.0 - w;
        if (min_of(w, w2) < kEps || max_of(w, w2) > kOneMinusEps) continue;
        m = (s + p * (i + 0.5)) / w;
        const double m2 = (mu - w * m) / w2;
        const double d = m - m2;
        const double var = w2 * w * (d * d);
        if (var > best) {
            t = i + 0.5;
            best = var;
        }
    }
    return Ipp8u(int(t));
}

} // namespace

IP_DEFINE(ippiComputeThreshold_Otsu_8u_C1R)(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp8u* pThreshold) {
    if (!pSrc || !pThreshold) return ippStsNullPtrErr;
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    if (srcStep < roiSize.width) return ippStsStepErr;
    Ipp64u count[256];
    histogram(pSrc, srcStep, roiSize, count);
    *pThreshold = otsu_level(count);
    return ippStsNoErr;
}

} // namespace IP_NS
