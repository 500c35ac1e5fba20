// The signal family across builds: string hash, magnitudes, Goertzel term and the real DFT with
// its record. Vectors are one-row images whose buffers may end with them. Samples may be
// infinite, huge or NaN; every NaN a primitive writes has one bit pattern.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "primitives/signal/dft_spec.h"

namespace {

using namespace ipfuzz;

// Evaluated as written only where doubles are (not on x87's extended registers).
constexpr bool kExactReference = __FLT_EVAL_METHOD__ == 0;

// NaN is the only value unequal to itself, so every NaN, whatever its sign or payload, becomes the
// one quiet NaN that the primitives are held to, while infinities and signed zeros pass through
// unchanged.
double canonical(double v) { return v == v ? v : std::numeric_limits<double>::quiet_NaN(); }

// Specials only in some signals, so that most spectra can be checked against the definition.
double sample(Input& in, bool specials) {
    // An ordinary sample: the 32-bit draw is scaled into [0, 1), centred, then stretched to
    // [-1000, 1000); a draw of 0 gives -1000 and a draw of 2^31 gives 0.
    if (!specials) return (double(in.u32()) / 4294967296.0 - 0.5) * 2000.0;
    // Codes 0 to 7 are the specials and the other 24 of 32 fall to the ordinary sample, so even a
    // signal with specials is mostly finite values of moderate size.
    switch (in.byte() % 32) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return std::numeric_limits<double>::infinity();
    case 3: return -std::numeric_limits<double>::infinity();
    case 4: return 1e300;
    case 5: return -4.9e-324;
    // Both signs of NaN are produced, so the output comparison meets NaNs whose sign bit differs.
    case 7: return in.oneIn(2) ? std::numeric_limits<double>::quiet_NaN() : -std::numeric_limits<double>::quiet_NaN();
    case 6: return double(in.range(-255, 255));
    default: return (double(in.u32()) / 4294967296.0 - 0.5) * 2000.0;
    }
}

// Doubles are copied in byte by byte at a stride of 8, because the buffer may start at any
// address; whether the signal gets specials is drawn once for the whole signal, one signal in
// four.
void fillDoubles(Input& in, Image& img, int count) {
    const bool specials = in.oneIn(4);
    for (int i = 0; i < count; ++i) {
        const double v = sample(in, specials);
        std::memcpy(img.data() + 8 * i, &v, sizeof v);
    }
}

// A vector argument: one row, the buffer possibly ending with it.
Image vec(Input& in, int bytes, int elem, bool output) { return image(in, bytes > 0 ? bytes : elem, 1, elem, output); }

// Nineteen calls in twenty pass the true length; otherwise the primitive gets 0, -1 or INT_MIN,
// while the buffers and the reference keep the true length.
int lengthArg(Input& in, int length) {
    if (!in.oneIn(20)) return length;
    static const int bad[] = {0, -1, std::numeric_limits<int>::min()};
    return bad[in.byte() % 3];
}

// Prints which primitive failed and why, then aborts the process.
[[noreturn]] void failAt(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_signal: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The reference folds each source byte into an unsigned 32-bit value as h * 31 + byte, wrapping on
// overflow: bytes {1, 2} give 1 * 31 + 2 = 33, and an empty source leaves 0. A zero length still
// gets a one-byte source image, because vec falls back to the element size.
void hash(Input& in) {
    const int len = in.range(0, 300);
    Case c;
    c.name = "HashSJ2";
    c.images.push_back(vec(in, len, 1, false));
    c.images.push_back(vec(in, 4, 4, true));
    const bool nullSrc = in.oneIn(24), nullDst = in.oneIn(24);
    // One call in twenty passes a negative length of -1 to -3 instead of the true one.
    const int lenArg = in.oneIn(20) ? -in.range(1, 3) : len;
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippsHashSJ2_8u32u(orNull(nullSrc, im[0].data()), lenArg, orNull(nullDst, im[1].as<Ipp32u>()));
    };
    c.reference = [=](const std::vector<Image>& init, std::vector<Image>& out) {
        Ipp32u h = 0;
        for (int i = 0; i < len; ++i) h = h * 31u + init[0].data()[i];
        std::memcpy(out[1].data(), &h, sizeof h);
    };
    differential(c);
}

