#pragma once
// The sprite-brush stroke engine and Painting 8, the expressive brushstrokes drawn with it.
#include <atomic>
#include <memory>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// How one call of PaintBrushstrokes shows its progress; its caller knows which part of its own
// run the call is. The default shows nothing.
struct BrushProgressPlan {
  // Outside the preview: the phases of the progress bar, out of `passes`, that the stroke
  // search and the restamping fill; 0 leaves the bar alone during that phase.
  int searchPass = 0;
  int restampPass = 0;
  int passes = 4;
  // In the preview: the canvas is shown as it grows, and with `previewBar` the progress line
  // runs along the preview's bottom as well (three quarters for the search, the last quarter
  // for the restamping).
  bool showInPreview = false;
  bool previewBar = false;
};

// Paints over dst (same size as src, neither cleared nor resized) with one brush mark in ten
// orientations, filled with the mean colour of src under it. Pass 1 uses brush cell (1, 2) of
// the brush sheet, any other pass cell (1, 7). Seeds the generator with 1969.
void PaintBrushstrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int strokesPerCell, int range,
                       int pass, const BrushProgressPlan& plan = {});

// The strokes of one PaintBrushstrokes call, decided and waiting to be painted: their places,
// colours and draws depend on the source alone, so a caller that needs the generator's state
// after the call can go on before they are painted.
class PlannedBrushstrokes {
 public:
  struct Strokes;
  PlannedBrushstrokes();
  explicit PlannedBrushstrokes(std::unique_ptr<Strokes> strokes);
  ~PlannedBrushstrokes();
  PlannedBrushstrokes(PlannedBrushstrokes&&) noexcept;
  PlannedBrushstrokes& operator=(PlannedBrushstrokes&&) noexcept;

  // Paints them onto the picture they were planned for, byte for byte as PaintBrushstrokes
  // would have, without a look at the windows or the generator, so on any thread. False when
  // `stop` was seen set (part of them painted).
  bool Paint(const std::atomic<bool>& stop);

 private:
  std::unique_ptr<Strokes> strokes_;
};

// PaintBrushstrokes up to its painting: its draws, messages and cancel tests of the search in
// their places (no restamping progress; the search's progress as `plan.searchPass`), with dst
// kept as it is and its strokes left in `planned`. Dst must outlive `planned` and keep its
// size; src may go. False when cancelled (nothing to paint).
bool PlanBrushstrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int strokesPerCell, int range,
                      int pass, const BrushProgressPlan& plan, PlannedBrushstrokes& planned);

// Painting 8. Raises src's contrast in place first, so callers pass a copy; dst holds the
// starting canvas (a copy of the picture) and receives the painting.
void ExpressivePainting(EffectContext& ctx, Bitmap& src, Bitmap& dst);

}  // namespace limnara
