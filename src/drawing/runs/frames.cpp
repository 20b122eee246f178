/*
 * Puts a frame around a finished picture and draws the small preview of each style. For picture
 * frames a number selects a frame picture, which comes from a one-entry cache or from disk; its
 * light opening is measured, the frame is scaled to fit the picture, and the main window's size
 * and zoom follow. The triptych also builds a new bitmap that replaces the one passed in, while
 * brushstroke bands are painted in place, so a later band picks up what an earlier one left in the
 * corners. The preview goes through the same cache, tint, triptych and band code, so a change to
 * those shows in both places.
 */
#include "drawing/runs/frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "effects/geometry.h"
#include "imageio/picture_files.h"
#include "painting/random_brush_strokes.h"

namespace limnara {

namespace {

// The bytes lie blue, green, red, and the value has blue on top: bytes F0, 10, 20 give 0xF01020.
inline TColor ColourValueAt(const std::uint8_t* p) {
  return static_cast<TColor>(p[2]) | (static_cast<TColor>(p[1]) << 8) | (static_cast<TColor>(p[0]) << 16);
}

std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A dark frame of an eighth of each side around a white opening: what a frame picture that
// could not be read turns into, so a broken installation still frames.
Bitmap StandInFrame(const ProgramPictureInfo& info) {
  Bitmap bmp(info.width, info.height);
  bmp.Fill(RGB(40, 40, 40));
  Canvas& c = bmp.canvas();
  c.Brush.Color = clWhite;
  c.Brush.Style = BrushStyle::bsSolid;
  // The border must stay under a quarter of the side, where MeasureFrameOpening starts its walks.
  // At 800 x 600 it is 100 and 75 pixels, and the walks start at column 200 and row 150, inside
  // the white.
  c.FillRect({info.width / 8, info.height / 8, info.width - info.width / 8, info.height - info.height / 8});
  return bmp;
}

// One entry, with an empty name while nothing is kept.
struct FrameCache {
  std::string fileName;
  Bitmap picture;
};

FrameCache& Cache() {
  static FrameCache cache;
  return cache;
}

}  // namespace

// A point outside the bitmap counts as not light, which ends a walk at the edge. The comparison is
// on the whole number, so pure blue (0xFF0000) is light while pure yellow (0x00FFFF) is not.
bool IsLightPixel(const Bitmap& bmp, int x, int y) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return false;
  return ColourValueAt(bmp.ScanLine(y) + x * bmp.BytesPerPixel()) >= kLightColourValue;
}

// From 8 on the number runs two behind the picture's name, so 8 gives Frame10 and 12 gives
// Frame14. These numbers are what the settings hold, so reordering the cases would change the
// frame a stored number stands for.
const ProgramPictureInfo& RealisticFramePicture(int number) {
  switch (number) {
    case 2: return pictures::Frame2;
    case 3: return pictures::Frame3;
    case 4: return pictures::Frame4;
    case 5: return pictures::Frame5;
    case 6: return pictures::Frame6;
    case 7: return pictures::Frame7;
    case 8: return pictures::Frame10;
    case 9: return pictures::Frame11;
    case 10: return pictures::Frame12;
    case 11: return pictures::Frame13;
    case 12: return pictures::Frame14;
    default: return pictures::Frame1;
  }
}

// Apart from Frame8 these pictures also serve the realistic style, which shares the cache. The
// kept bitmap must therefore stay untinted.
const ProgramPictureInfo& ColoredFramePicture(int number) {
  switch (number) {
    case 2: return pictures::Frame2;
    case 3: return pictures::Frame8;
    case 4: return pictures::Frame6;
    case 5: return pictures::Frame7;
    default: return pictures::Frame1;
  }
}

// The reference points into the one cache entry, so a call for another picture changes what it
// refers to. Finish with it, or copy it, before asking for the next.
const Bitmap& FramePictureBitmap(const ProgramPictureInfo& info) {
  FrameCache& cache = Cache();
  if (cache.fileName == info.fileName && !cache.picture.Empty()) return cache.picture;
  // The entry is emptied before loading and named last, so an exception that gets past the handler
  // cannot leave a name beside the wrong picture.
  cache.fileName.clear();
  cache.picture = Bitmap();
  Bitmap bmp;
  try {
    if (ProgramPictureExists(info)) bmp = LoadProgramPicture(info);
  } catch (const PictureError&) {
    bmp = Bitmap();
  }
  if (bmp.Empty()) bmp = StandInFrame(info);
  bmp.SetPixelFormat(PixelFormat::pf24bit);
  cache.picture = std::move(bmp);
  cache.fileName = std::string(info.fileName);
  return cache.picture;
}

