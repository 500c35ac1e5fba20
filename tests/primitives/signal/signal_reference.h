// Plain references of the signal family, in long double from the definitions.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace sigref {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct Bin {
    long double re, im;
};

// X(k) = sum_j x(j) e^(-2 pi i j k / n) for k = 0 .. n / 2, angles reduced exactly.
inline std::vector<Bin> dft(const std::vector<double>& x) {
    const int64_t n = int64_t(x.size());
    std::vector<Bin> out(size_t(n / 2 + 1));
    std::vector<Bin> roots(static_cast<size_t>(n));
    for (int64_t r = 0; r < n; ++r) {
        const long double a = 2 * kPi * (long double)r / (long double)n;
        roots[size_t(r)] = {std::cos(a), std::sin(a)};
    }
    for (int64_t k = 0; k <= n / 2; ++k) {
        long double re = 0, im = 0;
        for (int64_t j = 0, r = 0; j < n; ++j, r = (r + k) % n) {
            re += x[size_t(j)] * roots[size_t(r)].re;
            im -= x[size_t(j)] * roots[size_t(r)].im;
        }
        out[size_t(k)] = {re, im};
    }
    return out;
}

// sum_j x(j) e^(i w (n - j)), w = 2 pi f: the Goertzel term of a complex signal.
inline Bin goertzel(const std::vector<double>& reim, double f) {
    const int64_t n = int64_t(reim.size() / 2);
    long double re = 0, im = 0;
    for (int64_t j = 0; j < n; ++j) {
        const long double a = 2 * kPi * (long double)f * (long double)(n - j);
        const long double c = std::cos(a), s = std::sin(a);
        const long double xr = reim[size_t(2 * j)], xi = reim[size_t(2 * j + 1)];
        re += xr * c - xi * s;
        im += xr * s + xi * c;
    }
    return {re, im};
}

inline uint32_t hash(const unsigned char* p, int n) {
    uint32_t h = 0;
    for (int i = 0; i < n; ++i) h = h * 31u + p[i];
    return h;
}

} // namespace sigref
