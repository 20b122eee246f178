/*
 * Sums two noise layers into one paper height map; grit is blurred along rows before normalising,
 * which restores the spread the blur takes away.
 */
#include "media.h"

#include <algorithm>

namespace limnara::picturegen {

Plane PaperTooth(int w, int h, std::uint32_t seed) {
  Plane lumps = FractalNoise(w, h, std::max(1, w / 5), std::max(1, h / 5), 2, 0.5f, seed);
  Plane grit = WhiteNoise(w, h, seed * 977ull + 13ull);
  BoxBlurRows(grit, 1, true);
  Normalise(grit, 0.0, 1.0);
  Plane tooth(w, h);
  // Lumps and grit both at 1 give 0.5 + 0.17 * 1.4 = 0.738.
  for (std::size_t i = 0; i < tooth.v.size(); ++i)
    tooth.v[i] = Clamp01(0.5f + 0.17f * (0.8f * lumps.v[i] + 0.6f * grit.v[i]));
  return tooth;
}

}  // namespace limnara::picturegen
