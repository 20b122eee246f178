#pragma once
// Drawing on a Bitmap with the pixel rules the effect routines were written against:
// pen width 1 (only ellipse outlines may be wider); a rectangle (l, t, r, b) covers columns
// l..r-1 and rows t..b-1; a line leaves out its end point; ellipses and polygons fill with the
// brush and outline with the pen, without anti-aliasing; stretching takes the nearest pixel;
// everything clips to the target.
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "gfx/colour.h"

namespace limnara {

class Bitmap;

struct TPoint {
  int x = 0;
  int y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const TRect&) const = default;
};

inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

// The pixels of a line from (x0, y0) to (x1, y1) in the order LineTo draws them (Bresenham,
// the end point left out), unclipped: plot(x, y) for each.
template <class Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, Plot&& plot) {
  const int dx = x0 < x1 ? x1 - x0 : x0 - x1, dy = -(y0 < y1 ? y1 - y0 : y0 - y1);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    plot(x0, y0);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Where the edge from a to b crosses the centre line sy of a row (a.y != b.y), and the first
// column whose centre lies right of a crossing: a fill's run goes from one crossing's column to
// the next one's.
inline double EdgeCrossing(TPoint a, TPoint b, double sy) {
  return a.x + (sy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
}
inline int CrossingColumn(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

// The runs a polygon's fill covers on a picture `height` rows high, as Polygon fills them
// (even-odd at pixel centres): run(y, x0, x1) for columns x0..x1-1 of row y, unclipped
// across; x0 may be x1 or more, a run without pixels.
void ScanPolygonFill(std::span<const TPoint> points, int height, const std::function<void(int y, int x0, int x1)>& run);

enum class PenStyle { psSolid, psDot, psClear };
enum class BrushStyle { bsSolid, bsClear };
enum class FillStyle { fsSurface, fsBorder };

struct TPen {
  TColor Color = clBlack;
  PenStyle Style = PenStyle::psSolid;
  // Only ellipse outlines honour a width above 1: the band of that width centred on the
  // ellipse. Every other operation draws 1 pixel wide.
  int Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
  BrushStyle Style = BrushStyle::bsSolid;
};

struct TFont {
  std::string Name = "DejaVu Sans";
  int Size = 8;  // points
  TColor Color = clBlack;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};

class Canvas {
 public:
  explicit Canvas(Bitmap* owner) : bmp_(owner) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void CopyStateFrom(const Canvas& other);

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;

  void FillRect(const TRect& r);
  // Outline with the pen on the rectangle's border pixels, inside filled with the brush.
  void Rectangle(int l, int t, int r, int b);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Ellipse(int l, int t, int r, int b);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Polygon(std::span<const TPoint> points);

  // Unscaled copy of src's pixels with its top-left at (x, y).
  void Draw(int x, int y, const Bitmap& src);
  // src scaled into r by taking the nearest pixel.
  void StretchDraw(const TRect& r, const Bitmap& src);
  // A plain copy when both rectangles have the same size, otherwise nearest-pixel stretch.
  void CopyRect(const TRect& dst, const Bitmap& src, const TRect& srcRect);
  void BitBlt(int x, int y, int w, int h, const Bitmap& src, int srcX, int srcY);

  // Surface mode fills the 4-connected area of `color` around (x, y) with the brush;
  // border mode fills the area up to pixels of `color`.
  void FloodFill(int x, int y, TColor color, FillStyle style);

  // 0xFFFFFFFF outside the picture.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);

  // Text goes through a renderer the windows install; without one nothing is drawn.
  using TextRenderer = std::function<void(Canvas&, int, int, const std::string&)>;
  using TextMeasurer = std::function<TPoint(const Canvas&, const std::string&)>;
  static void SetTextRenderer(TextRenderer renderer, TextMeasurer measurer);
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  Bitmap& Target() { return *bmp_; }
  const Bitmap& Target() const { return *bmp_; }

 private:
  void HLine(int x0, int x1, int y, TColor c);  // columns x0..x1-1
  void WideEllipse(int l, int t, int r, int b);
  void PlotPen(int x, int y, int& dotPhase);

  Bitmap* bmp_;
};

}  // namespace limnara
