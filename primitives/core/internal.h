// Declarations shared inside the library only (hidden from the export table).
#ifndef IP_CORE_INTERNAL_H
#define IP_CORE_INTERNAL_H

#include "ImageProcessor/primitives.h"

#define IP_HIDDEN __attribute__((visibility("hidden")))

IP_BEGIN_C
// Primitives the library uses internally but does not export.
#define IP_PRIM(R, N, P, A)
#define IP_PRIM_INTERNAL(R, N, P, A) IP_HIDDEN R N P;
#include "primitives/primitives.def"
#undef IP_PRIM
#undef IP_PRIM_INTERNAL

// Signal-domain allocators used inside the signal and morphology families.
IP_HIDDEN Ipp8u* ippsMalloc_8u(int len);
IP_HIDDEN Ipp32s* ippsMalloc_32s(int len);
IP_HIDDEN void ippsFree(void* ptr);

// MXCSR rounding control: the colour-twist builds force round-to-nearest and restore.
IP_HIDDEN Ipp32u ip_mxcsr_read(void);
IP_HIDDEN void ip_mxcsr_write(Ipp32u value);
// Saves MXCSR and clears its rounding field when it is not already round-to-nearest.
IP_HIDDEN Ipp32u ip_mxcsr_round_nearest(void);
IP_HIDDEN void ip_mxcsr_set_default(void);
IP_HIDDEN Ipp16u ip_x87_control_word(void);
IP_HIDDEN void ip_x87_set_control_word(Ipp16u cw);
IP_HIDDEN Ipp16u ip_x87_status_word(void);
IP_HIDDEN int ip_cpu_has_daz(void);
IP_END_C

#endif
