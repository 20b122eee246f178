#include "painting/stroke_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "painting/textured_strokes.h"

namespace limnara {

namespace painting4 {

int LastIteration(int tb5) { return 4 * tb5 + 1; }

int PreviewLastIteration(int n, int w1, int h1) {
  // A source shown smaller than 50 x 50 would make the preview's count explode (a 1-pixel
  // source, millions of iterations); below that size it counts as 50 x 50.
  const std::int64_t area = std::max<std::int64_t>(static_cast<std::int64_t>(w1) * h1, 2500);
  return Floor((40000.0 / static_cast<double>(area)) * 110 * n) / 100 + 5;
}

int WorkingScale(int i, int n, int current) {
  if (current <= 1) return current;
  const int next = static_cast<int>((100 - static_cast<std::int64_t>(i) * 100 / n) / 16);
  return next != current ? std::max(next, 1) : current;
}

BrushLengths Lengths(int tb1, int tb2, int scale) {
  BrushLengths l{tb1 / scale + 1, tb2 / scale + 1};
  if (l.minLen > l.maxLen) l.maxLen = l.minLen + 1;
  return l;
}

int Passes(int i, int n) { return static_cast<int>(static_cast<std::int64_t>(i) * 18 / n) + 3; }

int Candidates(int i, int n, int tb4) {
  const int k = i <= n / 4 ? tb4 + 1 : 12 * tb4 + 1;
  const int q = static_cast<int>(static_cast<std::int64_t>(n - i) * 100 / n);
  return k - (k * q) / 300 + 1;
}

int PointsTried(int i, int n) { return static_cast<int>(static_cast<std::int64_t>(i) * 50 / n) + 16; }

int StrokeLength(int i, int n, BrushLengths lengths, int targetWidth) {
  if (i < n / 4) return std::max(3 * lengths.maxLen, targetWidth / 15);
  return static_cast<int>(static_cast<std::int64_t>(n - i) * lengths.maxLen / n) + lengths.minLen;
}

}  // namespace painting4

namespace {

// The four corners of a rotated rectangle, in the order they are drawn.
std::array<TPoint, 4> AngledRectCorners(double cx, double cy, double length, double width, double angleDeg) {
  const double a = angleDeg * std::numbers::pi / 180;
  const double r = std::sqrt((length / 2) * (length / 2) + (width / 2) * (width / 2));
  const double h = std::atan(width / length);
  return {{
      {Round(cx - r * std::cos(h + a)), Round(cy - r * std::sin(h + a))},
      {Round(cx + r * std::cos(h - a)), Round(cy - r * std::sin(h - a))},
      {Round(cx + r * std::cos(h + a)), Round(cy + r * std::sin(h + a))},
      {Round(cx - r * std::cos(h - a)), Round(cy + r * std::sin(h - a))},
  }};
}

void FillPolygon(Bitmap& bmp, std::span<const TPoint> p, TColor penColor, TColor brushColor) {
  Canvas& c = bmp.canvas();
  c.Pen.Color = penColor;
  c.Pen.Style = PenStyle::psSolid;
  c.Brush.Color = brushColor;
  c.Brush.Style = BrushStyle::bsSolid;
  c.Polygon(p);
}

void CornerBox(const std::array<TPoint, 4>& p, int& left, int& top, int& right, int& bottom) {
  left = right = p[0].x;
  top = bottom = p[0].y;
  for (const TPoint& q : p) {
    left = std::min(left, q.x);
    right = std::max(right, q.x);
    top = std::min(top, q.y);
    bottom = std::max(bottom, q.y);
  }
}

}  // namespace

void DrawAngledRect(double cx, double cy, double length, double width, double angleDeg, Bitmap& bmp,
                    TColor penColor, TColor brushColor, int& left, int& top, int& right, int& bottom) {
  const std::array<TPoint, 4> p = AngledRectCorners(cx, cy, length, width, angleDeg);
  FillPolygon(bmp, p, penColor, brushColor);
  CornerBox(p, left, top, right, bottom);
}

namespace {

inline int SquaredError(const std::uint8_t* p, const std::uint8_t* q) {
  const int d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return (d0 * d0 + d1 * d1 + d2 * d2) / 3;
}

inline std::uint8_t* Pixel(Bitmap& bmp, int x, int y) { return bmp.ScanLine(y) + x * 3; }

void FillWhite(Bitmap& bmp, const TRect& r) {
  Canvas& c = bmp.canvas();
  c.Brush.Color = clWhite;
  c.Brush.Style = BrushStyle::bsSolid;
  c.FillRect(r);
}

// The squared error of the model against the target at every pixel, kept up to date as the
// model changes, so a candidate reads its old error instead of working it out.
class ModelError {
 public:
  void Refresh(const Bitmap& src, const Bitmap& dst) {
    width_ = dst.Width();
    err_.assign(static_cast<std::size_t>(width_) * dst.Height(), 0);
    Refresh(src, dst, 0, 0, dst.Width() - 1, dst.Height() - 1);
  }
  // Columns x0..x1 and rows y0..y1, clipped to the model.
  void Refresh(const Bitmap& src, const Bitmap& dst, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst.Width() - 1);
    y1 = std::min(y1, dst.Height() - 1);
    for (int y = y0; y <= y1; ++y) {
      const std::uint8_t* t = src.ScanLine(y);
      const std::uint8_t* m = dst.ScanLine(y);
      int* e = Row(y);
      for (int x = x0; x <= x1; ++x) e[x] = SquaredError(t + x * 3, m + x * 3);
    }
  }
  const int* Row(int y) const { return err_.data() + static_cast<std::size_t>(y) * width_; }
  int* Row(int y) { return err_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  int width_ = 0;
  std::vector<int> err_;
};

// One candidate of a pass and what it would gain. x0..x1, y0..y1 is its box clipped to the model.
struct Candidate {
  TAngledRect rect;
  std::array<TPoint, 4> corners;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t n = 1, gain = 0;
};

// The search of one pass. Run one by one, each candidate was drawn on the scratch canvas,
// measured there, and wiped by copying the model back over its box and a pixel more on the
// top and left. The scratch canvas is otherwise what the strokes before left (it can differ
// from the model), so what a candidate sees is the scratch canvas as the pass began, with the
// model wherever an earlier candidate of the pass was wiped. Each candidate rebuilds that view
// of its own box in a small bitmap of its own and is measured there; candidates never write
// shared pixels, so they are measured on every core and chosen in their order, as before.
class PassSearch {
 public:
  // firstWipe is room for the marks of MarkFirstWipes, kept from pass to pass; held, when
  // given, is the pool held for the whole search.
  PassSearch(Bitmap& src, Bitmap& dst, Bitmap& scratch, const ModelError& modelError, std::vector<int>& firstWipe,
             HeldPool* held)
      : src_(src), dst_(dst), scratch_(scratch), modelError_(modelError), firstWipe_(firstWipe), held_(held) {}

