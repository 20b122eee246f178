// Neighbourhood filters for the benchmark.
#include "bench_ops.h"
#include "effects/neighbourhood_filters.h"

namespace limnara::bench {

void AddFilterOps(OperationTable& ops) {
  ops["Sharpen"] = InPlace(Sharpen);
  ops["Soften"] = InPlace(Soften);
  ops["BoxBlur"] = InPlace(BoxBlur);
  // --args strength; in place on one picture, as every caller runs it.
  ops["SharpenAdaptive"] = [](EffectContext&, const Bitmap& src, Bitmap& dst,
                              const std::vector<double>& args) {
    CopyBeforeTiming(src, dst);
    SharpenAdaptive(dst, dst, Arg(args, 0, 20));
  };
}

}  // namespace limnara::bench
