// Neighbourhood filters for the benchmark.
#include "bench_ops.h"
#include "effects/neighbourhood_filters.h"

namespace limnara::bench {

void AddFilterOps(OperationTable& ops) {
  ops["Sharpen"] = InPlace(Sharpen);
  ops["Soften"] = InPlace(Soften);
  ops["BoxBlur"] = InPlace(BoxBlur);
}

}  // namespace limnara::bench