void magnitude(Input& in) {
    const int len = in.range(1, 70);
    Case c;
    c.name = "Magnitude_64fc";
    // Sources are interleaved complex pairs of 16 bytes each, hence 2 * len doubles; the
    // destination holds one double per pair.
    c.images.push_back(vec(in, 16 * len, 8, false));
    fillDoubles(in, c.images[0], 2 * len);
    c.images.push_back(vec(in, 8 * len, 8, true));
    const bool nullSrc = in.oneIn(24), nullDst = in.oneIn(24);
    const int lenArg = lengthArg(in, len);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippsMagnitude_64fc(orNull(nullSrc, im[0].as<Ipp64fc>()), orNull(nullDst, im[1].as<Ipp64f>()), lenArg);
    };
    if (kExactReference)
        c.reference = [=](const std::vector<Image>& init, std::vector<Image>& out) {
            for (int i = 0; i < len; ++i) {
                double re, im;
                std::memcpy(&re, init[0].data() + 16 * i, 8);
                std::memcpy(&im, init[0].data() + 16 * i + 8, 8);
                // The plain formula is the reference and squares are not rescaled, so a component
                // of 1e300 with a finite partner squares to infinity and gives an infinite
                // magnitude, and any NaN part yields the canonical NaN.
                const double m = canonical(std::sqrt(re * re + im * im));
                std::memcpy(out[1].data() + 8 * i, &m, 8);
            }
        };
    differential(c);
}

void goertz(Input& in) {
    const int len = in.range(1, 300);
    double f;
    // The frequency f is taken as cycles per sample: fixed edge values, a bin k / len such as 3 /
    // 8 = 0.375 for len 8, or a uniform draw in [0, 1).
    switch (in.byte() % 12) {
    case 0: f = 1.0; break;
    case 1: f = -0.0; break;
    case 2: f = std::nextafter(1.0, 0.0); break;
    case 3: f = -1e-300; break;
    case 4: f = std::numeric_limits<double>::quiet_NaN(); break;
    case 5: f = std::numeric_limits<double>::infinity(); break;
    case 6: case 7: f = double(in.range(0, len - 1)) / len; break;
    default: f = double(in.u32()) / 4294967296.0; break;
    }
    Case c;
    c.name = "Goertz_64fc";
    c.images.push_back(vec(in, 16 * len, 8, false));
    fillDoubles(in, c.images[0], 2 * len);
    // The destination is a single complex value of 16 bytes.
    c.images.push_back(vec(in, 16, 8, true));
    const bool nullSrc = in.oneIn(24), nullDst = in.oneIn(24);
    const int lenArg = lengthArg(in, len);
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        return ip.ippsGoertz_64fc(orNull(nullSrc, im[0].as<Ipp64fc>()), lenArg, orNull(nullDst, im[1].as<Ipp64fc>()), f);
    };
    if (kExactReference)
        c.reference = [=](const std::vector<Image>& init, std::vector<Image>& out) {
            // The reference runs the second-order recurrence s = 2cos(w)·s1 − s2 + x separately on
            // the real and imaginary parts, then returns e^{iw}·s − s1 as a complex product. With
            // len 1 and input (a, b), p = a, q = b and p1 = q1 = 0, so the result is (a, b)
            // rotated by w; f = 0 leaves it as (a, b).
            const double w = 6.283185307179586 * f, cw = std::cos(w), sw = std::sin(w), c2 = 2.0 * cw;
            double p = 0, q = 0, p1 = 0, q1 = 0;
            for (int j = 0; j < len; ++j) {
                double re, im;
                std::memcpy(&re, init[0].data() + 16 * j, 8);
                std::memcpy(&im, init[0].data() + 16 * j + 8, 8);
                const double np = c2 * p - p1 + re, nq = c2 * q - q1 + im;
                p1 = p, q1 = q, p = np, q = nq;
            }
            const double v[2] = {canonical(cw * p - sw * q - p1), canonical(sw * p + cw * q - q1)};
            std::memcpy(out[1].data(), v, sizeof v);
        };
    differential(c);
}

