/* The flat primitive API: processor functions, allocators, status texts and every dispatched primitive. */
#ifndef IMAGEPROCESSOR_PRIMITIVES_H
#define IMAGEPROCESSOR_PRIMITIVES_H

#include "ipp_types.h"

/* Everything up to IP_END_C gets C linkage when compiled as C++ and is a plain declaration list in
   C, so the exported names stay unmangled for both languages. */
IP_BEGIN_C

/* Memory */
IP_API void* ippMalloc(int length);
IP_API void ippFree(void* ptr);
/* Each two-dimensional allocator writes the row stride in bytes to *pStepBytes; that value is the
   step to pass to the primitives for the returned buffer. */
IP_API Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp8u* ippiMalloc_8u_C2(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp8u* ippiMalloc_8u_AC4(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp16s* ippiMalloc_16s_C1(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp16u* ippiMalloc_16u_C1(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp16u* ippiMalloc_16u_C3(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp16u* ippiMalloc_16u_AC4(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp32f* ippiMalloc_32f_C1(int widthPixels, int heightPixels, int* pStepBytes);
IP_API Ipp32f* ippiMalloc_32f_C3(int widthPixels, int heightPixels, int* pStepBytes);
IP_API void ippiFree(void* ptr);
IP_API Ipp64f* ippsMalloc_64f(int len);

/* Status texts */
IP_API const char* ippGetStatusString(IppStatus stsCode);

/* Floating-point constants (bit patterns) */
IP_API extern const Ipp32u ippConstantOfNAN_32f;
/* The constants are raw IEEE bit patterns held as unsigned integers; copy them into an Ipp32f or
   Ipp64f to use them as floating-point values. */
IP_API extern const Ipp32u ippConstantOfINF_32f;
IP_API extern const Ipp32u ippConstantOfINF_NEG_32f;
IP_API extern const Ipp64u ippConstantOfNAN_64f;
IP_API extern const Ipp64u ippConstantOfINF_64f;
IP_API extern const Ipp64u ippConstantOfINF_NEG_64f;

/* Processor detection and dispatch */
IP_API extern int ippJumpIndexForMergedLibs;
IP_API extern int ippJumpIndexForMergedLibsLP;
IP_API IppStatus ippStaticInit(void);
IP_API IppStatus ippStaticInitCpu(IppCpuType cpu);
IP_API IppCpuType ippGetCpuType(void);
IP_API IppStatus ippGetCpuFeatures(Ipp64u* pFeaturesMask, Ipp32u pCpuidInfoRegs[4]);
IP_API IppStatus ippSetCpuFeaturesMask(Ipp32u maskLow, Ipp32u maskHigh);
IP_API int ippIsCpuFeaturesMaskSet(Ipp32u bitsLow, Ipp32u bitsHigh);
IP_API IppStatus ippGetMaxCacheSizeB(int* pSizeByte);
IP_API int ippGetNumCoresOnDie(void);
IP_API Ipp64u ippGetCpuClocks(void);

/* Dispatched primitives, one entry per line of the family lists. */
#define IP_PRIM(R, N, P, A) IP_API R N P; IP_API extern R(*const N##_arraddr[5]) P;
/* For each entry of primitives.def, IP_PRIM declares function N with return type R and the
   parenthesised parameter list P, plus an exported table N_arraddr of five constant pointers with
   the same signature; A is ignored here. IP_PRIM_INTERNAL expands to nothing, so internal entries
   get no public declaration. */
#define IP_PRIM_INTERNAL(R, N, P, A)
#include "primitives/primitives.def"
#undef IP_PRIM
#undef IP_PRIM_INTERNAL

/* Closes the C-linkage block opened by IP_BEGIN_C. */
IP_END_C

#endif
