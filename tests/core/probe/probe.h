// A test-only primitive that proves the five-build machinery: it reports the build
// it was compiled for and sums a vector with the widest instructions of that build.
#pragma once
#include "ImageProcessor/ipp_types.h"

#define IP_PROBE_LIST(X) \
    X(IppStatus, ipTestProbe_8u, (const Ipp8u* pSrc, int len, int* pBuild, Ipp32u* pSum), (pSrc, len, pBuild, pSum))

#define IP_PROBE_DECLARE(R, N, P, A) IP_API R N P; IP_API extern R(*const N##_arraddr[5]) P;
IP_BEGIN_C
IP_PROBE_LIST(IP_PROBE_DECLARE)
IP_END_C
