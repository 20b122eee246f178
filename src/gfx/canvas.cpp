#include "gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

Canvas::TextRenderer& Renderer() {
  static Canvas::TextRenderer r;
  return r;
}
Canvas::TextMeasurer& Measurer() {
  static Canvas::TextMeasurer m;
  return m;
}

inline void Put(Bitmap& b, int x, int y, TColor c) {
  std::uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
  p[0] = static_cast<std::uint8_t>(GetBValue(c));
  p[1] = static_cast<std::uint8_t>(GetGValue(c));
  p[2] = static_cast<std::uint8_t>(GetRValue(c));
}

inline TColor Get(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
  return RGB(p[2], p[1], p[0]);
}

}  // namespace

void Canvas::CopyStateFrom(const Canvas& other) {
  Pen = other.Pen;
  Brush = other.Brush;
  Font = other.Font;
  PenPos = other.PenPos;
}

void Canvas::HLine(int x0, int x1, int y, TColor c) {
  Bitmap& b = *bmp_;
  if (y < 0 || y >= b.Height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, b.Width());
  if (x0 >= x1) return;
  const int bpp = b.BytesPerPixel();
  const std::uint8_t bl = static_cast<std::uint8_t>(GetBValue(c)), gr = static_cast<std::uint8_t>(GetGValue(c)),
                     rd = static_cast<std::uint8_t>(GetRValue(c));
  std::uint8_t* p = b.ScanLine(y) + x0 * bpp;
  if (bpp == 3) {
    // One pixel, then the run doubled by copies of what is already there.
    p[0] = bl;
    p[1] = gr;
    p[2] = rd;
    const std::size_t total = static_cast<std::size_t>(x1 - x0) * 3;
    for (std::size_t done = 3; done < total;) {
      const std::size_t chunk = std::min(done, total - done);
      std::memcpy(p + done, p, chunk);
      done += chunk;
    }
    return;
  }
  for (int x = x0; x < x1; ++x, p += bpp) {
    p[0] = bl;
    p[1] = gr;
    p[2] = rd;
  }
}

void Canvas::FillRect(const TRect& r) {
  if (Brush.Style == BrushStyle::bsClear) return;
  const int t = std::max(r.top, 0), bot = std::min(r.bottom, bmp_->Height());
  const int l = std::max(r.left, 0), rt = std::min(r.right, bmp_->Width());
  if (l >= rt) return;
  const std::size_t rowBytes = static_cast<std::size_t>(rt - l) * bmp_->BytesPerPixel();
  const TColor colour = Brush.Color;
  ForRowsOfLargeArea(bot - t, rowBytes, [&](int begin, int end) {
    for (int y = t + begin; y < t + end; ++y) HLine(r.left, r.right, y, colour);
  });
}

void Canvas::PlotPen(int x, int y, int& dotPhase) {
  const bool on = Pen.Style == PenStyle::psSolid || (Pen.Style == PenStyle::psDot && (dotPhase % 2) == 0);
  ++dotPhase;
  if (on) SetPixel(x, y, Pen.Color);
}

void Canvas::MoveTo(int x, int y) { PenPos = {x, y}; }

void Canvas::LineTo(int x, int y) {
  const TPoint from = PenPos;
  PenPos = {x, y};
  if (Pen.Style == PenStyle::psClear) return;
  int phase = 0;
  ForEachLinePixel(from.x, from.y, x, y, [&](int px, int py) { PlotPen(px, py, phase); });
}

void Canvas::Rectangle(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (r - l < 1 || b - t < 1) return;
  if (Pen.Style == PenStyle::psClear) {
    FillRect({l, t, r, b});
    return;
  }
  FillRect({l + 1, t + 1, r - 1, b - 1});
  if (r - l == 1 && b - t == 1) {
    // The outline below is made of lines of length 0 here; the one pixel still belongs to it.
    int phase = 0;
    PlotPen(l, t, phase);
    return;
  }
  const TPoint saved = PenPos;
  MoveTo(l, t);
  LineTo(r - 1, t);
  LineTo(r - 1, b - 1);
  LineTo(l, b - 1);
  LineTo(l, t);
  PenPos = saved;
}

