// Method choice and tables of the real DFT, compiled once for all builds: a record made under
// one build may be used under another, and every build must read the same twiddles.
#include "primitives/signal/dft_spec.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxFactor = 75;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A table of `count` complex values; null when the allocator cannot return that many bytes.
Ipp64fc* complex_table(std::int64_t count) {
    if (count < 1 || count > INT_MAX / std::int64_t(sizeof(Ipp64fc))) return nullptr;
    return static_cast<Ipp64fc*>(ippMalloc(int(count * std::int64_t(sizeof(Ipp64fc)))));
}

// cos and sin of 2 pi r / len for r <= last (positive angles), exact at the quarter and half turns.
// Each value is an extended-precision anchor (every kFine steps) rotated by one of kFine fine
// steps (those of a power of two steps from the functions, each other one a product of two):
// a handful of calls instead of two per value, and an error of a few units in the 64-bit
// significand before the one rounding to double (about one value in 1700 then lands one unit
// away from the correctly rounded one, as often as with a call per value).
// Only x87 extended arithmetic is used, which every build, 32 or 64 bit, does alike.
void circle_arc(Ipp64fc* base, std::int64_t len, std::int64_t last) {
    constexpr int kFine = 32;
    const int fine = int(last + 1 < kFine ? last + 1 : kFine);
    long double fc[kFine] = {1.0L}, fs[kFine] = {0.0L};
    for (int d = 1; d < fine; d *= 2) {
        const long double a = 2.0L * kPi * (long double)d / (long double)len;
        fc[d] = std::cos(a);
        fs[d] = std::sin(a);
    }
    for (int d = 3; d < fine; ++d) {
        const int top = 1 << (31 - __builtin_clz(unsigned(d))), low = d - top;
        if (low == 0) continue;
        fc[d] = fc[top] * fc[low] - fs[top] * fs[low];
        fs[d] = fs[top] * fc[low] + fc[top] * fs[low];
    }
    for (std::int64_t r0 = 0; r0 <= last; r0 += kFine) {
        long double ac = 1.0L, as = 0.0L;
        if (r0 > 0) {
            const long double a = 2.0L * kPi * (long double)r0 / (long double)len;
            ac = std::cos(a), as = std::sin(a);
        }
        const int count = int(last - r0 + 1 < kFine ? last - r0 + 1 : kFine);
        for (int d = 0; d < count; ++d)
            base[r0 + d] = {double(ac * fc[d] - as * fs[d]), double(as * fc[d] + ac * fs[d])};
    }
    if (4 * last >= len && len % 4 == 0) base[len / 4] = {0.0, 1.0};
    if (2 * last >= len && len % 2 == 0) base[len / 2] = {-1.0, 0.0};
}

// The roots of one length, e^(-2 pi i j / len) for any j, from cos and sin of the first quarter
// of the circle (eighth, for lengths divisible by 8; half, for lengths not divisible by 4): the
// rest follows by exact swaps and sign changes, which keeps set-up cheap and the roots exactly
// symmetric.
class Circle {
public:
    explicit Circle(std::int64_t len) : len_(len), quarter_(len % 4 == 0 ? len / 4 : 0) {
        const std::int64_t last = quarter_ ? quarter_ : len / 2;
        base_ = complex_table(last + 1);
        if (!base_) return;
        if (quarter_ && len % 8 == 0) {
            circle_arc(base_, len, quarter_ / 2);
            for (std::int64_t r = quarter_ / 2 + 1; r <= quarter_; ++r)
                base_[r] = {base_[quarter_ - r].im, base_[quarter_ - r].re};
        } else {
            circle_arc(base_, len, last);
        }
    }
    ~Circle() { ippFree(base_); }
    Circle(const Circle&) = delete;
    Circle& operator=(const Circle&) = delete;
    bool ok() const { return base_ != nullptr; }