  void Add(const TAngledRect& cand) {
    Candidate c;
    c.rect = cand;
    c.corners = AngledRectCorners(cand.X, cand.Y, cand.Length, cand.Width, cand.Angle);
    CornerBox(c.corners, c.x0, c.y0, c.x1, c.y1);
    c.x0 = std::max(c.x0, 0);
    c.y0 = std::max(c.y0, 0);
    c.x1 = std::min(c.x1, dst_.Width() - 1);
    c.y1 = std::min(c.y1, dst_.Height() - 1);
    cands_.push_back(c);
  }

  // Measures every candidate, wipes them all from the scratch canvas, and returns whether one
  // gains enough; the best one is then in best.
  bool Choose(TAngledRect& best) {
    // One thread measures the candidates on the scratch canvas itself, wiping each before the
    // next: it sees what the views rebuild, without building them.
    const bool onScratch = ThreadCount() == 1;
    // On a small model (the preview's, a retouch patch's) a pass's candidates nearly all meet,
    // and each view would copy back most of the earlier ones' wipes: there the first wipe over
    // each pixel is marked once, and a view takes the model where that came before it.
    constexpr std::int64_t kSharedModelArea = std::int64_t{1} << 16;
    const bool marked = !onScratch && static_cast<std::int64_t>(dst_.Width()) * dst_.Height() < kSharedModelArea;
    if (marked) MarkFirstWipes();
    auto measureRange = [&](int begin, int end) {
      Bitmap view(1, 1);
      // The best gain so far among this range's own candidates, a bound for the next ones.
      std::int64_t bound = 0;
      for (int j = begin; j < end; ++j) {
        Candidate& c = cands_[static_cast<std::size_t>(j)];
        if (onScratch) {
          Measure(c, scratch_, 0, 0, bound);
          Wipe(c);
        } else {
          if (marked)
            BuildMarkedView(j, view);
          else
            BuildView(j, view);
          Measure(c, view, c.x0, c.y0, bound);
        }
        if (c.gain / c.n > 128) bound = std::max(bound, c.gain);
      }
    };
    if (onScratch)
      measureRange(0, static_cast<int>(cands_.size()));
    else
      For(static_cast<int>(cands_.size()), 1, measureRange);
    if (marked) WipeMarked();
    std::int64_t bestGain = 0;
    bool accepted = false;
    for (const Candidate& c : cands_) {
      if (!onScratch && !marked) Wipe(c);
      if (c.gain / c.n > 128 && c.gain > bestGain) {
        bestGain = c.gain;
        best = c.rect;
        best.Left = c.x0;
        best.Right = c.x1;
        best.Top = c.y0;
        best.Bottom = c.y1;
        accepted = true;
      }
    }
    return accepted;
  }