void Canvas::Ellipse(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int w = r - l, h = b - t;
  if (w < 1 || h < 1) return;
  if (Pen.Style != PenStyle::psClear && Pen.Width > 1) {
    WideEllipse(l, t, r, b);
    return;
  }
  // A pixel belongs to the ellipse when its centre lies inside the ellipse inscribed in the
  // rectangle; the outline is the shape's pixels with a 4-neighbour outside it.
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  const double rx = w / 2.0, ry = h / 2.0;
  // Only the rows on the picture are drawn; the outline test also needs the row on each side.
  const int jFirst = std::max(0, -t), jEnd = std::min(h, bmp_->Height() - t);
  if (jFirst >= jEnd) return;
  const int sFirst = std::max(0, jFirst - 1), sEnd = std::min(h, jEnd + 1);
  std::vector<int> spanL(sEnd - sFirst), spanR(sEnd - sFirst);  // columns spanL..spanR-1
  for (int j = sFirst; j < sEnd; ++j) {
    int& a = spanL[j - sFirst];
    int& z = spanR[j - sFirst];
    const double dy = (t + j + 0.5 - cy) / ry;
    const double q = 1.0 - dy * dy;
    if (q < 0) {
      a = z = l;
      continue;
    }
    const double half = rx * std::sqrt(q);
    // Pixels whose centre x + 0.5 lies within [cx - half, cx + half].
    a = static_cast<int>(std::ceil(cx - half - 0.5));
    z = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
    a = std::max(a, l);
    z = std::min(z, r);
    if (z < a) z = a;
  }
  auto left = [&](int j) { return j >= 0 && j < h ? spanL[j - sFirst] : 0; };
  auto right = [&](int j) { return j >= 0 && j < h ? spanR[j - sFirst] : 0; };
  const bool outline = Pen.Style != PenStyle::psClear;
  const bool fill = Brush.Style != BrushStyle::bsClear;
  if (!outline && !fill) return;
  const TColor edgeColor = outline ? Pen.Color : Brush.Color;
  for (int j = jFirst; j < jEnd; ++j) {
    const int a = left(j), z = right(j);
    if (a >= z) continue;
    const int y = t + j;
    // The pixels whose four neighbours all lie in the shape form one run in the middle.
    int lo = a + 1, hi = z - 1;
    if (j > 0) {
      lo = std::max(lo, left(j - 1));
      hi = std::min(hi, right(j - 1));
    } else {
      hi = lo;
    }
    if (j + 1 < h) {
      lo = std::max(lo, left(j + 1));
      hi = std::min(hi, right(j + 1));
    } else {
      hi = lo;
    }
    if (hi <= lo) {
      HLine(a, z, y, edgeColor);
      continue;
    }
    HLine(a, lo, y, edgeColor);
    HLine(hi, z, y, edgeColor);
    if (fill) HLine(lo, hi, y, Brush.Color);
  }
}

// A solid outline Pen.Width wide, centred on the ellipse inscribed in the rectangle: the pixels
// whose centre lies inside the ellipse grown by half the width and outside the one shrunk by
// it; the brush fills what lies inside the shrunk ellipse. Concentric ellipses one pixel apart
// thus leave no pixel between their outlines.
void Canvas::WideEllipse(int l, int t, int r, int b) {
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  const double half = Pen.Width / 2.0;
  const double outerX = (r - l) / 2.0 + half, outerY = (b - t) / 2.0 + half;
  const double innerX = (r - l) / 2.0 - half, innerY = (b - t) / 2.0 - half;
  auto span = [&](double rx, double ry, int y, int& a, int& z) {
    a = z = 0;
    if (rx <= 0 || ry <= 0) return;
    const double dy = (y + 0.5 - cy) / ry;
    const double q = 1.0 - dy * dy;
    if (q < 0) return;
    const double hx = rx * std::sqrt(q);
    a = static_cast<int>(std::ceil(cx - hx - 0.5));
    z = static_cast<int>(std::floor(cx + hx - 0.5)) + 1;
    if (z < a) z = a;
  };
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - outerY)));
  const int y1 = std::min(bmp_->Height(), static_cast<int>(std::ceil(cy + outerY)) + 1);
  const bool fill = Brush.Style != BrushStyle::bsClear;
  for (int y = y0; y < y1; ++y) {
    int oa, oz, ia, iz;
    span(outerX, outerY, y, oa, oz);
    if (oa >= oz) continue;
    span(innerX, innerY, y, ia, iz);
    if (ia >= iz) {
      HLine(oa, oz, y, Pen.Color);
      continue;
    }
    HLine(oa, ia, y, Pen.Color);
    HLine(iz, oz, y, Pen.Color);
    if (fill) HLine(ia, iz, y, Brush.Color);
  }
}

