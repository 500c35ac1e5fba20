#include "bench_common.h"

namespace ipbench {
void registerThreshold() {}
} // namespace ipbench