 private:
  void For(int count, int grain, const std::function<void(int begin, int end)>& body) {
    if (held_)
      held_->For(count, grain, body);
    else
      ParallelFor(count, grain, body);
  }

  // Copies the model back over a candidate's box and a pixel more on the top and left.
  void Wipe(const Candidate& c) {
    scratch_.canvas().CopyRect({c.x0 - 1, c.y0 - 1, c.x1 + 1, c.y1 + 1}, dst_, {c.x0 - 1, c.y0 - 1, c.x1 + 1, c.y1 + 1});
  }

  // The scratch canvas over candidate j's box as j sees it.
  void BuildView(int j, Bitmap& view) {
    const Candidate& c = cands_[static_cast<std::size_t>(j)];
    const int vw = c.x1 - c.x0 + 1, vh = c.y1 - c.y0 + 1;
    view.SetSize(vw, vh);
    for (int y = c.y0; y <= c.y1; ++y)
      std::memcpy(view.ScanLine(y - c.y0), scratch_.ScanLine(y) + c.x0 * 3, static_cast<std::size_t>(vw) * 3);
    // The earlier candidates' wipes, clipped to the model as the copy clips them.
    for (int k = 0; k < j; ++k) {
      const Candidate& e = cands_[static_cast<std::size_t>(k)];
      const int ax = std::max(c.x0, e.x0 - 1), bx = std::min(c.x1, e.x1);
      const int ay = std::max(c.y0, e.y0 - 1), by = std::min(c.y1, e.y1);
      for (int y = ay; y <= by; ++y)
        std::memcpy(view.ScanLine(y - c.y0) + (ax - c.x0) * 3, dst_.ScanLine(y) + ax * 3,
                    static_cast<std::size_t>(std::max(bx - ax + 1, 0)) * 3);
    }
  }

  // For every pixel of the model, the first candidate whose wipe covers it (the candidates'
  // count where none does), in bands of rows side by side.
  void MarkFirstWipes() {
    const int w = dst_.Width(), h = dst_.Height();
    const int none = static_cast<int>(cands_.size());
    firstWipe_.resize(static_cast<std::size_t>(w) * h);
    For(h, 8, [&](int rowBegin, int rowEnd) {
      std::fill(firstWipe_.begin() + static_cast<std::ptrdiff_t>(rowBegin) * w,
                firstWipe_.begin() + static_cast<std::ptrdiff_t>(rowEnd) * w, none);
      for (int k = none - 1; k >= 0; --k) {
        const Candidate& e = cands_[static_cast<std::size_t>(k)];
        const int ax = std::max(e.x0 - 1, 0), bx = e.x1;
        for (int y = std::max(e.y0 - 1, rowBegin); y <= std::min(e.y1, rowEnd - 1); ++y) {
          int* f = firstWipe_.data() + static_cast<std::size_t>(y) * w;
          for (int x = ax; x <= bx; ++x) f[x] = k;
        }
      }
    });
  }

