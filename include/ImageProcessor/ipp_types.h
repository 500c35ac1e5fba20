/* Scalar types, records and status codes shared by every primitive. Usable from C and C++. */
#ifndef IMAGEPROCESSOR_IPP_TYPES_H
#define IMAGEPROCESSOR_IPP_TYPES_H

#include <stdint.h>

#if defined(IMAGEPROCESSOR_BUILDING)
#define IP_API __attribute__((visibility("default")))
#else
#define IP_API
#endif

#ifdef __cplusplus
#define IP_EXTERN_C extern "C"
#define IP_BEGIN_C extern "C" {
#define IP_END_C }
#else
#define IP_EXTERN_C extern
#define IP_BEGIN_C
#define IP_END_C
#endif

typedef uint8_t Ipp8u;
typedef int16_t Ipp16s;
typedef uint16_t Ipp16u;
typedef int32_t Ipp32s;
typedef uint32_t Ipp32u;
typedef int64_t Ipp64s;
typedef uint64_t Ipp64u;
typedef float Ipp32f;
typedef double Ipp64f;

typedef struct { Ipp64f re; Ipp64f im; } Ipp64fc;
typedef struct { int width; int height; } IppiSize;
typedef struct { int x; int y; } IppiPoint;
typedef struct { int x; int y; int width; int height; } IppiRect;

typedef int IppStatus;

typedef enum { ippAxsHorizontal = 0, ippAxsVertical = 1, ippAxsBoth = 2 } IppiAxis;
typedef enum { ippRndZero = 0, ippRndNear = 1 } IppRoundMode;
typedef enum { ippAlgHintNone = 0, ippAlgHintFast = 1, ippAlgHintAccurate = 2 } IppHintAlgorithm;
typedef enum {
    ippAlphaOver = 0, ippAlphaIn = 1, ippAlphaOut = 2, ippAlphaATop = 3, ippAlphaXor = 4, ippAlphaPlus = 5,
    ippAlphaOverPremul = 6, ippAlphaInPremul = 7, ippAlphaOutPremul = 8, ippAlphaATopPremul = 9,
    ippAlphaXorPremul = 10, ippAlphaPlusPremul = 11
} IppiAlphaType;
typedef int IppCpuType;

/* Interpolation of the resize primitive: a mode in the low 30 bits, at most one edge flag on top. */
enum {
    IPPI_INTER_NN = 1, IPPI_INTER_LINEAR = 2, IPPI_INTER_CUBIC = 4, IPPI_INTER_CUBIC2P_BSPLINE = 5,
    IPPI_INTER_CUBIC2P_CATMULLROM = 6, IPPI_INTER_CUBIC2P_B05C03 = 7, IPPI_INTER_SUPER = 8,
    IPPI_INTER_LANCZOS = 16, IPPI_SUBPIXEL_EDGE = 0x40000000, IPPI_SMOOTH_EDGE = (int)0x80000000u
};

/* Advanced-morphology state: built for one region size and mask, owned by the library. */
typedef struct IppiMorphAdvState IppiMorphAdvState;

/* Status codes a primitive of this library can return (the full table lives behind ippGetStatusString). */
enum {
    ippStsNotSupportedModeErr = -9999,
    ippStsUnknownStatusCodeErr = -216,
    ippStsLengthErr = -119,
    ippStsNotEvenStepErr = -108,
    ippStsLUTNofLevelsErr = -106,
    ippStsChannelOrderErr = -60,
    ippStsZeroMaskValuesErr = -59,
    ippStsNumChannelsErr = -53,
    ippStsCOIErr = -52,
    ippStsAlphaTypeErr = -50,
    ippStsStrideErr = -37,
    ippStsAnchorErr = -34,
    ippStsMaskSizeErr = -33,
    ippStsRelFreqErr = -27,
    ippStsResizeFactorErr = -23,
    ippStsInterpolationErr = -22,
    ippStsMirrorFlipErr = -21,
    ippStsThresholdErr = -18,
    ippStsContextMatchErr = -17,
    ippStsFftFlagErr = -16,
    ippStsFftOrderErr = -15,
    ippStsStepErr = -14,
    ippStsScaleRangeErr = -13,
    ippStsDivByZeroErr = -10,
    ippStsMemAllocErr = -9,
    ippStsNullPtrErr = -8,
    ippStsRangeErr = -7,
    ippStsSizeErr = -6,
    ippStsBadArgErr = -5,
    ippStsNoMemErr = -4,
    ippStsErr = -2,
    ippStsNoErr = 0,
    ippStsNoOperation = 1,
    ippStsMisalignedBuf = 2,
    ippStsSqrtNegArg = 3,
    ippStsDivByZero = 6,
    ippStsNonIntelCpu = 20,
    ippStsCpuMismatch = 21,
    ippStsWrongIntersectROI = 29,
    ippStsDoubleSize = 35,
    ippStsNotSupportedCpu = 36,
    ippStsUnknownCacheSize = 37
};

/* Feature bits of ippGetCpuFeatures' low word. */
enum {
    ippCPUID_MMX = 0x1, ippCPUID_SSE = 0x2, ippCPUID_SSE2 = 0x4, ippCPUID_SSE3 = 0x8,
    ippCPUID_SSSE3 = 0x10, ippCPUID_MOVBE = 0x20, ippCPUID_SSE41 = 0x40, ippCPUID_SSE42 = 0x80,
    ippCPUID_AVX = 0x100, ippAVX_ENABLEDBYOS = 0x200, ippCPUID_AES = 0x400, ippCPUID_CLMUL = 0x800
};

/* Real DFT: the owned transform record and the scaling flags. */
typedef struct IppsDFTSpec_R_64f IppsDFTSpec_R_64f;
enum {
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8
};

#endif
