#include "bench_common.h"

namespace ipbench {
void registerArith() {}
} // namespace ipbench