namespace {

// Built for wide lanes too: there the rounding up of each crossing is one instruction.
LIMNARA_WIDE_LANES_ROUTINE(void, ScanPolygonRuns,
                           (std::span<const TPoint> pts, int height,
                            const std::function<void(int y, int x0, int x1)>& run)) {
  const int n = static_cast<int>(pts.size());
  if (n < 3) return;
  // Even-odd scan conversion at pixel centres: a pixel is filled when its centre lies inside.
  int minY = pts[0].y, maxY = pts[0].y;
  for (const TPoint& p : pts) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  minY = std::max(minY, 0);
  maxY = std::min(maxY, height);
  // Edge i (from point i to the next) crosses the centres of rows min(y) to max(y) - 1 of its
  // ends. Taken in order of their first row, only the edges crossing a row are visited there;
  // the crossings are sorted, so the order they are found in does not matter.
  struct Edge {
    int first, end, i;
  };
  std::vector<Edge> edges;
  edges.reserve(pts.size());
  for (int i = 0; i < n; ++i) {
    const int ay = pts[i].y, by = pts[(i + 1) % n].y;
    if (ay != by && std::max(ay, by) > minY) edges.push_back({std::min(ay, by), std::max(ay, by), i});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.first < r.first; });
  std::vector<Edge> crossing;
  std::size_t nextEdge = 0;
  std::vector<double> xs;
  for (int y = minY; y < maxY; ++y) {
    const double sy = y + 0.5;
    while (nextEdge < edges.size() && edges[nextEdge].first <= y) crossing.push_back(edges[nextEdge++]);
    std::erase_if(crossing, [y](const Edge& e) { return e.end <= y; });
    if (crossing.empty() && nextEdge == edges.size()) break;
    xs.clear();
    for (const Edge& e : crossing) {
      const TPoint a = pts[e.i], b = pts[(e.i + 1) % n];
      xs.push_back(EdgeCrossing(a, b, sy));
    }
    // A row of a few crossings (two for most rows of a polygon of four corners) is sorted by
    // insertion: equal values are alike, so any sort gives the same order.
    if (xs.size() <= 8) {
      for (std::size_t k = 1; k < xs.size(); ++k) {
        const double v = xs[k];
        std::size_t j = k;
        for (; j > 0 && v < xs[j - 1]; --j) xs[j] = xs[j - 1];
        xs[j] = v;
      }
    } else {
      std::sort(xs.begin(), xs.end());
    }
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
      run(y, CrossingColumn(xs[k]), CrossingColumn(xs[k + 1]));
  }
}

}  // namespace

void ScanPolygonFill(std::span<const TPoint> pts, int height, const std::function<void(int y, int x0, int x1)>& run) {
  ScanPolygonRuns(pts, height, run);
}

void Canvas::Polygon(std::span<const TPoint> pts) {
  const int n = static_cast<int>(pts.size());
  if (n < 2) return;
  if (Brush.Style != BrushStyle::bsClear)
    ScanPolygonFill(pts, bmp_->Height(), [&](int y, int x0, int x1) { HLine(x0, x1, y, Brush.Color); });
  if (Pen.Style != PenStyle::psClear) {
    const TPoint saved = PenPos;
    MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i) LineTo(pts[i].x, pts[i].y);
    LineTo(pts[0].x, pts[0].y);
    PenPos = saved;
  }
}

void Canvas::Draw(int x, int y, const Bitmap& src) {
  BitBlt(x, y, src.Width(), src.Height(), src, 0, 0);
}

