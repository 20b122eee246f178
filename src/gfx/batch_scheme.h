#pragma once
// The pieces of the batched trial loops (strokes, stamps, shapes, blobs) that are not a cell
// map (gfx/batch_cells.h), a batch's length (gfx/batch_length.h) or its tally
// (gfx/trial_tally.h): where the generator stood around each trial drawn ahead, so that a batch
// can end anywhere with the generator put back; where its later draws will land, so that their
// pixels can be asked for ahead; the laying of waiting strokes in bands of rows; and the picture
// size below which a loop keeps to the calling thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

// The generator's state before each trial of a batch drawn ahead in order, and after the last.
// A trial taken leaves the generator where the serial loop's trial would (After); a batch cut
// before trial i, whose trials from i on read what an earlier one changed, puts it back where
// the serial loop draws trial i (CutBefore), and the next batch draws again from there.
class DrawnSeeds {
 public:
  // Begins a batch, the generator where its first trial is drawn.
  void Begin() {
    seeds_.clear();
    seeds_.push_back(RandSeed);
  }
  // One more trial drawn; the generator is where the next one is drawn.
  void Drawn() { seeds_.push_back(RandSeed); }
  std::size_t Count() const { return seeds_.size() - 1; }

  std::uint32_t Before(std::size_t i) const { return seeds_[i]; }
  std::uint32_t After(std::size_t i) const { return seeds_[i + 1]; }
  void CutBefore(std::size_t i) const { RandSeed = seeds_[i]; }

 private:
  std::vector<std::uint32_t> seeds_{0};
};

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

// Lays waiting strokes side by side in bands of `bandRows` rows, counted from row 0, over rows
// top..bottom (inclusive) of a picture `height` rows high: layRows(lo, hi) lays, in their order,
// the parts of the strokes in rows lo..hi-1, a whole number of bands. Each pixel sees the strokes
// that reach it in their order, whatever the bands, so the bytes are those of laying them one
// by one; only the bands the strokes reach are handed out, so that a few strokes are shared
// among all the threads.
template <typename LayRows>
void LayInBands(int top, int bottom, int height, int bandRows, LayRows&& layRows) {
  if (top > bottom) return;
  const int firstBand = top / bandRows, bands = bottom / bandRows + 1 - firstBand;
  ParallelFor(bands, 1, [&](int begin, int end) {
    layRows((firstBand + begin) * bandRows, std::min(height, (firstBand + end) * bandRows));
  });
}

// Picture areas from which a loop's parallel parts pay for waking the pool. Below them its
// rounds are too short, or meet the rounds before them too often, and the calling thread works
// alone (`CallingThreadAlone`).
// Strokes laid in rounds, scored in batches or drawn ahead (Paintings 2, 7 and 10): below about
// half a megapixel most strokes of a round or batch meet the ones before them.
constexpr std::int64_t kStrokeRoundsSideBySide = std::int64_t{1} << 19;
// The oil pastel's batches of stamps: below about a megapixel most of them end early at a kept
// stamp that a later attempt meets.
constexpr std::int64_t kStampBatchesSideBySide = std::int64_t{1} << 20;

// Whether a picture of width x height lies below `sideBySideFrom` pixels.
constexpr bool WorkAlone(int width, int height, std::int64_t sideBySideFrom) {
  return static_cast<std::int64_t>(width) * height < sideBySideFrom;
}

}  // namespace limnara
