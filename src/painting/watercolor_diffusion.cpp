#include "painting/watercolor_diffusion.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/color.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "painting/sprite_brush.h"

namespace limnara {

namespace {

// The eight neighbours in the order the walk tries them.
constexpr int kNeighbourX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kNeighbourY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

// The walk's state outlives a sweep: a walk still going on at the end of one sweep goes on
// (with its horizontal step reset) in the next.
struct Walk {
  int x = 0;
  int y = 0;
  int dx = 0;
  int dy = 0;
  int best = 10000;
};

struct Sliders {
  int blending;   // TB1
  int edge;       // TB2
  int strength;   // TB5
  int lightness;  // TB3
  int grain;      // TB4
};

// Raises a colour's saturation by 2 % in the hue-luminance-saturation model.
void LiftSaturation(int& r, int& g, int& b) {
  int hue = 0, luminance = 0, saturation = 0;
  ColorRGBToHLS(RGB(r, g, b), hue, luminance, saturation);
  saturation = std::min(saturation * 102 / 100, 240);
  const TColor lifted = ColorHLSToRGB(hue, luminance, saturation);
  r = GetRValue(lifted);
  g = GetGValue(lifted);
  b = GetBValue(lifted);
}

// One sweep of W x H + 1 walk steps over dst. False when a cancel request stopped it.
bool Sweep(EffectContext& ctx, Bitmap& dst, Walk& walk, const Sliders& s) {
  const int w = dst.Width(), h = dst.Height();
  // A picture narrower or lower than 3 pixels has no pixel with eight neighbours to walk on.
  if (w < 3 || h < 3) return !ctx.CancelRequested();
  const std::int64_t steps = static_cast<std::int64_t>(w) * h;
  const std::ptrdiff_t stride = dst.Stride();
  std::uint8_t* base = dst.ScanLine(0);
  std::ptrdiff_t offsets[8];
  for (int k = 0; k < 8; ++k) offsets[k] = kNeighbourY[k] * stride + kNeighbourX[k] * 3;
  const int liftPeriod = s.strength / 2 - s.blending / 2 + 210;
  const int moveBelow = s.blending;
  const int smearUpTo = s.blending + 15;
  const int bothAbove = s.blending / 5 + 5;

  walk.dx = -100;
  std::int64_t j = 0;
  // j mod liftPeriod and j mod 100, counted rather than divided.
  int untilLift = 0;
  int untilPoll = 100;
  for (;;) {
    if (walk.best < moveBelow && walk.best > 3) {
      walk.x += walk.dx;
      walk.y += walk.dy;
    } else {
      walk.x = Random(w - 2) + 1;
      walk.y = Random(h - 2) + 1;
    }
    if (walk.x < 1 || walk.x > w - 2 || walk.y < 1 || walk.y > h - 2) {
      walk.x = Random(w - 2) + 1;
      walk.y = Random(h - 2) + 1;
    }

    std::uint8_t* p = base + walk.y * stride + walk.x * 3;
    int cb = p[0], cg = p[1], cr = p[2];
    if (untilLift == 0) {
      LiftSaturation(cr, cg, cb);
      untilLift = liftPeriod;
    }
    --untilLift;

    walk.best = 500;
    walk.dx = -100;
    int taken = -1;
    for (int k = 0; k < 8; ++k) {
      const std::uint8_t* n = p + offsets[k];
      const int diff = std::abs(n[0] - p[0]) + std::abs(n[1] - p[1]) + std::abs(n[2] - p[2]);
      const int wobble = Random(3);
      if (diff <= walk.best - wobble && diff > 3) {
        walk.best = diff;
        taken = k;
      }
    }
    if (taken >= 0) {
      walk.dx = kNeighbourX[taken];
      walk.dy = kNeighbourY[taken];
    }

    if (taken >= 0 && walk.best <= smearUpTo) {
      std::uint8_t* n = p + offsets[taken];
      if (walk.best > bothAbove) {
        const int gain = static_cast<int>(j & 7) / 5;
        cb = std::min((cb + n[0]) / 2 + gain, 255);
        cg = std::min((cg + n[1]) / 2 + gain, 255);
        cr = std::min((cr + n[2]) / 2 + gain, 255);
        p[0] = static_cast<std::uint8_t>(cb);
        p[1] = static_cast<std::uint8_t>(cg);
        p[2] = static_cast<std::uint8_t>(cr);
      }
      n[0] = static_cast<std::uint8_t>(cb);
      n[1] = static_cast<std::uint8_t>(cg);
      n[2] = static_cast<std::uint8_t>(cr);
    }

    if (ctx.CancelRequested()) return false;
    ++j;
    if (--untilPoll == 0) {
      ctx.ProcessMessages();
      untilPoll = 100;
    }
    if (j > steps) return true;
  }
}

// Pushes every channel 12 % away from the pixel's grey.
void LiftColours(Bitmap& dst) {
  for (int y = 0; y < dst.Height(); ++y) {
    std::uint8_t* p = dst.ScanLine(y);
    for (int x = 0; x < dst.Width(); ++x, p += 3) {
      const int a = (p[0] + p[1] + p[2]) / 3;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(ClampByte(p[c] + (p[c] - a) * 12 / 100));
    }
  }
}

// Darkens the painting by the outline layer wherever the layer holds a stroke.
void BlendOutline(Bitmap& dst, const Bitmap& outline, int edge) {
  for (int y = 0; y < dst.Height(); ++y) {
    std::uint8_t* d = dst.ScanLine(y);
    const std::uint8_t* o = outline.ScanLine(y);
    for (int x = 0; x < dst.Width(); ++x, d += 3, o += 3) {
      if (o[2] >= 254) continue;
      for (int c = 0; c < 3; ++c) {
        const int m = d[c] * o[c] / 255;
        d[c] = static_cast<std::uint8_t>((d[c] * (255 - edge) + m * edge) / 255);
      }
    }
  }
}

// The watercolour paper's grain, the texture's mean level leaving a colour as it is. The
// texture's last column and row are never used.
void AddPaperGrain(Bitmap& dst, int strength) {
  const int mean = WatercolorTextureTable.Mean();
  // Each channel of each pixel makes two draws whose value is always 0; only the generator's
  // state is left to account for.
  SkipRandomDraws(static_cast<std::uint64_t>(dst.Width()) * static_cast<std::uint64_t>(dst.Height()) * 6u);
  std::vector<int> shift(256);
  for (int t = 0; t < 256; ++t) shift[t] = (mean - t) * strength / 255;
  for (int y = 0; y < dst.Height(); ++y) {
    std::uint8_t* p = dst.ScanLine(y);
    const int ty = y % 767;
    int tx = 0;
    for (int x = 0; x < dst.Width(); ++x, p += 3) {
      const int delta = shift[WatercolorTextureTable.At(tx, ty)];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(ClampByte(p[c] + delta));
      if (++tx == 1023) tx = 0;
    }
  }
}

void Paint(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, Bitmap& outline) {
  ReportProgress(ctx, 0, 100, 1, 4);

  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  const int w = src.Width(), h = src.Height();
  // A slider moved during the run raises the cancel request, so one reading serves throughout.
  const Sliders s{ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4)};

