// Dispatch tables and dispatchers of every primitive, generated from the family lists.
// A dispatcher loads the index and tail-jumps through its table, so the selected
// build returns straight to the caller with the caller's arguments untouched.
#include "primitives/core/dispatch.h"

#define IP_PRIM(R, N, P, A) IP_DECLARE_VARIANTS(R, N, P)
#define IP_PRIM_INTERNAL(R, N, P, A) IP_DECLARE_VARIANTS(R, N, P)
#include "primitives/primitives.def"
#undef IP_PRIM
#undef IP_PRIM_INTERNAL

#define IP_PRIM(R, N, P, A) IP_DEFINE_DISPATCH(IP_API, R, N, P, A)
#define IP_PRIM_INTERNAL(R, N, P, A) IP_DEFINE_DISPATCH(IP_HIDDEN, R, N, P, A)
#include "primitives/primitives.def"
#undef IP_PRIM
#undef IP_PRIM_INTERNAL
