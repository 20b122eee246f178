#pragma once
// Painting 4: rectangular brush strokes placed one by one by a random search where the
// painting differs most from the source, on small copies of the source that grow from a
// sixth of its size to full size, each kept stroke stamped with a textured brush.
#include <cstdint>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// A candidate stroke, and the best one of a pass.
struct TAngledRect {
  int X = 0;       // centre, at the working scale
  int Y = 0;
  int Length = 0;  // along Angle
  int Width = 0;   // across it
  double Angle = 0;  // whole degrees 0..359, clockwise on screen
  TColor Color = 0;  // the target's colour at (X, Y)
  int Left = 0, Right = 0, Top = 0, Bottom = 0;  // box as drawn, clipped to the target
};

// Draws a filled rotated rectangle with Polygon and returns the box of its four corners.
// length must not be 0.
void DrawAngledRect(double cx, double cy, double length, double width, double angleDeg, Bitmap& bmp,
                    TColor penColor, TColor brushColor, int& left, int& top, int& right, int& bottom);

// src (the target) and dst (the model) are the source, preview crop or retouch patch reduced
// by `scale`, of equal size; both come back at the size of the last working scale. A full run
// (preview false) paints into the main window's result; the preview paints into the preview
// result; the retouch brush (scale 1, preview true) gets the painting in dst.
//
// The routine refuses to start while the busy flag is set outside retouch mode, so a second
// run never starts inside a first one. The effect's own full-run wrapper passes ownRun: a
// batch sets the busy flag before it starts each file's run, and that run is this one.
void Painting4Strokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4,
                      int scale, bool preview, bool ownRun = false);

// The schedule of the search, as the routine uses it (n is the last iteration number).
namespace painting4 {
// 4 * TB5 + 1.
int LastIteration(int tb5);
// The preview's iteration count for a source displayed at w1 x h1: 1.1 times its share of
// the full run's, plus 5. A source shown smaller than 50 x 50 counts as 50 x 50.
int PreviewLastIteration(int n, int w1, int h1);
// The working scale iteration i moves to from `current`: unchanged once at 1.
int WorkingScale(int i, int n, int current);
struct BrushLengths {
  int minLen;
  int maxLen;
};
BrushLengths Lengths(int tb1, int tb2, int scale);
// Passes in iteration i: i * 18 div n + 3.
int Passes(int i, int n);
// Candidates per pass (the last candidate index plus one).
int Candidates(int i, int n, int tb4);
// Points measured per candidate when no error above 4800 is met (besides the first point,
// which is drawn but not measured).
int PointsTried(int i, int n);
// A candidate's length L.
int StrokeLength(int i, int n, BrushLengths lengths, int targetWidth);
}  // namespace painting4

}  // namespace limnara