void Canvas::BitBlt(int x, int y, int w, int h, const Bitmap& src, int srcX, int srcY) {
  Bitmap& dst = *bmp_;
  // Clip against the source, then the target.
  if (srcX < 0) { x -= srcX; w += srcX; srcX = 0; }
  if (srcY < 0) { y -= srcY; h += srcY; srcY = 0; }
  w = std::min(w, src.Width() - srcX);
  h = std::min(h, src.Height() - srcY);
  if (x < 0) { srcX -= x; w += x; x = 0; }
  if (y < 0) { srcY -= y; h += y; y = 0; }
  w = std::min(w, dst.Width() - x);
  h = std::min(h, dst.Height() - y);
  if (w <= 0 || h <= 0) return;
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  // Within one picture, a copy downwards goes from the bottom row up so that no row is
  // overwritten before it is read.
  if (&src == &dst) {
    const bool upwards = y > srcY;
    for (int k = 0; k < h; ++k) {
      const int j = upwards ? h - 1 - k : k;
      std::memmove(dst.ScanLine(y + j) + x * db, src.ScanLine(srcY + j) + srcX * sb, static_cast<std::size_t>(w) * sb);
    }
    return;
  }
  ForRowsOfLargeArea(h, static_cast<std::size_t>(w) * db, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      const std::uint8_t* s = src.ScanLine(srcY + j) + srcX * sb;
      std::uint8_t* d = dst.ScanLine(y + j) + x * db;
      if (sb == db) {
        std::memcpy(d, s, static_cast<std::size_t>(w) * sb);
        continue;
      }
      for (int i = 0; i < w; ++i) {
        d[i * db] = s[i * sb];
        d[i * db + 1] = s[i * sb + 1];
        d[i * db + 2] = s[i * sb + 2];
      }
    }
  });
}

void Canvas::StretchDraw(const TRect& r, const Bitmap& src) {
  CopyRect(r, src, {0, 0, src.Width(), src.Height()});
}

