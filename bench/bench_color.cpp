#include "bench_common.h"

namespace ipbench {
void registerColor() {}
} // namespace ipbench
