// Tone adjustments for the benchmark; --args in the routines' order after the picture.
#include "bench_ops.h"
#include "effects/tone.h"

namespace limnara::bench {

void AddToneOps(OperationTable& ops) {
  // --args amount
  ops["EnhanceContrast"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst.Assign(src);
    EnhanceContrast(ctx, dst, Arg(args, 0, 25));
  };
  // --args amount
  ops["AdjustSaturation"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst.Assign(src);
    AdjustSaturation(ctx, dst, Arg(args, 0, 25));
  };
  // --args level,amount
  ops["ContrastAroundLevel"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst.Assign(src);
    ContrastAroundLevel(dst, Arg(args, 0, 127), Arg(args, 1, 50));
  };
  // --args amount
  ops["AdjustBrightness"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst.Assign(src);
    AdjustBrightness(dst, Arg(args, 0, 10));
  };
  // --args strength
  ops["LocalContrastBlocks"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst,
                                  const std::vector<double>& args) {
    dst.Assign(src);
    LocalContrastBlocks(ctx, dst, Arg(args, 0, 50));
  };
  // The picture passes through unchanged; the three averages land in the main window.
  ops["ComputeAverageColor"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    ComputeAverageColor(ctx, src);
    dst.Assign(src);
  };
  ops["VivifyColors"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    dst = Bitmap(src.Width(), src.Height());
    VivifyColors(src, dst);
  };
}

}  // namespace limnara::bench
