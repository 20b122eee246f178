#include "effects/layered_pencil_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

constexpr int kTileWidth = 256;
constexpr int kTileHeight = 205;
constexpr int kTiles = 10;

// The hatching's longest stroke has Random(255 / 35) + 1 = 7 steps.
constexpr int kMaxHatchSteps = 7;

// Floor(c sin a) and Floor(c cos a) for the steps of a hatching stroke at angle a. The angles
// are -(r + 700) / 1000 for r = 0..99, the same plus 1.8, and -0.65: 201 in all.
struct HatchDirection {
  std::array<int, kMaxHatchSteps> dx{};
  std::array<int, kMaxHatchSteps> dy{};
};

HatchDirection DirectionOf(double angle) {
  HatchDirection d;
  const double s = std::sin(angle), c = std::cos(angle);
  for (int i = 0; i < kMaxHatchSteps; ++i) {
    d.dx[i] = Floor(i * s);
    d.dy[i] = Floor(i * c);
  }
  return d;
}

constexpr int kSteepAngles = 100;  // index r + 100: the angle plus 1.8
constexpr int kFixedAngle = 200;   // -0.65

const std::array<HatchDirection, 201>& HatchDirections() {
  static const std::array<HatchDirection, 201> table = [] {
    std::array<HatchDirection, 201> t{};
    for (int r = 0; r < 100; ++r) {
      const double angle = -(r + 700) / 1000.0;
      t[r] = DirectionOf(angle);
      t[r + kSteepAngles] = DirectionOf(angle + 1.8);
    }
    t[kFixedAngle] = DirectionOf(-0.65);
    return t;
  }();
  return table;
}

// The pixels a routine darkens, reached through their rows; points are clamped to the picture.
// It remembers which rows changed since they were last shown in the result pane.
class Paper {
 public:
  explicit Paper(Bitmap& bmp) : rows_(bmp.Height()), lastX_(bmp.Width() - 1), lastY_(bmp.Height() - 1) {
    for (int y = 0; y < bmp.Height(); ++y) rows_[y] = bmp.ScanLine(y);
    MarkAllChanged();
  }
  void Darken(int x, int y, int s) {
    x = ClampInt(x, 0, lastX_);
    y = ClampInt(y, 0, lastY_);
    if (y < firstChanged_) firstChanged_ = y;
    if (y > lastChanged_) lastChanged_ = y;
    std::uint8_t* p = rows_[y] + 3 * x;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] > s ? p[c] - s : 0);
  }
  void MarkAllChanged() {
    firstChanged_ = 0;
    lastChanged_ = lastY_;
  }
  // Copies the changed rows of the picture onto `pane` at the same place; the rows that did
  // not change are already there, so the pane then shows the whole picture.
  void ShowChangedRows(Bitmap& pane, const Bitmap& bmp) {
    if (firstChanged_ <= lastChanged_)
      pane.canvas().BitBlt(0, firstChanged_, bmp.Width(), lastChanged_ - firstChanged_ + 1, bmp, 0, firstChanged_);
    firstChanged_ = lastY_ + 1;
    lastChanged_ = -1;
  }

 private:
  std::vector<std::uint8_t*> rows_;
  int lastX_, lastY_;
  int firstChanged_ = 0, lastChanged_ = -1;
};

int Darkness(const std::uint8_t* p) { return 255 - (p[0] + p[1] + p[2]) / 3; }

// One hatching stroke of n + 1 steps; each step takes one off s, but never below 1.
void LayHatch(Paper& paper, int x, int y, const HatchDirection& dir, int n, int s) {
  for (int c = 0; c <= n; ++c) {
    s = std::max(s - 1, 1);
    paper.Darken(x + dir.dx[c], y + dir.dy[c], s);
    paper.Darken(x - dir.dx[c], y - dir.dy[c], s);
  }
}

// The first or second hatching stroke of a pixel: its draws come in this order whether or
// not the stroke is laid.
void HatchStroke(Paper& paper, int x, int y, int d, int lighten, const HatchDirection& dir) {
  const int s = d / 6 - Random(10) - lighten / 8;
  if (s <= 0) return;
  if (Random(256 - d / 2) > 150) return;
  const int n = Random(d / 35);
  LayHatch(paper, x, y, dir, n, s);
}