  // Every wipe at once: each copies the same model, so a pixel any of them covers takes the
  // model's.
  void WipeMarked() {
    const int w = dst_.Width(), none = static_cast<int>(cands_.size());
    For(dst_.Height(), 8, [&](int rowBegin, int rowEnd) {
      for (int y = rowBegin; y < rowEnd; ++y) {
        std::uint8_t* sc = scratch_.ScanLine(y);
        const std::uint8_t* m = dst_.ScanLine(y);
        const int* f = firstWipe_.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
          if (f[x] < none) std::memcpy(sc + 3 * x, m + 3 * x, 3);
      }
    });
  }

  // BuildView from the marks of MarkFirstWipes.
  void BuildMarkedView(int j, Bitmap& view) const {
    const Candidate& c = cands_[static_cast<std::size_t>(j)];
    const int vw = c.x1 - c.x0 + 1, vh = c.y1 - c.y0 + 1;
    const int w = dst_.Width();
    view.SetSize(vw, vh);
    for (int y = c.y0; y <= c.y1; ++y) {
      std::uint8_t* v = view.ScanLine(y - c.y0);
      const std::uint8_t* sc = scratch_.ScanLine(y) + c.x0 * 3;
      const std::uint8_t* m = dst_.ScanLine(y) + c.x0 * 3;
      const int* f = firstWipe_.data() + static_cast<std::size_t>(y) * w + c.x0;
      for (int x = 0; x < vw; ++x) {
        const std::uint8_t* p = f[x] < j ? m + 3 * x : sc + 3 * x;
        v[3 * x] = p[0];
        v[3 * x + 1] = p[1];
        v[3 * x + 2] = p[2];
      }
    }
  }

  // Draws the candidate on a canvas whose (0, 0) is the model's (ox, oy) and measures it there.
  void Measure(Candidate& c, Bitmap& view, int ox, int oy, std::int64_t bound) {
    const int vw = c.x1 - c.x0 + 1;
    // Drawing is the same at any whole-pixel offset: pixels are filled by their centres.
    std::array<TPoint, 4> shifted = c.corners;
    for (TPoint& p : shifted) {
      p.x -= ox;
      p.y -= oy;
    }
    FillPolygon(view, shifted, c.rect.Color, c.rect.Color);

    const std::uint8_t blue = static_cast<std::uint8_t>(GetBValue(c.rect.Color));
    const std::uint8_t green = static_cast<std::uint8_t>(GetGValue(c.rect.Color));
    const std::uint8_t red = static_cast<std::uint8_t>(GetRValue(c.rect.Color));
    // A pixel counts when the view holds the candidate's colour there. The sums mask with that
    // test rather than branch on it (covered and uncovered pixels alternate unpredictably).
    std::int64_t n = 1, oldErr = 0;
    for (int y = c.y0; y <= c.y1; ++y) {
      const std::uint8_t* s = view.ScanLine(y - oy) + (c.x0 - ox) * 3;
      const int* e = modelError_.Row(y) + c.x0;
      int rowCount = 0, rowErr = 0;  // at most 30,000 x 65,025 per row: no overflow
      for (int x = 0; x < vw; ++x, s += 3) {
        const int m = (s[0] == blue) & (s[1] == green) & (s[2] == red);
        rowCount += m;
        rowErr += e[x] & -m;
      }
      n += rowCount;
      oldErr += rowErr;
    }
    // bound never exceeds the best gain of the candidates before this one, so a candidate
    // that stops early here would have lost anyway.
    std::int64_t newErr = 0;
    for (int y = c.y0; y <= c.y1 && oldErr - newErr >= bound; ++y) {
      const std::uint8_t* s = view.ScanLine(y - oy) + (c.x0 - ox) * 3;
      const std::uint8_t* t = src_.ScanLine(y) + c.x0 * 3;
      std::int64_t rowErr = 0;
      for (int x = 0; x < vw; ++x, s += 3, t += 3) {
        const int m = (s[0] == blue) & (s[1] == green) & (s[2] == red);
        const int db = t[0] - blue, dg = t[1] - green, dr = t[2] - red;
        rowErr += ((db * db + dg * dg + dr * dr) / 3) & -m;
      }
      newErr += rowErr;
    }
    c.n = n;
    c.gain = oldErr - newErr;
  }

