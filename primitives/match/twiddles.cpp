#include "primitives/match/match_tables.h"

#include <cmath>

void ip_match_unit_roots(int n, Ipp32f* re, Ipp32f* im) {
    const double step = 6.283185307179586476925286766559 / n;
    // Quarter and half turns exactly, so that the real rows of a spectrum stay real.
    for (int j = 0; j <= n / 2; ++j) {
        double c, s;
        if (4 * j == n) c = 0.0, s = 1.0;
        else if (2 * j == n) c = -1.0, s = 0.0;
        else c = std::cos(step * j), s = std::sin(step * j);
        re[j] = Ipp32f(c);
        im[j] = Ipp32f(-s);
    }
}