  outline = Bitmap(w, h);
  outline.canvas().Pen.Color = clWhite;
  outline.canvas().Brush.Color = clWhite;
  outline.canvas().FillRect({0, 0, w, h});
  {
    Bitmap hatching(w, h);
    const int edge = s.edge;
    if (edge > 10) {
      DrawSobelHatching(ctx, src, hatching, 15, edge / 20 + 180, edge / 20 + 15);
      ctx.ProcessMessages();
      EnhanceContrast(ctx, hatching, 35);
      ReportProgress(ctx, 100, 100, 2, 4);
      ctx.ProcessMessages();
      // The outline strokes fill phase 3 of the bar; the preview shows only the finished picture.
      PaintBrushstrokes(ctx, hatching, outline, 10, 100, 100, 2, {.restampPass = 3, .passes = 4});
      ctx.ProcessMessages();
      EnhanceContrast(ctx, outline, 35);
      ctx.ProcessMessages();
    }
  }

  // Dst is the source's size whatever it held.
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Draw(0, 0, src);

  const bool preview = ctx.PreviewMode();
  Walk walk;
  const int sweeps = s.strength;
  for (int i = 0; i <= sweeps; ++i) {
    if (preview && sweeps > 0) {
      ShowInPreview(ctx, dst);
      DrawPreviewProgress(ctx, i * (200 / sweeps));
    } else {
      ReportProgress(ctx, (sweeps + i) / 2, sweeps, 4, 4);
    }
    ctx.ProcessMessages();

    if (!Sweep(ctx, dst, walk, s)) {
      outline = Bitmap();
      ReportProgress(ctx, 101, 100, 4, 4);
      return;
    }

    if (i >= 3 && !ctx.Form1.RetouchMode) {
      if (preview && !ctx.Form1.Running) {
        ShowInPreview(ctx, dst);
        ctx.Form4.RefreshImage2();
      } else {
        // A picture of 200 pixels on a side is taken for the preview's and left out.
        if (ctx.Form1.Running && w != 200 && h != 200) ctx.Form1.Image2().canvas().Draw(0, 0, dst);
        ctx.Form1.RefreshImage2();
      }
    }
    ctx.ProcessMessages();
  }

  AdjustBrightness(dst, (s.lightness - 127) / 3);
  LiftColours(dst);
  EnhanceContrast(ctx, dst, 25);
  if (s.edge > 10) BlendOutline(dst, outline, s.edge);
  AddPaperGrain(dst, s.grain);

  ReportProgress(ctx, 101, 100, 4, 4);
  outline = Bitmap();
  ctx.Form1.Running = false;
}

}  // namespace

void WatercolorDiffusion(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  StartPreviewProgress(ctx);
  Bitmap outline;
  try {
    Paint(ctx, src, dst, outline);
  } catch (const std::exception&) {
    // Nothing half-made is used after this point: the temporaries go, dst keeps what it holds.
    outline = Bitmap();
    ReportProgress(ctx, 101, 100, 4, 4);
    ctx.ProcessMessages();
    ctx.Application.ShowMessage(kNotEnoughMemory);
    ctx.Form1.SetImage2Visible(true);
    ctx.Form2.CancelRequested = true;
  }
}

}  // namespace limnara
