// PLACEHOLDER: replaced by the control-register routines.
#include "primitives/core/internal.h"
