// Macros that turn one list entry into five variant declarations, a table and a dispatcher.
#ifndef IP_CORE_DISPATCH_H
#define IP_CORE_DISPATCH_H

#include "ImageProcessor/primitives.h"
#include "primitives/core/internal.h"

// One declaration per build prefix defined in kernel.h, px_ through p8_, in IP_BUILD order 0 to 4.
#define IP_DECLARE_VARIANTS(R, N, P)                                                             \
    extern "C" IP_HIDDEN R px_##N P;                                                             \
    extern "C" IP_HIDDEN R w7_##N P;                                                             \
    extern "C" IP_HIDDEN R t7_##N P;                                                             \
    extern "C" IP_HIDDEN R v8_##N P;                                                             \
    extern "C" IP_HIDDEN R p8_##N P;

// Table position must match the index cpu.cpp sets: 0 calls px_ and 4 calls p8_. The dispatcher
// does no bounds check, and every set_index call in cpu.cpp keeps the index in 0 to 4.
#define IP_DEFINE_DISPATCH(VIS, R, N, P, A)                                                      \
    extern "C" VIS R (*const N##_arraddr[5]) P = {px_##N, w7_##N, t7_##N, v8_##N, p8_##N};       \
    extern "C" VIS R N P { return N##_arraddr[ippJumpIndexForMergedLibs] A; }

#endif