    Ipp64fc root(std::int64_t j) const {
        j %= len_;
        if (!quarter_) return half_turn(j);
        return quarter_turns(j / quarter_, j % quarter_);
    }
    // table[j] = e^(-2 pi i j stride / len) for j < count (stride < len); the angle is stepped on,
    // not divided out, per entry.
    void fill(Ipp64fc* table, std::int64_t count, std::int64_t stride) const {
        if (!quarter_) {
            for (std::int64_t j = 0, idx = 0; j < count; ++j) {
                table[j] = half_turn(idx);
                idx += stride;
                if (idx >= len_) idx -= len_;
            }
            return;
        }
        // One quarter turn after another, so that the inner loops do not branch; stride < quarter.
        std::int64_t j = 0, r = 0;
        for (int q = 0; q < 4 && j < count; ++q) {
            switch (q) {
            case 0: j = fill_quarter<0>(table, j, count, r, stride); break;
            case 1: j = fill_quarter<1>(table, j, count, r, stride); break;
            case 2: j = fill_quarter<2>(table, j, count, r, stride); break;
            default: j = fill_quarter<3>(table, j, count, r, stride); break;
            }
            r -= quarter_;
        }
    }

private:
    Ipp64fc half_turn(std::int64_t j) const {
        if (2 * j <= len_) return {base_[j].re, -base_[j].im};
        return {base_[len_ - j].re, base_[len_ - j].im};
    }
    Ipp64fc quarter_turns(std::int64_t q, std::int64_t r) const {
        switch (q) {
        case 0: return turned<0>(base_[r]);
        case 1: return turned<1>(base_[r]);
        case 2: return turned<2>(base_[r]);
        default: return turned<3>(base_[r]);
        }
    }
    // e^(-i (a + q pi / 2)) from w = (cos a, sin a).
    template <int Q>
    static Ipp64fc turned(Ipp64fc w) {
        const double c = w.re, s = w.im;
        return Q == 0 ? Ipp64fc{c, -s} : Q == 1 ? Ipp64fc{-s, -c} : Q == 2 ? Ipp64fc{-c, s} : Ipp64fc{s, c};
    }
    template <int Q>
    std::int64_t fill_quarter(Ipp64fc* table, std::int64_t j, std::int64_t count, std::int64_t& r,
                              std::int64_t stride) const {
        if (r >= quarter_) return j;
        std::int64_t steps = (quarter_ - r + stride - 1) / stride; // in this quarter turn
        if (steps > count - j) steps = count - j;
        Ipp64fc* to = table + j;
        const Ipp64fc* from = base_ + r;
        if (stride == 1) {
            for (std::int64_t i = 0; i < steps; ++i) to[i] = turned<Q>(from[i]);
        } else {
            for (std::int64_t i = 0; i < steps; ++i) to[i] = turned<Q>(from[i * stride]);
        }
        r += steps * stride;
        return j + steps;
    }

    std::int64_t len_, quarter_;
    Ipp64fc* base_ = nullptr;
};

// The roots of a complex transform of length len, taken every `stride` from a circle of len * stride.
bool fill_roots(IpDftComplex& c, int len, const Circle& circle, int stride) {
    c.len = len;
    c.roots = complex_table(len);
    if (!c.roots) return false;
    circle.fill(c.roots, len, stride);
    return true;
}

bool fill_roots(IpDftComplex& c, int len) {
    const Circle circle(len);
    return circle.ok() && fill_roots(c, len, circle, 1);
}

// Trial division of `rem` by 3, 5, 7, ... (each as often as it divides) while the divisor's
// square does not exceed what is left. False when a divisor above 75 would be needed.
bool odd_factors(int& rem, IpDftComplex& c) {
    for (int d = 3; std::int64_t(d) * d <= rem; d += 2) {
        if (d > kMaxFactor) return false;
        while (rem % d == 0) {
            c.factors[c.count++] = d;
            rem /= d;
        }
    }
    return true;
}

