// Geometry and resampling for the benchmark.
#include "bench_ops.h"
#include "effects/geometry.h"

namespace limnara::bench {

void AddGeometryOps(OperationTable& ops) {
  // The caller sizes the target: --args width,height.
  ops["ResizeBilinear"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst = Bitmap(Arg(args, 0, src.Width() * 2), Arg(args, 1, src.Height() * 2));
    ResizeBilinear(src, dst);
  };
  ops["ResampleBilinear"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst = Bitmap(Arg(args, 0, 200), Arg(args, 1, 200));
    ResampleBilinear(src, dst);
  };
}

}  // namespace limnara::bench
