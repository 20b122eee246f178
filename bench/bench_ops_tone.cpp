// Tone adjustments for the benchmark.
#include "bench_ops.h"

namespace limnara::bench {

void AddToneOps(OperationTable& ops) {
  (void)ops;
}

}  // namespace limnara::bench