// The factor list of a mixed-radix length: true when the search was not abandoned, found a
// factor and left a cofactor of at most 75 (which joins the list).
bool factor_list(int len, bool takeFours, IpDftComplex& c) {
    c.count = 0;
    int rem = len;
    if (takeFours) {
        while (rem % 4 == 0) {
            c.factors[c.count++] = 4;
            rem /= 4;
        }
        if (rem % 2 == 0) {
            c.factors[c.count++] = 2;
            rem /= 2;
        }
    }
    if (!odd_factors(rem, c) || c.count == 0 || rem > kMaxFactor) {
        c.count = 0;
        return false;
    }
    if (rem > 1) c.factors[c.count++] = rem;
    return true;
}

// The chirp tables for a complex transform of length len: c[k] = e^(pi i k^2 / len) and the
// spectrum of the filter c[|t|] (wrapped onto the inner power-of-two length M), divided by M.
// The filter's transform runs once here, in extended precision.
IppStatus plan_chirp(IppsDFTSpec_R_64f* s, int len) {
    std::int64_t m = 1;
    while (m < 2 * std::int64_t(len) - 1) m *= 2;
    if (m > INT_MAX) return ippStsMemAllocErr;
    const int M = int(m);
    s->chirpLen = len;
    s->chirp = complex_table(len);
    if (!s->chirp) return ippStsMemAllocErr;
    const std::int64_t wrap = 2 * std::int64_t(len);
    {
        const Circle circle(wrap);
        if (!circle.ok()) return ippStsMemAllocErr;
        // (len - k)^2 = k^2 + len^2 (mod 2 len): the second half repeats the first, negated when len is odd.
        const double mirror = len % 2 ? -1.0 : 1.0;
        for (std::int64_t k = 0; k < len; ++k) {
            if (2 * k > len) {
                s->chirp[k] = {mirror * s->chirp[len - k].re, mirror * s->chirp[len - k].im};
                continue;
            }
            const Ipp64fc w = circle.root((k * k) % wrap); // e^(-pi i k^2 / len)
            s->chirp[k] = {w.re, -w.im};
        }
    }
    IpDftComplex& inner = s->core;
    factor_list(M, true, inner);
    if (!fill_roots(inner, M)) return ippStsMemAllocErr;
    s->filter = complex_table(M);
    if (!s->filter) return ippStsMemAllocErr;

    // Extended-precision radix-2 transform of the filter, in a temporary.
    struct Lc {
        long double re, im;
    };
    if (m > INT_MAX / std::int64_t(sizeof(Lc))) return ippStsMemAllocErr;
    Lc* b = static_cast<Lc*>(ippMalloc(int(m * std::int64_t(sizeof(Lc)))));
    if (!b) return ippStsMemAllocErr;
    for (int t = 0; t < M; ++t) b[t] = {0.0L, 0.0L};
    for (std::int64_t t = 0; t < len; ++t) {
        b[t] = {s->chirp[t].re, s->chirp[t].im};
        if (t > 0) b[M - t] = b[t];
    }
    for (int i = 1, j = 0; i < M; ++i) { // bit reversal
        int bit = M >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) {
            const Lc t = b[i];
            b[i] = b[j];
            b[j] = t;
        }
    }
    // The twiddles from the inner transform's table; the sums run in extended precision.
    for (int half = 1; half < M; half *= 2)
        for (int j = 0; j < half; ++j) {
            const Ipp64fc w = inner.roots[std::int64_t(j) * (M / (2 * half))];
            const long double wr = w.re, wi = w.im;
            for (int start = 0; start < M; start += 2 * half) {
                Lc& x = b[start + j];
                Lc& y = b[start + j + half];
                const long double tr = y.re * wr - y.im * wi, ti = y.re * wi + y.im * wr;
                y = {x.re - tr, x.im - ti};
                x = {x.re + tr, x.im + ti};
            }
        }
    for (int k = 0; k < M; ++k) s->filter[k] = {double(b[k].re / M), double(b[k].im / M)};
    ippFree(b);

    // Two buffers of the inner length.
    const std::int64_t work = 2 * m * std::int64_t(sizeof(Ipp64fc)) + 32;
    if (work > INT_MAX) return ippStsMemAllocErr;
    s->workBytes = int(work);
    return ippStsNoErr;
}

