// PLACEHOLDER: replaced by the full status table.
#include "primitives/core/internal.h"
extern "C" IP_API const char* ippGetStatusString(IppStatus) { return "ippStsUnknownStatusCodeErr: Unknown Status Code"; }