// Lengths of every method: fixed routines, powers of two, factors, direct, chirp.
int dftLength(Input& in) {
    static const int picks[] = {17, 21, 22, 32, 97, 99, 100, 101, 128, 146, 152, 202, 225, 303, 438, 1000, 2310};
    return in.oneIn(3) ? picks[in.byte() % (sizeof picks / sizeof picks[0])] : in.range(1, 80);
}

// The spectrum of the generic build against the definition, for finite signals.
void checkSpectrum(const Image& src, const Image& dst, int n, const IppsDFTSpec_R_64f* spec) {
    // Any infinite, NaN or over-1e100 sample skips the whole check; otherwise energy accumulates
    // the sum of squares in long double.
    const double* x = reinterpret_cast<const double*>(src.data());
    long double energy = 0;
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(x[j]) || std::fabs(x[j]) > 1e100) return;
        energy += (long double)x[j] * x[j];
    }
    const double scale = spec->fwdScale ? spec->scale : 1.0;
    // The tolerance grows with log2 n and the root of the energy: for n = 32 and energy 1e6 it is
    // 1e-15 · 13 · 1000 = 1.3e-11, times the forward scale; the added 1e-300 keeps it above zero
    // for a silent signal.
    const double tol = 1e-15 * (std::log2(double(n)) + 8) * std::sqrt(double(energy)) * scale + 1e-300;
    const double* out = reinterpret_cast<const double*>(dst.data());
    const long double pi2 = 6.283185307179586476925286766559L;
    // Only bins 0 to n / 2 are stored, real and imaginary parts interleaved: n = 5 gives bins 0,
    // 1, 2 in 6 doubles, and n = 4 gives bins 0, 1, 2 in 6 doubles, matching ccs below.
    for (int k = 0; 2 * k <= n; ++k) {
        long double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            // j * k is reduced modulo n in 64-bit arithmetic before scaling, so the angle stays
            // below 2π and cos and sin work on small arguments.
            const long double a = pi2 * (long double)((long long)j * k % n) / n;
            re += x[j] * std::cos(a);
            im -= x[j] * std::sin(a);
        }
        const double dr = std::fabs(double(out[2 * k] - re * scale)), di = std::fabs(double(out[2 * k + 1] - im * scale));
        // Written negated so that a NaN output, which fails every comparison, also fails the
        // check.
        if (!(dr <= tol && di <= tol))
            failAt("DFTFwd_RToCCS_64f", "n " + std::to_string(n) + " bin " + std::to_string(k) + " off by " +
                                            std::to_string(std::max(dr, di)) + ", allowed " + std::to_string(tol));
    }
}

