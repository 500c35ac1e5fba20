// The match family across builds: the three valid-placement scores (both paths of the level
// form), minimum and maximum per channel, extreme positions of bytes and floats, and the mean.
// Scores come from single-precision transforms, so they are held to the double-precision brute
// force within the rounding their sums allow; everything else must equal the reference bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/match/match_reference.h"

namespace {

using namespace ipfuzz;
using matchref::Score;

int nullIndex(Input& in, int count) { return in.oneIn(16) ? in.range(0, count - 1) : -1; }

// Samples mostly as decoded; now and then squeezed into a narrow band (nearly flat windows, where
// the level form's floors and cancellations matter) or zeroed.
void shape(Input& in, Image& img, int w, int h) {
    const int kind = in.byte() % 8;
    if (kind > 2) return;
    const int base = in.byte(), spread = in.range(1, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& v = img.row(y)[x];
            v = kind == 0 ? 0 : kind == 1 ? uint8_t(std::min(255, base + v % spread)) : uint8_t(v < 128 ? 0 : 255);
        }
}

struct Sums {
    double p = 0, ss = 0, qs = 0, st = 0, qt = 0;
};

Sums sums(const Image& src, const Image& tpl, IppiSize t, int x, int y) {
    Sums s;
    for (int j = 0; j < t.height; ++j)
        for (int i = 0; i < t.width; ++i) {
            const double a = src.row(y + j)[x + i], b = tpl.row(j)[i];
            s.p += a * b, s.ss += a, s.qs += a * a, s.st += b, s.qt += b * b;
        }
    return s;
}

// How far a single-precision evaluation may stray from the exact score: the transform's and the
// float sums' rounding against the denominator, and the variances' own rounding. Nothing is
// required of a level-form placement whose variance is lost in that rounding.
bool closeEnough(Score kind, const Sums& s, double n, double ref, float got) {
    if (!std::isfinite(got)) return false;
    const auto root = [](double v) { return std::sqrt(v < 1 ? 1 : v); };
    const double eps = 4.8e-7;
    double tol = 1e-4 * std::max(1.0, std::fabs(ref));
    if (kind == Score::NormLevel) {
        const double vs = s.qs - s.ss * s.ss / n, vt = s.qt - s.st * s.st / n;
        const double es = 4 * eps * (s.qs + s.ss * s.ss / n), et = 4 * eps * (s.qt + s.st * s.st / n);
        if (es > 0.25 * std::max(vs, 1.0) || et > 0.25 * std::max(vt, 1.0)) return true;
        const double den = root(vs) * root(vt);
        tol += 2e-5 * (std::sqrt(s.qs * s.qt) + s.st / n * s.ss) / den
             + std::fabs(ref) * (es / std::max(vs, 1.0) + et / std::max(vt, 1.0));
    } else {
        const double den = root(s.qs) * root(s.qt);
        tol += 2e-5 * std::sqrt(s.qs * s.qt) / den + 4 * eps * (s.qs + s.qt) / den;
    }
    return std::fabs(double(got) - ref) <= tol;
}

struct ScoreForm {
    const char* name;
    Score kind;
};
const ScoreForm kScores[] = {
    {"CrossCorrValid_Norm_8u32f_C1R", Score::Norm},
    {"CrossCorrValid_NormLevel_8u32f_C1R", Score::NormLevel},
    {"SqrDistanceValid_Norm_8u32f_C1R", Score::SqrDistance},
};

IppStatus callScore(const Primitives& ip, Score kind, const Ipp8u* s, int ss, IppiSize sz, const Ipp8u* t, int ts,
                    IppiSize tz, Ipp32f* d, int ds) {
    switch (kind) {
    case Score::Norm: return ip.ippiCrossCorrValid_Norm_8u32f_C1R(s, ss, sz, t, ts, tz, d, ds);
    case Score::NormLevel: return ip.ippiCrossCorrValid_NormLevel_8u32f_C1R(s, ss, sz, t, ts, tz, d, ds);
    default: return ip.ippiSqrDistanceValid_Norm_8u32f_C1R(s, ss, sz, t, ts, tz, d, ds);
    }
}

// Sources up to 96 wide reach the transform path of the level form; templates mostly fit, now and
// then one is a pixel too wide or tall.
void score(Input& in) {
    const ScoreForm& f = kScores[in.byte() % 3];
    const int sw = in.oneIn(3) ? in.range(40, 96) : dimension(in), sh = dimension(in);
    int tw = in.range(1, sw), th = in.range(1, sh);
    if (in.oneIn(4)) tw = in.range(1, std::min(sw, 4)), th = in.range(1, std::min(sh, 4));
    if (in.oneIn(24)) (in.oneIn(2) ? tw : th) += 1;
    const int pw = std::max(1, sw - tw + 1), ph = std::max(1, sh - th + 1);
    Case c;
    c.name = f.name;
    c.images.push_back(image(in, sw, sh, 1, false));
    c.images.push_back(image(in, tw, th, 1, false));
    c.images.push_back(image(in, 4 * pw, ph, 4, true));
    shape(in, c.images[0], sw, sh);
    shape(in, c.images[1], tw, th);
    const IppiSize srcSize = roiArg(in, sw, sh), tplSize = roiArg(in, tw, th);
    const int nul = nullIndex(in, 3);
    const Score kind = f.kind;
    const std::string name = f.name;
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const IppStatus st = callScore(ip, kind, orNull(nul == 0, im[0].data()), im[0].stepArg(), srcSize,
                                       orNull(nul == 1, im[1].data()), im[1].stepArg(), tplSize,
                                       orNull(nul == 2, im[2].as<Ipp32f>()), im[2].stepArg());
        if (st < 0) return st;
        const IppiSize t{tw, th};
        for (int y = 0; y + th <= sh; ++y)
            for (int x = 0; x + tw <= sw; ++x) {
                const Sums s = sums(im[0], im[1], t, x, y);
                const double ref = matchref::score(kind, im[0].data(), im[0].stepArg(), im[1].data(), im[1].stepArg(),
                                                   t, x, y);
                float got;
                std::memcpy(&got, im[2].row(y) + 4 * x, 4);
                if (!closeEnough(kind, s, double(tw) * th, ref, got)) {
                    std::fprintf(stderr, "\nfuzz: %s %dx%d over %dx%d: score at (%d, %d) is %.9g, expected %.9g\n",
                                 name.c_str(), tw, th, sw, sh, x, y, double(got), ref);
                    std::abort();
                }
            }
        return st;
    };
    differential(c);
}