// Each walk starts a quarter in from its side and moves outward while the pixels stay light. In a
// frame 800 wide with borders of 100, the left walk goes from 200 to 100 and gives c = 100; the
// right one goes from 600 to 699 and gives d = 800 - 699 - 3 = 98. A walk whose first pixel is not
// light leaves its value at 0.
FrameOpening MeasureFrameOpening(const Bitmap& f) {
  FrameOpening o;
  const int fw = f.Width(), fh = f.Height();
  if (fw <= 0 || fh <= 0) return o;
  const int midRow = fh / 2, midColumn = fw / 2;
  for (int x = fw / 4; IsLightPixel(f, x, midRow) && x > 0; --x) o.c = x;
  for (int x = fw - fw / 4; IsLightPixel(f, x, midRow) && x < fw - 1; ++x) o.d = fw - x - 3;
  for (int y = fh / 4; IsLightPixel(f, midColumn, y) && y > 0; --y) o.g = y;
  for (int y = fh - fh / 4; IsLightPixel(f, midColumn, y) && y < fh - 1; ++y) o.h = fh - y - 3;
  return o;
}

void AddColourOffsets(Bitmap& bmp, const std::array<int, 3>& offsets) {
  if (offsets[0] == 0 && offsets[1] == 0 && offsets[2] == 0) return;
  const int bpp = bmp.BytesPerPixel();
  // Per channel a table, so a big frame picture costs one look-up per byte.
  std::array<std::array<std::uint8_t, 256>, 3> table{};
  // Results are clamped, not wrapped: with an offset of 20, 100 becomes 120 and 250 becomes 255.
  for (int v = 0; v < 256; ++v) {
    table[0][v] = Clamp255(v + offsets[2]);  // blue byte first
    table[1][v] = Clamp255(v + offsets[1]);
    table[2][v] = Clamp255(v + offsets[0]);
  }
  for (int y = 0; y < bmp.Height(); ++y) {
    std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += bpp) {
      p[0] = table[0][p[0]];
      p[1] = table[1][p[1]];
      p[2] = table[2][p[2]];
    }
  }
}

// Width and height are scaled separately, so the frame stretches to the picture's proportions and
// the picture is not resized. With c = 100 and d = 98 in a frame 800 wide, m is 602; a picture
// 1200 wide gives v = 39867, a frame 1594 wide and the picture at column 199. As d and h are two
// less than the borders, the picture laps slightly over the right and bottom border and leaves no
// light gap. The early returns leave p as it was.
void PutInFramePicture(Bitmap& p, Bitmap frame, const std::array<int, 3>* offsets) {
  frame.SetPixelFormat(PixelFormat::pf24bit);
  if (frame.Empty() || p.Empty()) return;
  // Turning comes before measuring, because the opening's columns and rows are those of the turned
  // frame.
  if (p.Width() < p.Height() && frame.Width() > frame.Height()) RotateQuarter(frame, 90);
  const int fw = frame.Width(), fh = frame.Height();
  const FrameOpening o = MeasureFrameOpening(frame);
  const int m = fw - (o.c + o.d), r = fh - (o.g + o.h);
  // The walks stop a quarter in, so the opening is at least half the frame: m and r are
  // positive. Products in 64 bits: a large photo times 20000 passes 2^31 once scaled.
  const std::int64_t v = static_cast<std::int64_t>(p.Width()) * 20000 / m;
  const std::int64_t b = static_cast<std::int64_t>(p.Height()) * 20000 / r;
  const std::int64_t nw = fw * v / 20000, nh = fh * b / 20000 - 1;
  // A picture too small to give the frame a pixel, or one whose frame would pass the picture
  // limits, stays unframed.
  if (nw < 1 || nh < 1 || nw > kMaxPictureSide || nh > kMaxPictureSide ||
      !Bitmap::SizeAllowed(static_cast<int>(nw), static_cast<int>(nh)))
    return;
  // Tinting before the measurement could push border or opening colours across the light limit and
  // move the opening.
  if (offsets) AddColourOffsets(frame, *offsets);
  Bitmap n(static_cast<int>(nw), static_cast<int>(nh));
  ResizeBilinear(frame, n);
  n.canvas().Draw(static_cast<int>(o.c * v / 20000), static_cast<int>(o.g * b / 20000), p);
  p = std::move(n);
}

