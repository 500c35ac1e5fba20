// Tables shared by every build of the match kernels, computed once outside the per-build
// sources so that all five builds transform with the very same twiddles.
#ifndef IP_MATCH_TABLES_H
#define IP_MATCH_TABLES_H

#include "primitives/core/internal.h"

IP_BEGIN_C
// cos and -sin of 2 pi j / n for j = 0 .. n / 2 (the forward roots e^(-2 pi i j / n)), n a power
// of two >= 2, each the double value rounded to float.
IP_HIDDEN void ip_match_unit_roots(int n, Ipp32f* re, Ipp32f* im);
IP_END_C

#endif