// Minimum and maximum per channel into a six-byte output (minima, then maxima).
void minMax(Input& in) {
    static const int kChannels[] = {1, 3, 4};
    const int ch = kChannels[in.byte() % 3];
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = ch == 1 ? "MinMax_8u_C1R" : ch == 3 ? "MinMax_8u_C3R" : "MinMax_8u_AC4R";
    c.images.push_back(image(in, w * ch, h, 1, false));
    c.images.push_back(image(in, 6, 1, 1, true));
    // Saturated images exercise the early stop.
    if (in.oneIn(4))
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * ch; ++x) c.images[0].row(y)[x] = c.images[0].row(y)[x] < 128 ? 0 : 255;
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 3);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const Ipp8u* s = orNull(nul == 0, im[0].data());
        Ipp8u* lo = orNull(nul == 1, im[1].data());
        Ipp8u* hi = orNull(nul == 2, im[1].data() + 3);
        if (ch == 1) return ip.ippiMinMax_8u_C1R(s, im[0].stepArg(), roi, lo, hi);
        if (ch == 3) return ip.ippiMinMax_8u_C3R(s, im[0].stepArg(), roi, lo, hi);
        return ip.ippiMinMax_8u_AC4R(s, im[0].stepArg(), roi, lo, hi);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        for (int k = 0; k < (ch == 1 ? 1 : 3); ++k) {
            const matchref::Extremes e = matchref::extremes(init[0].data(), init[0].stepArg(), {w, h}, ch, k);
            exp[1].data()[k] = e.lo;
            exp[1].data()[3 + k] = e.hi;
        }
    };
    differential(c);
}