namespace {

// Runs even when the picture stayed unframed; the result size is then that of the unchanged
// picture.
void FinishPictureFrame(EffectContext& ctx, Bitmap& p) {
  ctx.Form1.ResultWidth = p.Width();
  ctx.Form1.ResultHeight = p.Height();
  ctx.Form1.SetZoom(100);
  ctx.Form1.CenterImages();
}

}  // namespace

void AddFrame(EffectContext& ctx, Bitmap& p, int number) {
  PutInFramePicture(p, FramePictureBitmap(RealisticFramePicture(number)), nullptr);
  FinishPictureFrame(ctx, p);
}

void AddColorFrame(EffectContext& ctx, Bitmap& p, int number, const std::array<int, 3>& offsets) {
  PutInFramePicture(p, FramePictureBitmap(ColoredFramePicture(number)), &offsets);
  FinishPictureFrame(ctx, p);
}

// The diagonal decides which edge shades a pixel: dx 5, dy 2 is lowered by 8 * (10 - 2) = 64 from
// the top edge, and dx 2, dy 5 by the same 64 from the left. Distances count from the given edges
// even where these lie outside the bitmap. A second call on the same rectangle darkens it further.
void ShadePanelEdges(Bitmap& p, int left, int top, int right, int bottom) {
  // Only the first 11 rows and columns of the rectangle are lowered; the rest is left alone.
  const int bpp = p.BytesPerPixel();
  const int x1 = std::min(right, p.Width()), y1 = std::min(bottom, p.Height());
  for (int y = std::max(top, 0); y < y1; ++y) {
    const int dy = y - top;
    std::uint8_t* row = p.ScanLine(y);
    // Below the eleventh row just the left edge still shades, so the walk stops after 11 columns.
    const int xEnd = dy <= 10 ? x1 : std::min(x1, left + 11);
    for (int x = std::max(left, 0); x < xEnd; ++x) {
      const int dx = x - left;
      int lower = 0;
      if (dy <= 10 && dx > dy)
        lower = 8 * (10 - dy);
      else if (dx <= 10 && dy >= dx)
        lower = 8 * (10 - dx);
      if (lower == 0) continue;
      std::uint8_t* px = row + x * bpp;
      for (int k = 0; k < 3; ++k) px[k] = Clamp255(px[k] - lower);
    }
  }
}

// A picture 302 x 200 with margin 20 and distance 10 gives a bitmap of 341 x 220 with panels 100
// wide at columns 10, 120 and 230; source columns 300 and 301 are dropped. The panels are shaded
// in the new bitmap, and p is replaced after the last one has been cut from it.
void MakeHorizontalTriptych(Bitmap& p, int margin, int distance, TColor fill) {
  const int pw = p.Width(), ph = p.Height();
  Bitmap t(std::max(1, pw + 2 * distance + margin - 1), std::max(1, ph + margin));
  t.Fill(fill);
  const int a = margin / 2, w = pw / 3;
  for (int k = 0; k < 3; ++k) {
    const int x0 = a + k * (w + distance);
    t.canvas().BitBlt(x0, a, w, ph - 1, p, k * w, 0);
    ShadePanelEdges(t, x0, a, x0 + w, a + ph);
  }
  p = std::move(t);
}

// Rounded down to an even number so that its half is exact, and at least 10: margin 151 gives 150,
// margin 6 gives 10.
int BrushstrokeBandThickness(int margin) { return std::max(2 * (margin / 2), 10); }

