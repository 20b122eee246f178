// The source-modifications window's chain for the benchmark; --args brightness, contrast,
// saturation, blur/sharpen, median (the window's five sliders).
#include <utility>

#include "bench_ops.h"
#include "drawing/runs/source_modifications.h"

namespace limnara::bench {

namespace {

SourceModifications Sliders(const std::vector<double>& args) {
  return {Arg(args, 0, 20), Arg(args, 1, 20), Arg(args, 2, 20), Arg(args, 3, -5), Arg(args, 4, 9)};
}

}  // namespace

void AddSourceOps(OperationTable& ops) {
  // "Apply changes": the chain in place on the main window's source, as the window runs it; the
  // finished source is handed over as the result without a copy.
  ops["ModifySource"] = [](EffectContext& ctx, const Bitmap&, Bitmap& dst, const std::vector<double>& args) {
    Bitmap& source = ctx.Form1.Image1();
    ModifyPicture(ctx, source, Sliders(args));
    std::swap(source, dst);
  };
  // One preview tick: the 150 x 150 area at the first showing's place, the chain, the frame.
  ops["ModifySourcePreview"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst,
                                  const std::vector<double>& args) {
    CopyPreviewArea(src, 110, 0, 150, dst);
    ModifyPicture(ctx, dst, Sliders(args));
    DrawPreviewFrame(dst);
  };
}

}  // namespace limnara::bench
