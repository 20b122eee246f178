#pragma once
// The pieces of the batched trial loops (strokes, stamps, shapes, blobs) that are not a cell
// map (gfx/batch_cells.h), a batch's length (gfx/batch_length.h) or its tally
// (gfx/trial_tally.h): where the generator's later draws will land, so that their pixels can be
// asked for ahead.
#include <cstdint>

#include "gfx/random.h"

namespace limnara {

// A place drawn from the generator: x first, then y.
struct DrawnPoint {
  int x, y;
};

// The point Random(width) and then Random(height) would give with the generator in `state`.
// The trial loops draw their places far apart on a large picture and wait on each one's pixels:
// the place some draws later (`RandomDrawsAhead(n)(RandSeed)`) is asked for now.
inline DrawnPoint PointDrawnFrom(std::uint32_t state, int width, int height) {
  const int x = RandomFrom(state, width);
  return {x, RandomFrom(state, height)};
}

}  // namespace limnara