struct ContourPass {
  int strengthDivisor;  // 5 for the contours, 8 for the fine ones
  int stepDivisor;      // 12 and 14
};

// Strokes across the edges of the work copy, stronger edges longer; lighten is
// (Weakness - 120) / 8, taken off every step's darkening.
void Contours(const Bitmap& work, Paper& paper, int threshold, int lighten, const ContourPass& pass, int y) {
  const int w = work.Width();
  const std::uint8_t* up = work.ScanLine(y - 1);
  const std::uint8_t* mid = work.ScanLine(y);
  const std::uint8_t* down = work.ScanLine(y + 1);
  for (int x = 1; x <= w - 2; ++x) {
    const int l = 3 * (x - 1), c = 3 * x, r = 3 * (x + 1);
    int vy = -1'000'000, vx = -1'000'000;
    for (int ch = 0; ch < 3; ++ch) {
      vy = std::max(vy, 3 * up[l + ch] + 10 * up[c + ch] + 3 * up[r + ch] - 3 * down[l + ch] - 10 * down[c + ch] -
                            3 * down[r + ch]);
      vx = std::max(vx, 3 * up[l + ch] + 10 * mid[l + ch] + 3 * down[l + ch] - 3 * up[r + ch] - 10 * mid[r + ch] -
                            3 * down[r + ch]);
    }
    const int gy = vy / 4, gx = vx / 4;
    const int strength = (std::abs(gx) + std::abs(gy)) / pass.strengthDivisor;
    if (strength < threshold) continue;
    const double direction = static_cast<double>(ArcTan2(static_cast<float>(gy), static_cast<float>(gx))) + 1.5707;
    const double cosD = std::cos(direction), sinD = std::sin(direction);
    const int d = Darkness(mid + c);
    const int n = strength / pass.stepDivisor;
    for (int k = 0; k <= n; ++k) {
      int s = std::min((n - k) / 8 + d / 20, 255);
      s -= lighten;
      if (s < 1) s = 1;
      const int dx = Floor(k * cosD), dy = Floor(k * sinD);
      paper.Darken(x + dx, y + dy, s);
      paper.Darken(x - dx, y - dy, s);
    }
  }
}

// The paper strengths of this effect's own finishing, for the three items of the strength box.
int PaperStrength(int comboIndex) {
  switch (comboIndex) {
    case 0: return 128;
    case 1: return 200;
    case 2: return 400;
    default: return 0;
  }
}

}  // namespace

void ApplyPencilTextures(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  const int lighten = ctx.TB(3), blend = ctx.TB(5);
  RandSeed = 1969;
  const int w = src.Width(), h = src.Height();
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = clWhite;

  const Bitmap& sheet = ctx.Picture(RepositoryPicture::RepositoryPencilImageList);
  std::vector<Bitmap> tiles;
  tiles.reserve(kTiles);
  for (int k = 0; k < kTiles; ++k) {
    tiles.emplace_back(kTileWidth, kTileHeight);
    CopyImageListCell(sheet, tiles.back(), kTileWidth, kTileHeight, k % 5, k / 5);
    if (k >= 2 && k <= 7) Sharpen(tiles.back());
  }
  // Tone steps 10 and 11 are white paper.
  static const std::uint8_t kWhite[3] = {255, 255, 255};

  const int sbpp = src.BytesPerPixel();
  const int weight = 2 * blend, keep = 255 - 2 * blend;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = src.ScanLine(y);
    std::uint8_t* d = dst.ScanLine(y);
    const int v = y % kTileHeight;
    std::array<const std::uint8_t*, kTiles> tileRows;
    for (int k = 0; k < kTiles; ++k) tileRows[k] = tiles[k].ScanLine(v);
    for (int x = 0; x < w; ++x, s += sbpp, d += 3) {
      const int m = std::min((d[2] + d[1] + 2 * d[0]) / 3, 255);
      int tone = (s[2] + s[1] + s[0]) / 3 + lighten / 2 - 120;
      if (s[0] >= s[2] && s[0] >= s[1]) tone -= ((s[0] - s[2]) + (s[0] - s[1])) / 3;
      tone = ClampByte(tone);
      const int k = tone / 24, f = tone - 24 * k;
      const int u = 3 * (x % kTileWidth);
      const std::uint8_t* a = k < kTiles ? tileRows[k] + u : kWhite;
      const std::uint8_t* b = k + 1 < kTiles ? tileRows[k + 1] + u : kWhite;
      for (int c = 0; c < 3; ++c) {
        const int t = b[c] * f / 24 + (24 - f) * a[c] / 24;
        const int q = ((255 - m) * d[c] + m * t) / 255;
        d[c] = static_cast<std::uint8_t>((keep * d[c] + weight * q) / 255);
      }
    }
  }
}