// The strokes are computed from a copy of the band onto a separate bitmap of the fill colour, then
// mixed back into bmp row by row.
void PaintBrushstrokeBand(EffectContext& ctx, Bitmap& bmp, StrokeBand band, int thickness) {
  const int w = bmp.Width(), h = bmp.Height();
  const bool horizontal = band == StrokeBand::Top || band == StrokeBand::Bottom;
  const int across = horizontal ? h : w;
  // A band thicker than the picture keeps its place (its rows count from the band's own
  // start) and is cut to the picture.
  const int start = (band == StrokeBand::Top || band == StrokeBand::Left) ? 0 : across - thickness;
  // For a bottom band of 150 on a picture 100 high, start is -50 and rows 0 to 99 are painted,
  // with r running from 50 to 149, so the fade keeps its place.
  const int first = std::max(start, 0), last = std::min(start + thickness, across);
  if (last <= first || w <= 0 || h <= 0) return;
  const int half = thickness / 2;
  TRect area = horizontal ? Rect(0, first, w, last) : Rect(first, 0, last, h);
  Bitmap strip(area.Width(), area.Height());
  strip.canvas().BitBlt(0, 0, strip.Width(), strip.Height(), bmp, area.left, area.top);
  Bitmap strokes(strip.Width(), strip.Height());
  strokes.Fill(ctx.Form4.FrameFillColor);
  // At thickness 150 this is 70 for top and bottom and 68 for the sides; the caps are reached at
  // 300 and 246.
  const int minSize = horizontal ? std::min(thickness / 3 + 20, 120) : std::min(thickness / 3 + 18, 100);
  const int count = horizontal ? 40 : 55;
  const int precision = horizontal ? 190 : 230;
  RandomBrushStrokes(ctx, strip, strokes, minSize, 150, count, 0, precision);
  // Still set on return; Finalize and DrawFramePreview clear it once their bands are done.
  ctx.Form1.Running = true;
  // The strokes cover the outer part of the band; over 20 rows the picture shows through in
  // steps of 5 % until it is whole.
  const bool outerFirst = band == StrokeBand::Top || band == StrokeBand::Left;
  // At thickness 150, half is 75. A top or left band is pure stroke up to r = 76, then blends from
  // d = 2 (10 % picture) at 77 to d = 20 (100 %) at 95. A bottom or right band runs the other way:
  // pure stroke above 75, and d rises from 0 at 75 to 20 at 55. d is set just for a blend.
  auto rule = [&](int r, int& d) {  // 0 picture, 1 stroke, 2 blend with d
    if (outerFirst) {
      if (r <= half + 1) return 1;
      if (r <= half + 20) {
        d = r - half;
        return 2;
      }
      return 0;
    }
    if (r > half) return 1;
    if (r >= half - 20) {
      d = half - r;
      return 2;
    }
    return 0;
  };
  const int bpp = bmp.BytesPerPixel(), sbpp = strokes.BytesPerPixel();
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint8_t* out = bmp.ScanLine(y);
    const std::uint8_t* s = strokes.ScanLine(y - area.top);
    for (int x = area.left; x < area.right; ++x) {
      const int r = (horizontal ? y : x) - start;
      int d = 0;
      const int kind = rule(r, d);
      // In a horizontal band r is the same along the whole row, so the row can end here; in a
      // vertical band the columns after this one may still need paint.
      if (kind == 0) {
        if (horizontal) break;
        continue;
      }
      std::uint8_t* px = out + x * bpp;
      const std::uint8_t* sp = s + (x - area.left) * sbpp;
      // With d = 10 both sides count half: picture 200 and stroke 100 give 150.
      for (int k = 0; k < 3; ++k)
        px[k] = kind == 1 ? sp[k] : static_cast<std::uint8_t>((px[k] * 5 * d + sp[k] * (100 - 5 * d)) / 100);
    }
  }
}

namespace {

void FillArea(Bitmap& bmp, const TRect& r, TColor colour) {
  Canvas& c = bmp.canvas();
  c.Brush.Style = BrushStyle::bsSolid;
  c.Brush.Color = colour;
  c.FillRect(r);
}

// The first pixel that is not light, walking from (x, y) by (dx, dy); 0 when there is none.
int FirstDark(const Bitmap& bmp, int x, int y, int dx, int dy) {
  // A dark pixel at coordinate 0 gives the same 0 as finding none; the preview then starts the
  // opening at the edge.
  while (x >= 0 && y >= 0 && x < bmp.Width() && y < bmp.Height()) {
    if (!IsLightPixel(bmp, x, y)) return dx != 0 ? x : y;
    x += dx;
    y += dy;
  }
  return 0;
}

}  // namespace

