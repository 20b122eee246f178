#pragma once
// The frames the finishing step puts around a result: picture frames drawn from the program's
// frame pictures, the horizontal triptych, the shaded panel edges, the brushstroke bands, and
// the small preview of the frames window. Free of any window: the frames window and the
// benchmark both draw through these.
#include <array>
#include <functional>

#include "effects/effect_context.h"
#include "effects/program_pictures.h"
#include "gfx/bitmap.h"

namespace limnara {

// The frame settings the frames window edits (the colours live in ctx.Form4's FrameFillColor
// and FrameLineColor, where the routines read them too).
struct FrameSettings {
  bool addFrame = false;  // "Add frame" of the drawing-parameters window
  int style = 1;          // 0 solid, 1 lined, 2 realistic, 3 coloured, 4 triptych, 5 brushstrokes
  int margin = 150;       // 0..1000
  int realisticPicture = 1;  // 1..12
  int colouredPicture = 1;   // 1..5
  std::array<int, 3> offsets{};  // red, green, blue, -255..255, added to the coloured frame
  int panelDistance = 75;        // 0..500
};

enum FrameStyleIndex { kSolidFrame = 0, kLinedFrame, kRealisticFrame, kColoredFrame, kTriptychFrame, kBrushstrokeFrame };

// A colour value (red in the low byte) of at least $D2F000 is "light": the opening of a frame
// picture. The test is dominated by the blue byte.
constexpr TColor kLightColourValue = 0xD2F000;
bool IsLightPixel(const Bitmap& bmp, int x, int y);

// The pictures behind the numbers of the two frame styles; any other number is picture 1.
const ProgramPictureInfo& RealisticFramePicture(int number);
const ProgramPictureInfo& ColoredFramePicture(int number);
// The picture read at its natural size, 24-bit. The last one read is kept, since the preview
// and the finishing step ask for the same one again and again; a missing file gives a plain
// dark frame around a white opening of the declared size.
const Bitmap& FramePictureBitmap(const ProgramPictureInfo& info);

// The opening of a frame picture, measured along its middle row and column: c and g are the
// first light column and row inside it, d and h the right and bottom border widths less two.
struct FrameOpening {
  int c = 0, d = 0, g = 0, h = 0;
};
FrameOpening MeasureFrameOpening(const Bitmap& frame);

// Replaces p (24-bit) by the frame picture scaled so that its opening takes p at p's own size,
// p drawn into it. The frame is tinted by the offsets after the opening is measured; it is
// turned a quarter clockwise first when p is portrait and the frame landscape.
void PutInFramePicture(Bitmap& p, Bitmap frame, const std::array<int, 3>* offsets);
// The two picture-frame styles on the main window's result: p framed, the result size taken
// from it, the zoom at 100 and the panes centred.
void AddFrame(EffectContext& ctx, Bitmap& p, int number);
void AddColorFrame(EffectContext& ctx, Bitmap& p, int number, const std::array<int, 3>& offsets);

// Adds the offsets to the red, green and blue channels of every pixel, each kept in 0..255.
void AddColourOffsets(Bitmap& bmp, const std::array<int, 3>& offsets);

// p becomes three panels cut from it side by side, distance apart, on a margin of the fill
// colour; the last row and the columns beyond three equal panels are left out.
void MakeHorizontalTriptych(Bitmap& p, int margin, int distance, TColor fill);
// Inner shadow along the top and left edges of the rectangle (right and bottom exclusive):
// 80 at the edge, 8 less per pixel inward over 10 pixels, mitred on the diagonal.
void ShadePanelEdges(Bitmap& p, int left, int top, int right, int bottom);

// The brushstroke frame: the band thickness for a margin, and one band of bmp repainted as
// brush strokes on the fill colour that run out into the picture.
enum class StrokeBand { Top, Bottom, Left, Right };
int BrushstrokeBandThickness(int margin);
void PaintBrushstrokeBand(EffectContext& ctx, Bitmap& bmp, StrokeBand band, int thickness);

// The 200 x 200 preview of the frames window: the top-left corner of the source in its frame,
// the whole triptych for style 4. `repaint` shows the preview so far (the brushstroke preview
// is slow) and `closing` tells that the window is closing, which ends the brushstroke preview
// before its next band. Returns false when it ended that way (no border drawn then).
struct FramePreviewHooks {
  std::function<void()> repaint;
  std::function<bool()> closing;
};
bool DrawFramePreview(EffectContext& ctx, Bitmap& preview, const FrameSettings& settings,
                      const FramePreviewHooks& hooks = {});

// The black double line around a 200 x 200 preview picture, the frames window's and the live
// preview's; the pen position and the brush stay as they were.
void DrawPreviewFrame(Canvas& c);

}  // namespace limnara