void PencilSketch5(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  const int threshold = ctx.TB(1);
  const int weakness = 255 - ctx.TB(2);
  const int lighten = ctx.TB(3);
  const int colour = ctx.TB(4);
  const int w = src.Width(), h = src.Height();

  Bitmap work(src);
  if (work.Format() != PixelFormat::pf24bit) work.SetPixelFormat(PixelFormat::pf24bit);
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.Fill(clWhite);
  ReportProgress(ctx, 0, h - 1, 1, 3);

  const bool preview = ctx.PreviewMode();
  Paper paper(dst);
  // After every row: now and then the messages and the work so far, then the cancel test.
  auto afterRow = [&](int y, int pass) {
    if (y % 200 == 0) {
      ctx.ProcessMessages();
      if (!preview && !ctx.Form1.RetouchMode) {
        paper.ShowChangedRows(ctx.Form1.Image2(), dst);
        ctx.Form1.RefreshImage2();
        ReportProgress(ctx, y, h - 1, pass, 3);
      }
    }
    return ctx.CancelRequested();
  };

  const auto& directions = HatchDirections();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = work.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const int d = Darkness(p);
      int angle = Random(100);
      if (Random(d / 20 + 100) >= 95) angle += kSteepAngles;
      HatchStroke(paper, x, y, d, lighten, directions[angle]);
      if (Random(d / 20 + 100) >= 99) angle = kFixedAngle;
      HatchStroke(paper, x, y, d, lighten, directions[angle]);
    }
    if (afterRow(y, 1)) return;
  }

  const int contourLighten = (weakness - 120) / 8;
  for (int y = 1; y <= h - 2; ++y) {
    Contours(work, paper, threshold, contourLighten, {5, 12}, y);
    if (afterRow(y, 2)) return;
  }
  ctx.Form1.RefreshImage2();

  ApplyPencilTextures(ctx, src, dst);
  paper.MarkAllChanged();

  // The screen blend of source and drawing, weighted by the colour slider.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = work.ScanLine(y);
    std::uint8_t* d = dst.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) {
      const int m = (255 - p[i]) * (255 - d[i]) / 256;
      d[i] = static_cast<std::uint8_t>(((255 - m) * colour + (255 - colour) * d[i]) / 255);
    }
  }

  for (int y = 1; y <= h - 2; ++y) {
    Contours(work, paper, threshold, contourLighten, {8, 14}, y);
    if (afterRow(y, 3)) return;
  }
  work = Bitmap();

  if (colour > 50) AdjustSaturation(ctx, dst, colour / 2);
  SharpenAdaptive(dst, dst, 15);
  if (colour > 50) EqualizeHistogram(dst, 0.2f);
  if (ctx.Form4.CheckBox2()) Soften(dst);
  Bitmap& tile = ctx.Form1.Image4();
  if (tile.Format() != PixelFormat::pf24bit) tile.SetPixelFormat(PixelFormat::pf24bit);
  if (ctx.Form4.CheckBox3()) {
    const int strength = PaperStrength(ctx.Form4.ComboBox2());
    if (strength > 0) ApplyPaperTexture(dst, tile, strength, PaperTiling::WholeTile);
  }
  ReportProgress(ctx, 101, 100, 3, 3);
}

}  // namespace limnara
