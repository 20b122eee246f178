/*
 * Redraws a picture as pencil shading, deciding for each inner pixel whether it is flat or an edge
 * by its distance to four neighbours. Flat pixels take the left neighbour's colour, shifted by a
 * texture sample; edge pixels take that colour darkened by the size of the step. The texture row
 * and the lightening flag carry over from pixel to pixel until a random draw changes them, which
 * makes the strokes. Smoothing and paper follow once all rows are done.
 */
#include "effects/pencil_sketch.h"

#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/sobel_sketches.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

// The pencil texture as the sketch samples it: the plain grey (B + R + G) / 3 of each pixel.
// The sketch reads columns up to 510 and needs at least four rows; a texture smaller than
// that reads as white paper beyond its edge.
class PencilTextureGreys {
 public:
  // The minimum sizes keep the sketch's indices valid: it reads column 2 * g with g up to 255, and
  // with four rows both th - 2 and th - 3 remain positive.
  explicit PencilTextureGreys(const Bitmap& texture)
      : width_(texture.Width() < 511 ? 511 : texture.Width()),
        height_(texture.Height() < 4 ? 4 : texture.Height()),
        greys_(static_cast<std::size_t>(width_) * height_, 255) {
    const int bpp = texture.BytesPerPixel();
    for (int y = 0; y < texture.Height(); ++y) {
      const std::uint8_t* p = texture.ScanLine(y);
      for (int x = 0; x < texture.Width(); ++x, p += bpp)
        greys_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>((p[0] + p[2] + p[1]) / 3);
    }
  }
  int Height() const { return height_; }
  const std::uint8_t* Row(int y) const { return greys_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  // Both sizes must stay declared before greys_, because its initialiser uses them.
  int width_;
  int height_;
  std::vector<std::uint8_t> greys_;
};

inline int ChannelDistance(const std::uint8_t* a, const std::uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Near-black (exactly 1) and near-white specks are blended with their eight neighbours, in
// place, so the neighbours above and to the left are already smoothed.
void SmoothSpecks(Bitmap& dst) {
  const int w = dst.Width(), h = dst.Height();
  for (int y = 1; y <= h - 2; ++y) {
    const std::uint8_t* up = dst.ScanLine(y - 1);
    std::uint8_t* mid = dst.ScanLine(y);
    const std::uint8_t* down = dst.ScanLine(y + 1);
    for (int x = 1; x <= w - 2; ++x) {
      std::uint8_t* p = mid + 3 * x;
      const int m = (p[0] + p[1] + p[2]) / 3;
      if (m != 1 && m <= 253) continue;
      for (int c = 0; c < 3; ++c) {
        const int l = 3 * (x - 1) + c, i = 3 * x + c, r = 3 * (x + 1) + c;
        const int around = up[l] + up[i] + up[r] + mid[l] + mid[r] + down[l] + down[i] + down[r];
        // The centre counts twice and the eight neighbours once, hence the 10: a 255 among
        // neighbours of 205 becomes 215.
        mid[i] = static_cast<std::uint8_t>((2 * mid[i] + around) / 10);
      }
    }
  }
}

}  // namespace

void DrawPencilSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  // The picture depends on the order and number of draws after this seed; adding or dropping one
  // changes the strokes that follow.
  RandSeed = 1969;
  bool lighten = false;
  const int w = src.Width(), h = src.Height();
  MakeWhitePaper(dst, w, h);

  const int threshold = ctx.TB(1), edgeIntensity = ctx.TB(2), brightness = ctx.TB(3), contrast = ctx.TB(4),
            colorIntensity = ctx.TB(5);
  const bool softenEdges = ctx.Form4.CheckBox2();
  const PencilTextureGreys texture(ctx.Form1.Image3());
  const int th = texture.Height();
  const int bpp = src.BytesPerPixel();

