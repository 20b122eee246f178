// Median filters and histogram equalisation for the benchmark.
#include "bench_ops.h"

namespace limnara::bench {

void AddMedianOps(OperationTable& ops) {
  (void)ops;
}

}  // namespace limnara::bench