bool DrawFramePreview(EffectContext& ctx, Bitmap& preview, const FrameSettings& s, const FramePreviewHooks& hooks) {
  preview.SetSize(200, 200);
  const Bitmap& source = ctx.Form1.Image1();
  const TColor fill = ctx.Form4.FrameFillColor;
  const int m = s.margin, half = m / 2;
  Canvas& c = preview.canvas();
  switch (s.style) {
    case kSolidFrame:
    case kLinedFrame:
    case kBrushstrokeFrame:
      FillArea(preview, {0, 0, 200, 200}, s.style == kBrushstrokeFrame ? clBlack : RGB(128, 128, 128));
      // The bars start at 2, leaving the outer two pixels to the border drawn last, and reach two
      // pixels under the picture drawn next. With margin 150 the picture starts at 75 and the
      // frame line lies at 73.
      FillArea(preview, {2, 2, 200, half + 2}, fill);
      FillArea(preview, {2, 2, half + 2, 200}, fill);
      c.Draw(half, half, source);
      if (s.style == kLinedFrame) {
        c.Pen.Color = ctx.Form4.FrameLineColor;
        c.Pen.Style = PenStyle::psSolid;
        c.MoveTo(half - 2, half - 2);
        c.LineTo(200, half - 2);
        c.MoveTo(half - 2, half - 2);
        c.LineTo(half - 2, 200);
      }
      if (s.style == kBrushstrokeFrame) {
        // The plain mat is shown first, because the strokes take a while.
        if (hooks.repaint) hooks.repaint();
        ctx.ProcessMessages();
        // From margin 350 up, where at most 25 pixels of the picture remain visible, the plain mat
        // stands without strokes.
        if (m < 350) {
          ctx.Form1.QuietRun = true;
          ctx.Form1.Running = true;
          const int thickness = BrushstrokeBandThickness(m);
          // The preview shows the top-left corner, so the bottom and right bands are left out.
          for (StrokeBand band : {StrokeBand::Top, StrokeBand::Left}) {
            if (hooks.closing && hooks.closing()) {
              // Both flags must be cleared on this way out too, or the main window would still
              // count as running.
              ctx.Form1.Running = false;
              ctx.Form1.QuietRun = false;
              return false;
            }
            PaintBrushstrokeBand(ctx, preview, band, thickness);
          }
          ctx.ProcessMessages();
          ctx.Form1.Running = false;
          ctx.Form1.QuietRun = false;
        }
      }
      break;
    case kRealisticFrame:
    case kColoredFrame: {
      const ProgramPictureInfo& info = s.style == kRealisticFrame ? RealisticFramePicture(s.realisticPicture)
                                                                  : ColoredFramePicture(s.colouredPicture);
      c.StretchDraw({0, 0, 700, 700}, FramePictureBitmap(info));
      const int top = FirstDark(preview, 180, 199, 0, -1);
      const int left = FirstDark(preview, 199, 180, -1, 0);
      // Tinted after the two walks, for the reason given in PutInFramePicture; the mat then covers
      // the tinted opening.
      if (s.style == kColoredFrame) AddColourOffsets(preview, s.offsets);
      FillArea(preview, {left, top, 200, 200}, fill);
      c.Draw(left + half, top + half, source);
      break;
    }
    case kTriptychFrame: {
      const std::int64_t wt = 2 * static_cast<std::int64_t>(m) + source.Width() + 2 * s.panelDistance;
      const std::int64_t ht = 2 * static_cast<std::int64_t>(m) + source.Height();
      // A light fill gets a grey ground so that it stands out; as with light pixels, the blue byte
      // dominates the comparison.
      FillArea(preview, {0, 0, 200, 200}, fill >= 0xA279C0 ? RGB(128, 128, 128) : clWhite);
      // MakeHorizontalTriptych replaces its argument, so it gets a bitmap of its own and not the
      // main window's source.
      Bitmap triptych(source);
      triptych.SetPixelFormat(PixelFormat::pf24bit);
      MakeHorizontalTriptych(triptych, m, s.panelDistance, fill);
      if (wt <= 0 || ht <= 0) break;
      TRect target;
      // The longer side takes the full 200 and the other is centred: 1000 by 500 gives a = 50 and
      // a target from row 50 to row 150.
      if (wt >= ht) {
        const int a = static_cast<int>(std::floor(200.0 * static_cast<double>(ht) / static_cast<double>(wt))) / 2;
        target = {0, 100 - a, 200, 100 + a};
      } else {
        const int a = static_cast<int>(std::floor(200.0 * static_cast<double>(wt) / static_cast<double>(ht))) / 2;
        target = {100 - a, 0, 100 + a, 200};
      }
      FillArea(preview, target, fill);
      c.StretchDraw(target, triptych);
      break;
    }
    default:
      break;
  }
  DrawPreviewFrame(c);
  return true;
}

// The clear brush keeps Rectangle from filling the preview. Right and bottom are exclusive, so the
// lines fall on pixels 0 and 199, then 1 and 198. The pen is left black and solid.
void DrawPreviewFrame(Canvas& c) {
  c.Pen.Color = clBlack;
  c.Pen.Style = PenStyle::psSolid;
  const BrushStyle brush = c.Brush.Style;
  c.Brush.Style = BrushStyle::bsClear;
  c.Rectangle(0, 0, 200, 200);
  c.Rectangle(1, 1, 199, 199);
  c.Brush.Style = brush;
}

}  // namespace limnara