  Bitmap& src_;
  Bitmap& dst_;
  Bitmap& scratch_;
  const ModelError& modelError_;
  std::vector<Candidate> cands_;
  std::vector<int>& firstWipe_;
  HeldPool* held_;
};

}  // namespace

void Painting4Strokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4,
                      int scale, bool preview, bool ownRun) {
  using namespace painting4;
  MainWindowServices& form1 = ctx.Form1;
  ParamsWindowServices& form4 = ctx.Form4;
  if (form1.Running && !form1.RetouchMode && !ownRun) return;
  if (!preview) {
    form1.Running = true;
    form1.ClearSVGMemo();
  }
  RandSeed = 1969;
  const auto started = std::chrono::steady_clock::now();
  ReportProgress(ctx, 0, 100, 1, 1);

  src.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetPixelFormat(PixelFormat::pf24bit);
  if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst.SetSize(src.Width(), src.Height());

  int n = LastIteration(tb5);
  int s = std::max(scale, 1);
  BrushLengths lengths = Lengths(tb1, tb2, s);
  const int blend = tb3;
  if (preview) n = PreviewLastIteration(n, form1.Image1Width(), form1.Image1Height());

  Bitmap painting(s + s * src.Width(), s + s * src.Height());
  Bitmap scratch(painting.Width(), painting.Height());
  FillWhite(painting, {0, 0, painting.Width(), painting.Height()});
  FillWhite(scratch, {0, 0, scratch.Width(), scratch.Height()});
  FillWhite(dst, {0, 0, scratch.Width() - 1, scratch.Height() - 1});
  ModelError modelError;
  modelError.Refresh(src, dst);
  std::vector<int> firstWipe;

  const Bitmap& image1 = form1.Image1();
  HeldPool* held = nullptr;
  // Returns false on a cancel.
  auto paint = [&]() {
    for (int i = 0; i <= n; ++i) {
      const int next = WorkingScale(i, n, s);
      if (next != s) {
        s = next;
        if (!preview)
          src.SetSize(image1.Width() / s, image1.Height() / s);
        else
          src.SetSize(form4.PreviewCropWidth / s, form4.PreviewCropHeight / s);
        ResizeBilinear(static_cast<const Bitmap&>(dst), scratch);
        dst.SetSize(src.Width(), src.Height());
        dst.canvas().StretchDraw({0, 0, dst.Width(), dst.Height()}, scratch);
        if (!preview) {
          ResizeBilinear(image1, src);
        } else {
          const int cw = form4.PreviewCropWidth, ch = form4.PreviewCropHeight;
          const int cx = form4.PreviewCropX, cy = form4.PreviewCropY;
          scratch.SetSize(cw, ch);
          // Where the crop reaches past a small source it reads white, as the crop itself does.
          FillWhite(scratch, {0, 0, cw, ch});
          scratch.canvas().CopyRect({0, 0, cw, ch}, image1, {cx, cy, cx + cw, cy + ch});
          ResizeBilinear(static_cast<const Bitmap&>(scratch), src);
          scratch.SetSize(painting.Width(), painting.Height());
        }
        lengths = Lengths(tb1, tb2, s);
        modelError.Refresh(src, dst);
      }

      const int lastPass = Passes(i, n) - 1;
      for (int k = 0; k <= lastPass; ++k) {
        PassSearch search(src, dst, scratch, modelError, firstWipe, held);
        // The point search draws from 2 to size - 1: a target under 3 x 3 has no room for it.
        const bool roomToSearch = dst.Width() >= 3 && dst.Height() >= 3;
        const int candidates = roomToSearch ? Candidates(i, n, tb4) : 0;
        const int pointsTried = PointsTried(i, n);
        for (int j = 0; j < candidates; ++j) {
          if (ctx.CancelRequested()) {
            ReportProgress(ctx, 101, 100, 1, 1);
            form1.Running = false;
            return false;
          }
          const int w = dst.Width(), h = dst.Height();
          int maxErr = 0;
          int px = Random(w - 2) + 2;
          int py = Random(h - 2) + 2;
          for (int t = 0; t < pointsTried; ++t) {
            const int qx = Random(w - 2) + 2;
            const int qy = Random(h - 2) + 2;
            const int e = SquaredError(Pixel(src, qx, qy), Pixel(dst, qx, qy));
            if (e > maxErr) {
              maxErr = e;
              px = qx;
              py = qy;
            }
            if (maxErr > 4800) break;
          }
          TAngledRect cand;
          cand.X = px;
          cand.Y = py;
          const int len = StrokeLength(i, n, lengths, src.Width());
          cand.Length = len;
          cand.Width = Random(len) + len / 5 + 1;
          const std::uint8_t* c = Pixel(src, px, py);
          cand.Color = RGB(c[2], c[1], c[0]);
          cand.Angle = Random(360);
          search.Add(cand);
          ctx.ProcessMessages();
        }

        TAngledRect b;
        if (search.Choose(b)) {
          if (b.Width > b.Length) std::swap(b.Width, b.Length);
          int x0, y0, x1, y1;
          DrawAngledRect(b.X, b.Y, b.Length, b.Width, b.Angle, dst, b.Color, b.Color, x0, y0, x1, y1);
          modelError.Refresh(src, dst, x0, y0, x1, y1);
          scratch.canvas().CopyRect({x0 * s - 1, y0 * s - 1, x1 * s + 1, y1 * s + 1}, painting,
                                    {x0 * s - 1, y0 * s - 1, x1 * s + 1, y1 * s + 1});
          if (form4.Painting4CustomBrush)
            DrawPainting4CustomStroke(ctx, b.X * s, b.Y * s, b.Length * s, b.Width * s, b.Angle, painting,
                                      GetRValue(b.Color), GetGValue(b.Color), GetBValue(b.Color));
          else
            DrawPainting4Stroke(ctx, b.X * s, b.Y * s, b.Length * s, b.Width * s, b.Angle, painting, GetRValue(b.Color),
                                GetGValue(b.Color), GetBValue(b.Color));
          // Lets the painting before the stroke show through by the blending intensity.
          const int bx0 = std::max(x0 * s, 0), bx1 = std::min(x1 * s, painting.Width() - 1);
          const int by0 = std::max(y0 * s, 0), by1 = std::min(y1 * s, painting.Height() - 1);
          for (int y = by0; y <= by1; ++y) {
            std::uint8_t* p = painting.ScanLine(y);
            const std::uint8_t* o = scratch.ScanLine(y);
            for (int x = bx0 * 3; x < (bx1 + 1) * 3; ++x) p[x] = static_cast<std::uint8_t>(((255 - blend) * p[x] + blend * o[x]) / 255);
          }
        }

        const int progressX = static_cast<int>(static_cast<std::int64_t>(i) * 200 / n);
        if (preview && i % 3 == 0 && k % 10 == 0) {
          if (!form4.PreviewResult.Empty()) ResampleBilinear(painting, form4.PreviewResult);
          ShowInPreview(ctx, painting);
          DrawPreviewProgress(ctx, progressX);
        }
        // The result pane gets the painting at the end; on the way only for a display that shows it.
        if (!preview && i % 5 == 0 && k % 5 == 0 && form1.PartialResultDue()) {
          form1.Image2().canvas().Draw(0, 0, painting);
          form1.RefreshImage2();
        }
        ReportProgress(ctx, static_cast<int>(static_cast<std::int64_t>(i) * 100 / n), 100, 1, 1);
        if (i == n / 5 && k == 0) {
          dst.canvas().Draw(0, 0, painting);
          modelError.Refresh(src, dst);
        }
        ctx.ProcessMessages();
      }
    }

    return true;
  };
  bool finished = true;
  if (preview) {
    // The preview's passes come every fraction of a millisecond: the pool is held for them all.
    HeldPool pool;
    held = &pool;
    pool.Run([&] { finished = paint(); });
  } else {
    finished = paint();
  }
  if (!finished) return;

  if (preview) {
    ShowInPreview(ctx, painting);
    DrawPreviewProgress(ctx, static_cast<int>((static_cast<std::int64_t>(n) + 1) * 200 / n));
  } else {
    form1.Image2().canvas().Draw(0, 0, painting);
    form1.RefreshImage2();
  }
  if (form1.RetouchMode) dst.canvas().Draw(0, 0, painting);
  if (!preview) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    form1.SetCaption("Elapsed time: " + std::to_string(seconds) + " seconds");
  }
}

}  // namespace limnara
