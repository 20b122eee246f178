// Geometry and resampling for the benchmark; --args in the routines' order after the pictures.
#include "bench_ops.h"
#include "effects/geometry.h"

namespace limnara::bench {

namespace {

// The target the caller sizes, kept from the previous repeat when it has the size already, so
// that repeats time the routine and not the allocation of a new picture.
void SizeTarget(Bitmap& dst, int w, int h) {
  if (dst.Width() != w || dst.Height() != h || dst.Format() != PixelFormat::pf24bit) dst = Bitmap(w, h);
}

}  // namespace

void AddGeometryOps(OperationTable& ops) {
  // The caller sizes the target: --args width,height.
  ops["ResizeBilinear"] = [](EffectContext&, const Bitmap& src, Bitmap& dst,
                             const std::vector<double>& args) {
    SizeTarget(dst, Arg(args, 0, src.Width() * 2), Arg(args, 1, src.Height() * 2));
    ResizeBilinear(src, dst);
  };
  ops["ResampleBilinear"] = [](EffectContext&, const Bitmap& src, Bitmap& dst,
                               const std::vector<double>& args) {
    SizeTarget(dst, Arg(args, 0, 200), Arg(args, 1, 200));
    ResampleBilinear(src, dst);
  };
  // --args x1,y1,x2,y2; the middle half of the picture by default.
  ops["CropBitmap"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    CopyBeforeTiming(src, dst);
    CropBitmap(dst, Arg(args, 0, src.Width() / 4), Arg(args, 1, src.Height() / 4),
               Arg(args, 2, src.Width() * 3 / 4), Arg(args, 3, src.Height() * 3 / 4));
  };
  ops["InvertColors"] = InPlace(InvertColors);
  // --args angle (degrees)
  ops["RotateToBoundingBox"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst,
                                  const std::vector<double>& args) {
    RotateToBoundingBox(ctx, src, dst, Arg(args, 0, 30));
  };
  // The source with alpha is made once per picture, outside the timed routine's work.
  ops["RotateToBoundingBoxAlpha"] = [](EffectContext&, const Bitmap& src, Bitmap& dst,
                                       const std::vector<double>& args) {
    static Bitmap withAlpha;
    if (withAlpha.Width() != src.Width() || withAlpha.Height() != src.Height()) {
      withAlpha = src;
      withAlpha.SetPixelFormat(PixelFormat::pf32bit);
    }
    RotateToBoundingBoxAlpha(withAlpha, dst, Arg(args, 0, 30));
  };
  ops["RotateKeepingSize"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst,
                                const std::vector<double>& args) {
    if (dst.Empty()) dst = Bitmap(src.Width(), src.Height());
    RotateKeepingSize(ctx, src, dst, Arg(args, 0, 40));
  };
  // --args direction (below 1 counter-clockwise)
  ops["RotateQuarterCopy"] = [](EffectContext&, const Bitmap& src, Bitmap& dst,
                                const std::vector<double>& args) {
    RotateQuarterCopy(Arg(args, 0, 1), src, dst);
  };
  // --args angle (90 clockwise, anything else counter-clockwise)
  ops["RotateQuarter"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    CopyBeforeTiming(src, dst);
    RotateQuarter(dst, Arg(args, 0, 90));
  };
}

}  // namespace limnara::bench
