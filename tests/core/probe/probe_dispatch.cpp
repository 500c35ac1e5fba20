/*
 * Turns the probe list into one variant declaration per build and the exported dispatching entry
 * point.
 */
#include "tests/core/probe/probe.h"
#include "primitives/core/dispatch.h"

#define IP_PROBE_VARIANTS(R, N, P, A) IP_DECLARE_VARIANTS(R, N, P)
#define IP_PROBE_DISPATCH(R, N, P, A) IP_DEFINE_DISPATCH(IP_API, R, N, P, A)
IP_PROBE_LIST(IP_PROBE_VARIANTS)
IP_PROBE_LIST(IP_PROBE_DISPATCH)