// Every runnable build sets up a record for the same length and flag. The first build's status is
// the standard every other must match, the first accepted record becomes spec, and each later
// record is compared with it and then freed through its own build.
void dft(Input& in) {
    const int n = dftLength(in);
    static const int flags[] = {IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_BY_SQRTN, IPP_FFT_NODIV_BY_ANY};
    // One flag in sixteen is an arbitrary value from -1 to 20 rather than one of the four scaling
    // flags.
    const int flag = in.oneIn(16) ? in.range(-1, 20) : flags[in.byte() % 4];
    const int lengthArgument = lengthArg(in, n);

    // Every build makes the same record or refuses with the same status.
    IppsDFTSpec_R_64f* spec = nullptr;
    IppStatus initStatus = 0;
    const char* firstBuild = nullptr;
    for (const iptest::Build& b : iptest::runnableBuilds()) {
        IppsDFTSpec_R_64f* s = nullptr;
        const IppStatus st = Primitives{b.index}.ippsDFTInitAlloc_R_64f(&s, lengthArgument, flag, ippAlgHintNone);
        if (!firstBuild) {
            firstBuild = b.name;
            initStatus = st;
        } else if (st != initStatus) {
            failAt("DFTInitAlloc_R_64f", std::string("build ") + b.name + " status " + std::to_string(st) + ", build " +
                                             firstBuild + " " + std::to_string(initStatus));
        }
        if (st != ippStsNoErr) {
            if (s) failAt("DFTInitAlloc_R_64f", "a refused set-up returned a record");
            continue;
        }
        if (!spec) {
            spec = s;
            continue;
        }
        if (s->method != spec->method || s->workBytes != spec->workBytes || s->scale != spec->scale)
            failAt("DFTInitAlloc_R_64f", std::string("build ") + b.name + " made another record");
        if (Primitives{b.index}.ippsDFTFree_R_64f(s) != ippStsNoErr) failAt("DFTFree_R_64f", "refused a record");
    }
    // No build accepted the set-up, so there is no record to transform with.
    if (!spec) return;

    IppsDFTSpec_R_64f stale = *spec;
    // The stale copy differs only in id: 19 if the first draw is 18, otherwise a second draw with
    // bit 6 set, such as 7 | 64 = 71; the second draw is made only when the first is not 18.
    stale.id = in.range(0, 40) == 18 ? 19 : in.range(0, 40) | 64;
    // CCS output length in doubles: n = 100 needs 102, and n = 101 also needs 102.
    const int ccs = n % 2 == 0 ? n + 2 : n + 1;
    Case c;
    c.name = "DFTFwd_RToCCS_64f";
    c.images.push_back(vec(in, 8 * n, 8, false));
    fillDoubles(in, c.images[0], n);
    c.images.push_back(vec(in, 8 * ccs, 8, true));
    // A caller buffer is tried half the time, and only when the record asks for work bytes;
    // otherwise the third image is 8 bytes and the call gets null.
    const bool caller = spec->workBytes > 0 && in.oneIn(2);
    c.images.push_back(vec(in, caller ? spec->workBytes + 31 : 8, 1, true));
    const bool nullSrc = in.oneIn(24), nullDst = in.oneIn(24), nullSpec = in.oneIn(32), staleSpec = in.oneIn(32);
    // The run lambda holds stale or spec by pointer, so both must outlive differential; they do,
    // as locals, with spec freed only at the end.
    const IppsDFTSpec_R_64f* use = nullSpec ? nullptr : staleSpec ? &stale : spec;
    c.run = [=](const Primitives& ip, std::vector<Image>& im) {
        Ipp8u* buffer = caller ? im[2].data() : nullptr; // anywhere: the image's lead misaligns it
        // What the transform leaves in its work buffer is no result: the region is put back, so
        // only writes around it show.
        const std::vector<Ipp8u> before(im[2].data(), im[2].data() + im[2].widthBytes);
        const IppStatus st = ip.ippsDFTFwd_RToCCS_64f(orNull(nullSrc, im[0].as<Ipp64f>()),
                                                      orNull(nullDst, im[1].as<Ipp64f>()), use, buffer);
        std::memcpy(im[2].data(), before.data(), before.size());
        return st;
    };
    differential(c);
    // The definition check runs only for a fully valid call, on a copy of the images, with build
    // index 0 and no caller buffer.
    if (!nullSrc && !nullDst && !nullSpec && !staleSpec) {
        std::vector<Image> im = c.images;
        if (Primitives{0}.ippsDFTFwd_RToCCS_64f(im[0].as<Ipp64f>(), im[1].as<Ipp64f>(), spec, nullptr) != ippStsNoErr)
            failAt("DFTFwd_RToCCS_64f", "refused a valid call");
        checkSpectrum(im[0], im[1], n, spec);
    }
    // spec was made by the first accepting build but is released through build 0, after both
    // differential and the spectrum check have finished with it.
    if (Primitives{0}.ippsDFTFree_R_64f(spec) != ippStsNoErr) failAt("DFTFree_R_64f", "refused its own record");
}

} // namespace

IP_FUZZ_TARGET(hash, magnitude, goertz, dft, dft, dft)