  for (int y = 1; y <= h - 2; ++y) {
    if (ctx.Form1.Running) {
      ReportProgress(ctx, y - 1, h - 3, 2, 3);
      ctx.ProcessMessages();
    }
    if (ctx.CancelRequested()) return;
    // Each row starts on a texture row between 1 and th - 2, so the first and last are left out.
    const std::uint8_t* texRow = texture.Row(y % (th - 2) + 1);
    const std::uint8_t* up = src.ScanLine(y - 1);
    const std::uint8_t* mid = src.ScanLine(y);
    const std::uint8_t* down = src.ScanLine(y + 1);
    // What the neighbourhood around (x, y) gives lands one column left and one row up.
    std::uint8_t* out = dst.ScanLine(y - 1);
    for (int x = 1; x <= w - 2; ++x) {
      const std::uint8_t* c = mid + bpp * x;
      const std::uint8_t* l = mid + bpp * (x - 1);
      const std::uint8_t* ul = up + bpp * (x - 1);
      const std::uint8_t* u = up + bpp * x;
      const std::uint8_t* dl = down + bpp * (x - 1);
      // Together with the row above, this shift leaves the last two rows and columns of Dst as
      // bare paper.
      std::uint8_t* o = out + 3 * (x - 1);

      const int g = (3 * c[2] + 6 * c[1] + c[0]) / 10;
      // About 8 pixels in 100 jump to another texture row, which breaks up the stroke; the new row
      // and flag then hold for the pixels after it.
      if (Random(100) >= 92) {
        texRow = texture.Row(Random(th - 3) + 1);
        lighten = Random(100) > 50;
      }
      const int d1 = (ChannelDistance(c, l) + ChannelDistance(c, ul)) / 4;
      const int d2 = (ChannelDistance(c, u) + ChannelDistance(c, dl)) / 4;

      // Both distances must be below the threshold; one step in either pair of neighbours makes
      // the pixel an edge.
      if (d1 < threshold && d2 < threshold) {
        // Three column offsets, one a channel, each always 0: the draws still count.
        int column = 2 * g;
        column += Random(1);
        column += Random(1);
        column += Random(1);
        const int t = texRow[column];
        // Rounding down to tens flattens small colour changes: 187 becomes 180.
        const int q[3] = {l[0] / 10 * 10, l[1] / 10 * 10, l[2] / 10 * 10};
        const int qA = (q[2] + q[1] + q[0]) / 3;
        int base = g - t + 2 * (brightness - 127);
        if (lighten && !softenEdges) base += g / 2;
        // Contrast pivots on grey 64: at contrast 20, a grey of 128 gains 20 and one of 32 loses
        // 10.
        base += g * contrast / 64 - contrast;
        const int a = ClampByte(qA + base);
        for (int k = 0; k < 3; ++k) {
          const int v = ClampByte(q[k] + base);
          // A colour intensity of 100 keeps the coloured value and 0 leaves the grey one.
          o[k] = static_cast<std::uint8_t>((colorIntensity * v + (100 - colorIntensity) * a) / 100);
        }
      } else {
        lighten = Random(100) > 50;
        texRow = texture.Row(Random(th - 3) + 1);
        // With intensity 127 and distances adding up to 60, e is 314, so a channel of 200 drops to
        // 141. An e below 255 lightens instead.
        const int e = 2 * edgeIntensity + d1 + d2;
        const int v[3] = {ClampByte(l[0] + 255 - e), ClampByte(l[1] + 255 - e), ClampByte(l[2] + 255 - e)};
        const int grey = ((100 - colorIntensity) * (v[2] + v[1] + v[0])) / 3;
        for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>((colorIntensity * v[k] + grey) / 100);
      }
    }
  }

  // Specks are smoothed before the paper goes on, so its grain is not taken for specks.
  if (softenEdges) SmoothSpecks(dst);
  if (ctx.Form4.CheckBox3())
    ApplyPaperTexture(dst, ctx.Form1.Image4(), TextureStrength(ctx.Form4.ComboBox2()), PaperTiling::WholeTile);
}

}  // namespace limnara
