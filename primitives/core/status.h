// The status table behind ippGetStatusString, for code that lists every status.
#ifndef IP_CORE_STATUS_H
#define IP_CORE_STATUS_H

#include "primitives/core/internal.h"

struct IpStatusText {
    IppStatus code;
    const char* text;
};

IP_BEGIN_C
// The entries in ascending order of code; *count receives their number.
IP_HIDDEN const struct IpStatusText* ip_status_table(int* count);
IP_END_C

#endif