void Canvas::CopyRect(const TRect& dstR, const Bitmap& src, const TRect& srcR) {
  const int dw = dstR.Width(), dh = dstR.Height();
  const int sw = srcR.Width(), sh = srcR.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (dw == sw && dh == sh) {
    BitBlt(dstR.left, dstR.top, dw, dh, src, srcR.left, srcR.top);
    return;
  }
  Bitmap& dst = *bmp_;
  if (&src == &dst) {
    const Bitmap copy(src);
    CopyRect(dstR, copy, srcR);
    return;
  }
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  const int y0 = std::max(dstR.top, 0), y1 = std::min(dstR.bottom, dst.Height());
  const int x0 = std::max(dstR.left, 0), x1 = std::min(dstR.right, dst.Width());
  if (x0 >= x1 || y0 >= y1) return;
  // Every row takes its pixels from the same source columns (-1 where none lies there), and
  // the rows are independent of one another.
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    const int sx = srcR.left + static_cast<int>(static_cast<std::int64_t>(x - dstR.left) * sw / dw);
    columns[x - x0] = sx < 0 || sx >= src.Width() ? -1 : sx;
  }
  // A stretch close to 1:1 (a routine's 200 x 200 picture shown in the preview's 198 x 198,
  // many times a run) takes its source columns one after another, with a skip or a repeat
  // now and then: between two 24-bit pictures each row is then a few runs copied whole.
  struct Run {
    int x, sx, n;
  };
  std::vector<Run> runs;
  if (sb == 3 && db == 3) {
    for (int x = x0; x < x1;) {
      const int sx = columns[x - x0];
      if (sx < 0) {
        ++x;
        continue;
      }
      int n = 1;
      while (x + n < x1 && columns[x + n - x0] == sx + n) ++n;
      runs.push_back({x, sx, n});
      x += n;
    }
  }
  // Rows copied in runs cost a few memory copies each: only a large picture is worth waking
  // the other threads for.
  const bool byRuns = !runs.empty() && runs.size() * 8 <= columns.size();
  if (byRuns) {
    ParallelFor(y1 - y0, 16 * RowGrain(x1 - x0), [&](int begin, int end) {
      for (int y = y0 + begin; y < y0 + end; ++y) {
        const int sy = srcR.top + static_cast<int>(static_cast<std::int64_t>(y - dstR.top) * sh / dh);
        if (sy < 0 || sy >= src.Height()) continue;
        const std::uint8_t* srow = src.ScanLine(sy);
        std::uint8_t* drow = dst.ScanLine(y);
        for (const Run& r : runs) std::memcpy(drow + 3 * r.x, srow + 3 * r.sx, 3 * static_cast<std::size_t>(r.n));
      }
    });
    return;
  }
  ParallelFor(y1 - y0, RowGrain(x1 - x0), [&](int begin, int end) {
    for (int y = y0 + begin; y < y0 + end; ++y) {
      const int sy = srcR.top + static_cast<int>(static_cast<std::int64_t>(y - dstR.top) * sh / dh);
      if (sy < 0 || sy >= src.Height()) continue;
      const std::uint8_t* srow = src.ScanLine(sy);
      std::uint8_t* drow = dst.ScanLine(y);
      for (int x = x0; x < x1; ++x) {
        const int sx = columns[x - x0];
        if (sx < 0) continue;
        const std::uint8_t* s = srow + sx * sb;
        std::uint8_t* d = drow + x * db;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
  });
}

void Canvas::FloodFill(int x, int y, TColor color, FillStyle style) {
  Bitmap& b = *bmp_;
  const int w = b.Width(), h = b.Height();
  if (x < 0 || y < 0 || x >= w || y >= h || Brush.Style == BrushStyle::bsClear) return;
  color &= 0xFFFFFF;
  auto fillable = [&](int px, int py) {
    const bool same = Get(b, px, py) == color;
    return style == FillStyle::fsSurface ? same : !same;
  };
  if (!fillable(x, y)) return;
  const TColor fill = Brush.Color;
  // Scan-line fill over a visited mask, so it ends even when the brush colour equals the
  // colour being filled. A surface fill in another colour needs none: a span is filled before
  // the next one is taken, and a filled pixel no longer has the surface's colour, so "not yet
  // visited" and "still fillable" are the same test (a whole-picture mask per call would cost
  // far more than the fill of a small area).
  const bool needsVisited = style != FillStyle::fsSurface || (fill & 0xFFFFFF) == color;
  std::vector<std::uint8_t> visited(needsVisited ? static_cast<std::size_t>(w) * h : 0, 0);
  auto seen = [&](int px, int py) {
    return needsVisited && visited[static_cast<std::size_t>(py) * w + px] != 0;
  };
  std::vector<TPoint> stack;
  stack.push_back({x, y});
  while (!stack.empty()) {
    TPoint p = stack.back();
    stack.pop_back();
    if (seen(p.x, p.y) || !fillable(p.x, p.y)) continue;
    int l = p.x, r = p.x;
    while (l > 0 && !seen(l - 1, p.y) && fillable(l - 1, p.y)) --l;
    while (r + 1 < w && !seen(r + 1, p.y) && fillable(r + 1, p.y)) ++r;
    if (needsVisited) std::fill_n(visited.begin() + static_cast<std::ptrdiff_t>(p.y) * w + l, r - l + 1, 1);
    for (int ny : {p.y - 1, p.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int i = l; i <= r; ++i) {
        const bool open = !seen(i, ny) && fillable(i, ny);
        if (open && !inRun) stack.push_back({i, ny});
        inRun = open;
      }
    }
    for (int i = l; i <= r; ++i) Put(b, i, p.y, fill);
  }
}

TColor Canvas::Pixel(int x, int y) const {
  const Bitmap& b = *bmp_;
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return 0xFFFFFFFFu;
  return Get(b, x, y);
}

void Canvas::SetPixel(int x, int y, TColor c) {
  Bitmap& b = *bmp_;
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
  Put(b, x, y, c);
}

void Canvas::SetTextRenderer(TextRenderer renderer, TextMeasurer measurer) {
  Renderer() = std::move(renderer);
  Measurer() = std::move(measurer);
}

void Canvas::TextOut(int x, int y, const std::string& text) {
  if (Renderer()) Renderer()(*this, x, y, text);
}

int Canvas::TextWidth(const std::string& text) const {
  return Measurer() ? Measurer()(*this, text).x : 0;
}

int Canvas::TextHeight(const std::string& text) const {
  return Measurer() ? Measurer()(*this, text).y : 0;
}

}  // namespace limnara
