// The real-DFT record: one layout for every build, filled by the shared plan
// builder (so that all builds transform with the very same tables) and read by the kernels.
#ifndef IP_SIGNAL_DFT_SPEC_H
#define IP_SIGNAL_DFT_SPEC_H

#include "primitives/core/internal.h"

// Identity word of a live record; Free clears it.
constexpr int kDftSpecId = 18;

// The way a length is computed.
enum IpDftMethod : int {
    kDftSmall = 1,   // n <= 16: a fixed routine per length, no tables
    kDftPow2 = 2,    // power of two: radix-4/2 transform of the n / 2 pairs, recombined
    kDftFactors = 3, // every factor at most 75: mixed-radix passes
    kDftDirect = 4,  // short awkward length: sums over a table of the length's roots
    kDftChirp = 5    // anything else: convolution with a chirp through a power-of-two transform
};

// A complex transform of length `len` by mixed-radix passes over `factors`, or (count 0)
// directly from `roots`. roots[j] = e^(-2 pi i j / len), j < len.
struct IpDftComplex {
    int len;
    int count;
    int factors[32];
    Ipp64fc* roots;
};

struct IppsDFTSpec_R_64f {
    int id;
    int n;
    int fwdScale; // 0 or 1
    int invScale; // 0 or 1
    double scale; // 1 / n or 1 / sqrt(n)
    int hint;
    int workBytes; // of a forward transform, 0 when none
    int method;
    // Even n above 16 runs as a complex transform of the n / 2 pairs (x(2j), x(2j + 1)); odd n
    // as a complex transform of length n.
    int half;
    // Length n or n / 2 (factors, direct), or the inner power-of-two transform (chirp).
    IpDftComplex core;
    // Chirp: the length it transforms, c[k] = e^(pi i k^2 / len) for k < len, and the
    // spectrum of the chirp filter divided by the inner length.
    int chirpLen;
    Ipp64fc* chirp;
    Ipp64fc* filter;
    // Even n: e^(-2 pi i k / n) for k <= n / 4, which turns the half-length spectrum into the real one.
    Ipp64fc* recombine;
};

IP_BEGIN_C
// Chooses the method for spec->n (id, n, scaling and hint already set) and builds its tables.
// 0, ippStsSizeErr for a length that cannot be served, or ippStsMemAllocErr; on failure the
// tables built so far stay in the record for ip_dft_release.
IP_HIDDEN IppStatus ip_dft_plan(IppsDFTSpec_R_64f* spec);
// Frees every table and the record.
IP_HIDDEN void ip_dft_release(IppsDFTSpec_R_64f* spec);
IP_END_C

#endif
