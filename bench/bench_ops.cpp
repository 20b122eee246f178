#include "bench_ops.h"

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"

namespace limnara::bench {

namespace {

[[maybe_unused]] int Arg(const std::vector<double>& args, std::size_t i, int fallback) {
  return i < args.size() ? static_cast<int>(args[i]) : fallback;
}

// In-place routines run on a copy of the source.
Operation InPlace(void (*routine)(Bitmap&)) {
  return [routine](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    dst.Assign(src);
    routine(dst);
  };
}

}  // namespace

const std::map<std::string, Operation>& Operations() {
  static const std::map<std::string, Operation> ops = {
      {"Soften", InPlace(Soften)},
      {"ApplyFinishing",
       [](EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
         ApplyFinishing(ctx, src, dst);
       }},
      {"Copy", [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) { dst.Assign(src); }},
  };
  return ops;
}

}  // namespace limnara::bench