// Values and positions into a 24-byte output: two floats, then two points.
void minMaxIndx(Input& in) {
    const bool c3 = in.oneIn(2);
    const int ch = c3 ? 3 : 1;
    const int coi = c3 ? (in.oneIn(16) ? in.anyInt() : in.range(1, 3)) : 1;
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = c3 ? "MinMaxIndx_8u_C3CR" : "MinMaxIndx_8u_C1R";
    c.images.push_back(image(in, w * ch, h, 1, false));
    c.images.push_back(image(in, 24, 1, 4, true));
    // Few distinct values make ties, whose first occurrence counts.
    if (in.oneIn(3))
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * ch; ++x) c.images[0].row(y)[x] = uint8_t(100 + c.images[0].row(y)[x] % 3);
    const IppiSize roi = roiArg(in, w, h);
    const bool nulSrc = in.oneIn(16);
    const int absent = in.byte() & (in.oneIn(4) ? 15 : 0); // bit k: output k is not asked for
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp8u* out = im[1].data();
        Ipp32f* lo = orNull(absent & 1, reinterpret_cast<Ipp32f*>(out));
        Ipp32f* hi = orNull(absent & 2, reinterpret_cast<Ipp32f*>(out + 4));
        IppiPoint* loAt = orNull(absent & 4, reinterpret_cast<IppiPoint*>(out + 8));
        IppiPoint* hiAt = orNull(absent & 8, reinterpret_cast<IppiPoint*>(out + 16));
        const Ipp8u* s = orNull(nulSrc, im[0].data());
        return c3 ? ip.ippiMinMaxIndx_8u_C3CR(s, im[0].stepArg(), roi, coi, lo, hi, loAt, hiAt)
                  : ip.ippiMinMaxIndx_8u_C1R(s, im[0].stepArg(), roi, lo, hi, loAt, hiAt);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        const matchref::Extremes e = matchref::extremes(init[0].data(), init[0].stepArg(), {w, h}, ch, coi - 1);
        const float lo = e.lo, hi = e.hi;
        Ipp8u* out = exp[1].data();
        if (!(absent & 1)) std::memcpy(out, &lo, 4);
        if (!(absent & 2)) std::memcpy(out + 4, &hi, 4);
        if (!(absent & 4)) std::memcpy(out + 8, &e.loAt, 8);
        if (!(absent & 8)) std::memcpy(out + 16, &e.hiAt, 8);
    };
    differential(c);
}

// The float extreme with its position into a 12-byte output: value, x, y.
void floatIndx(Input& in) {
    const bool max = in.oneIn(2);
    const int w = dimension(in), h = dimension(in);
    Case c;
    c.name = max ? "MaxIndx_32f_C1R" : "MinIndx_32f_C1R";
    c.images.push_back(image(in, 4 * w, h, 4, false));
    c.images.push_back(image(in, 12, 1, 4, true));
    // Specials, halves and byte values (with their ties) mostly; raw bits otherwise.
    if (!in.oneIn(4)) fillFloats(in, c.images[0], w);
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 4);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        const Ipp32f* s = orNull(nul == 0, im[0].as<Ipp32f>());
        Ipp8u* out = im[1].data();
        Ipp32f* value = orNull(nul == 1, reinterpret_cast<Ipp32f*>(out));
        int* x = orNull(nul == 2, reinterpret_cast<int*>(out + 4));
        int* y = orNull(nul == 3, reinterpret_cast<int*>(out + 8));
        return max ? ip.ippiMaxIndx_32f_C1R(s, im[0].stepArg(), roi, value, x, y)
                   : ip.ippiMinIndx_32f_C1R(s, im[0].stepArg(), roi, value, x, y);
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        const matchref::FloatExtreme e =
            matchref::floatExtreme(reinterpret_cast<const float*>(init[0].data()), init[0].stepArg(), {w, h}, max);
        Ipp8u* out = exp[1].data();
        std::memcpy(out, &e.value, 4);
        std::memcpy(out + 4, &e.x, 4);
        std::memcpy(out + 8, &e.y, 4);
    };
    differential(c);
}

// Wide rows too, where the integer row sums are split across vector lanes.
void mean(Input& in) {
    const int w = in.oneIn(4) ? in.range(64, 700) : dimension(in), h = dimension(in);
    Case c;
    c.name = "Mean_8u_C1R";
    c.images.push_back(image(in, w, h, 1, false));
    c.images.push_back(image(in, 8, 1, 8, true));
    if (in.oneIn(4))
        for (int y = 0; y < h; ++y) std::memset(c.images[0].row(y), 255, size_t(w));
    const IppiSize roi = roiArg(in, w, h);
    const int nul = nullIndex(in, 2);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippiMean_8u_C1R(orNull(nul == 0, im[0].data()), im[0].stepArg(), roi,
                                  orNull(nul == 1, im[1].as<Ipp64f>()));
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& exp) {
        double total = 0;
        for (int y = 0; y < h; ++y) {
            long long row = 0;
            for (int x = 0; x < w; ++x) row += init[0].row(y)[x];
            total += double(row);
        }
        const double m = total / (double(w) * h);
        std::memcpy(exp[1].data(), &m, 8);
    };
    differential(c);
}

} // namespace

IP_FUZZ_TARGET(score, score, score, minMax, minMaxIndx, floatIndx, mean)
