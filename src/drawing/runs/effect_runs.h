#pragma once
// The pixel half of "Draw!" and of the live preview, free of any window: the run wrapper of
// each effect and its row of the preview table. The windows add what is theirs (zoom, panes,
// history); the benchmark and the tests call these directly.
#include "drawing/runs/effect_table.h"
#include "effects/effect_context.h"

namespace limnara {

// The full-size run of `effect` on ctx.Form1's source (Image1) into its result (Image2), as
// the effect's wrapper does it, ending with Finalize. Returns false when the effect is not
// available (nothing is drawn then).
bool RunEffectWrapper(EffectContext& ctx, int effect);
bool EffectAvailable(int effect);

// Whether a crop or patch this size (the preview's 200 x 200 at 100 %, most retouch strokes) is
// worked on the calling thread alone: there the batched searches of the stroke and stamp
// effects end early at almost every batch, and each wake of the pool costs more than the rows
// it shares out.
bool WorkedAlone(int width, int height);

// One row of the preview table: computes pr (PreviewResult) from the crop c.
// Returns false when the effect is not available.
bool RunPreviewRow(EffectContext& ctx, int effect, Bitmap& c, Bitmap& pr);

// Whether `effect` merges the source with a result that is not the source's width. The
// previews then show the finishing alone, for this preview and what follows, until another
// effect is chosen.
bool MergeLacksItsResult(EffectContext& ctx, int effect);

// The live preview after its refusal checks: crops the source at the preview crop, runs the
// effect's row and shows the result in the 200 x 200 preview picture with its frame.
void ComputePreview(EffectContext& ctx);

// --- the frame every wrapper shares ---

// Step 1 and 2: the busy flag (unless the routine sets it itself) and the zoom at 100.
void BeginWrapper(EffectContext& ctx, bool setRunning = true);
// Step 3: "copy" makes the result a copy of the source, "white" fills it white, "centre"
// re-centres the panes.
void PrepareResult(EffectContext& ctx, bool copy, bool white, bool centre);
// Step 7: Finalize and clear the busy flag.
void EndWrapper(EffectContext& ctx);
// In place of step 7 when the run's pictures did not fit in memory: the display ends, the zoom
// returns to `zoom` and the memory message shows. The run ends as a cancelled one, never as a
// finished result.
void EndWrapperOutOfMemory(EffectContext& ctx, int zoom);

// The part of r of w x h around its centre, moved to r's top left, and r cut to that size:
// what a picture turned on a larger canvas keeps.
void CutCentre(Bitmap& r, int w, int h);

// s widened by 25 pixels on every side for the line screen, the margins filled from the
// neighbouring strips.
Bitmap PaddedForHalftone(const Bitmap& s);

// --- each effect's run and preview ---
// The effect table gives every effect its two (EffectRun and EffectPreview, see there): the
// full-size run, as the effect's wrapper does it, and the computation of its preview. Each file
// holds a tight family of effects.

// pencil_runs.cpp
void RunPencilSketch1(EffectContext& ctx);
void PreviewPencilSketch1(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPencilSketch2(EffectContext& ctx);
void PreviewPencilSketch2(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPencilSketch3(EffectContext& ctx);
void PreviewPencilSketch3(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPenInkSketch1(EffectContext& ctx);
void PreviewPenInkSketch1(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunOilPastelSketch(EffectContext& ctx);
void PreviewOilPastelSketch(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// sketch_runs.cpp
void RunPenInkSketch2(EffectContext& ctx);
void PreviewPenInkSketch2(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPencilSketch4(EffectContext& ctx);
void PreviewPencilSketch4(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPencilSketch5(EffectContext& ctx);
void PreviewPencilSketch5(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// watercolour_runs.cpp
void RunPainting1(EffectContext& ctx);
void PreviewPainting1(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPainting9(EffectContext& ctx);
void PreviewPainting9(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// region_runs.cpp
void RunPainting2(EffectContext& ctx);
void PreviewPainting2(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPainting5(EffectContext& ctx);
void PreviewPainting5(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPainting6(EffectContext& ctx);
void PreviewPainting6(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// brush_runs.cpp
void RunPainting3(EffectContext& ctx);
void PreviewPainting3(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPainting7(EffectContext& ctx);
void PreviewPainting7(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPainting8(EffectContext& ctx);
void PreviewPainting8(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// stroke_search_runs.cpp
void RunPainting4(EffectContext& ctx);
void PreviewPainting4(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunPainting10(EffectContext& ctx);
void PreviewPainting10(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// stylised_runs.cpp
void RunPixelation(EffectContext& ctx);
void PreviewPixelation(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunColoredDots(EffectContext& ctx);
void PreviewColoredDots(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunCartoon1(EffectContext& ctx);
void PreviewCartoon1(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunCartoon2(EffectContext& ctx);
void PreviewCartoon2(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunEmergence(EffectContext& ctx);
void PreviewEmergence(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunEmergence2(EffectContext& ctx);
void PreviewEmergence2(EffectContext& ctx, Bitmap& c, Bitmap& pr);

// photo_runs.cpp
void RunVivifyPhoto(EffectContext& ctx);
void PreviewVivifyPhoto(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunVintagePhoto(EffectContext& ctx);
void PreviewVintagePhoto(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunMergeSourceResult(EffectContext& ctx);
void PreviewMergeSourceResult(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunFrameTextureTextOnly(EffectContext& ctx);
void PreviewFrameTextureTextOnly(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunLinearHalftoning(EffectContext& ctx);
void PreviewLinearHalftoning(EffectContext& ctx, Bitmap& c, Bitmap& pr);
void RunAbstract(EffectContext& ctx);
void PreviewAbstract(EffectContext& ctx, Bitmap& c, Bitmap& pr);

}  // namespace limnara
