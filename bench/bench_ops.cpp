/*
 * Gathers the routines of each group into one table, built on the first call, where the runner
 * looks up the name it was given.
 */
#include "bench_ops.h"

#include "effects/effect_runtime.h"

namespace limnara::bench {

const OperationTable& Operations() {
  static const OperationTable ops = [] {
    OperationTable t;
    // The groups assign by name, so a name used twice keeps the later group's operation.
    AddRuntimeOps(t);
    AddGeometryOps(t);
    AddFilterOps(t);
    AddToneOps(t);
    AddMedianOps(t);
    AddIoOps(t);
    AddSourceOps(t);
    return t;
  }();
  return ops;
}

std::chrono::steady_clock::time_point& TimedPartBegins() {
  static std::chrono::steady_clock::time_point begins;
  return begins;
}

void AddRuntimeOps(OperationTable& ops) {
  // The copy is the work measured here, so the start time stays where the runner set it.
  ops["Copy"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) { dst.Assign(src); };
  // With the finishing options of the command line (--soften, --texture, --strength).
  ops["ApplyFinishing"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    ApplyFinishing(ctx, src, dst);
  };
}

}  // namespace limnara::bench
