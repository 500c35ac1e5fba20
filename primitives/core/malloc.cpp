// PLACEHOLDER: replaced by the aligned allocators.
#include "primitives/core/internal.h"