IppStatus plan_tables(IppsDFTSpec_R_64f* s) {
    const int n = s->n;
    // Both from an extended quotient, as every build computes it (a 32-bit build would otherwise
    // round 1 / n to 64 bits first and then to 53, a 64-bit build once).
    s->scale = double(s->fwdScale && s->invScale ? 1.0L / std::sqrt((long double)n) : 1.0L / n);
    if (n <= 16) {
        s->method = kDftSmall;
        return ippStsNoErr;
    }
    if (n % 2 == 1) {
        IpDftComplex& c = s->core;
        if (factor_list(n, false, c)) {
            s->method = kDftFactors;
            if (!fill_roots(c, n)) return ippStsMemAllocErr;
            s->workBytes = 2 * 16 * n + 32; // the widened signal and a second buffer
            return ippStsNoErr;
        }
        if (n <= 100) {
            s->method = kDftDirect;
            if (!fill_roots(c, n)) return ippStsMemAllocErr;
            s->workBytes = 8 * n + 32;
            return ippStsNoErr;
        }
        if (n >= 33554432) return ippStsSizeErr;
        s->method = kDftChirp;
        return plan_chirp(s, n);
    }

    const int m = n / 2;
    s->half = 1;
    // One circle of n serves both the recombination (its first quarter) and the roots of n / 2 (every second one).
    const Circle circle(n);
    if (!circle.ok()) return ippStsMemAllocErr;
    s->recombine = complex_table(n / 4 + 1);
    if (!s->recombine) return ippStsMemAllocErr;
    circle.fill(s->recombine, n / 4 + 1, 1);
    IpDftComplex& c = s->core;
    const bool pow2 = power_of_two(n);
    if (factor_list(m, true, c)) {
        s->method = pow2 ? kDftPow2 : kDftFactors;
        if (!fill_roots(c, m, circle, 2)) return ippStsMemAllocErr;
        s->workBytes = 16 * m + 32; // the second buffer of the passes; the destination is the first
        return ippStsNoErr;
    }
    if (m <= kMaxFactor) {
        s->method = kDftDirect;
        if (!fill_roots(c, m, circle, 2)) return ippStsMemAllocErr;
        s->workBytes = 16 * m + 32;
        return ippStsNoErr;
    }
    s->method = kDftChirp;
    return plan_chirp(s, m);
}

} // namespace

extern "C" {

IppStatus ip_dft_plan(IppsDFTSpec_R_64f* s) {
    // The tables come from x87 extended arithmetic: a caller's narrower precision or directed
    // rounding would change them, and a record would then differ from one made elsewhere.
    constexpr Ipp16u kPrecisionAndRounding = 0x0F00; // control word bits 8-11
    constexpr Ipp16u kExtendedToNearest = 0x0300;
    const Ipp16u saved = ip_x87_control_word();
    const Ipp16u wanted = Ipp16u((saved & ~kPrecisionAndRounding) | kExtendedToNearest);
    if (wanted != saved) ip_x87_set_control_word(wanted);
    const IppStatus status = plan_tables(s);
    if (wanted != saved) ip_x87_set_control_word(saved);
    return status;
}

void ip_dft_release(IppsDFTSpec_R_64f* s) {
    if (!s) return;
    ippFree(s->core.roots);
    ippFree(s->chirp);
    ippFree(s->filter);
    ippFree(s->recombine);
    ippFree(s);
}

} // extern "C"
