#pragma once
// Cartoon 2: the picture flattened into areas of even colour where detail is weak, inked
// black along its strongest edges and lightened like a printed cartoon.
#include <vector>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Effect 18. Softens Src in place (callers pass a copy); Dst takes Src's size. Applies the
// paper texture itself, twice with the core's pass, and never reads "Soften edges".
void ColourInk(EffectContext& ctx, Bitmap& src, Bitmap& dst);
// The flattening, a first light ink pass and a paper pass; works on Src as scratch.
void ColourInkCore(EffectContext& ctx, Bitmap& src, Bitmap& dst);

// The ink kernel both ink effects find their edges with: 5 x 5, -1 everywhere except 30 at the
// centre and -5 two rows below it, applied to R + G + B of a 24-bit picture of at least 5 x 5.
class InkKernelRows {
 public:
  explicit InkKernelRows(const Bitmap& src);
  // The responses of row y (2 <= y <= height - 3) at columns 2..width - 3.
  const std::vector<int>& Row(int y);

 private:
  const Bitmap& src_;
  std::vector<int> column_;
  std::vector<int> response_;
};

}  // namespace limnara
