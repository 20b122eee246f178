// A JPEG encoded in bands of rows side by side. The encoder's default settings sample the
// colours 2 × 2, so its blocks cover 16 × 16 pixels, and nothing it computes for a block reads
// another block's rows; only the entropy coder carries a value (the last block's DC level)
// from block to block. A band of whole 16-row block rows encoded as a picture of its own
// starts that value at 0, which is exactly what a restart marker does. The bands' coded data,
// with a restart marker between each two, under the first band's headers (its height made the
// whole picture's, and a restart interval of one band), is therefore one baseline JPEG whose
// coefficients are those of the whole picture encoded at once: it decodes to the same pixels.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/thread_pool.h"
#include "imageio/picture_files.h"

namespace limnara {

namespace {

constexpr int kBlockRows = 16;
constexpr int kBlockColumns = 16;

// Where a band's JPEG keeps what the joined one needs of it.
struct BandLayout {
  std::size_t frame = 0;     // the start-of-frame marker
  std::size_t scan = 0;      // the start-of-scan marker
  std::size_t coded = 0;     // the first byte of coded data
  std::size_t codedEnd = 0;  // the end-of-image marker after the coded data
};

[[noreturn]] void Fail() { throw PictureError("The JPEG picture cannot be written: a band did not encode as expected."); }

BandLayout Layout(const std::vector<std::uint8_t>& jpeg) {
  BandLayout layout;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) Fail();
  std::size_t at = 2;
  while (layout.coded == 0) {
    if (at + 4 > jpeg.size() || jpeg[at] != 0xFF) Fail();
    const std::uint8_t marker = jpeg[at + 1];
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size()) Fail();
    if (marker == 0xC0) layout.frame = at;
    // Another kind of frame, or restarts of its own, would not join this way.
    if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xDD)
      Fail();
    if (marker == 0xDA) {
      layout.scan = at;
      layout.coded = at + 2 + length;
    }
    at += 2 + length;
  }
  layout.codedEnd = jpeg.size() - 2;
  if (layout.frame == 0 || layout.codedEnd < layout.coded || jpeg[layout.codedEnd] != 0xFF ||
      jpeg[layout.codedEnd + 1] != 0xD9)
    Fail();
  return layout;
}

}  // namespace

int DefaultJpegBandRows(int height) {
  if (ThreadCount() == 1) return 0;
  // Two bands a thread, each at least 256 rows.
  const int bands = 2 * ThreadCount();
  return std::max(256, (height + bands - 1) / bands);
}

std::vector<std::uint8_t> EncodeJpegInBands(const Bitmap& bmp, int quality, int stripRows, bool onCallingThread) {
  const int height = bmp.Height();
  const int blockColumns = (bmp.Width() + kBlockColumns - 1) / kBlockColumns;
  // The restart interval counts blocks in 16 bits: a band may hold at most that many.
  const int mostBlockRows = blockColumns > 0 ? 65535 / blockColumns : 0;
  if (stripRows <= 0) stripRows = DefaultJpegBandRows(height);
  if (stripRows <= 0) return EncodeJpeg(bmp, quality);
  const int blockRows = std::min((stripRows + kBlockRows - 1) / kBlockRows, mostBlockRows);
  if (blockRows < 1 || height <= blockRows * kBlockRows) return EncodeJpeg(bmp, quality);
  const int rows = blockRows * kBlockRows;
  const int count = (height + rows - 1) / rows;

  std::vector<std::vector<std::uint8_t>> bands(static_cast<std::size_t>(count));
  const auto encode = [&](int begin, int end) {
    for (int i = begin; i < end; ++i)
      bands[i] = EncodeJpegRows(bmp, quality, i * rows, std::min(height, (i + 1) * rows));
  };
  if (onCallingThread)
    encode(0, count);
  else
    ParallelFor(count, 1, encode);

  std::vector<BandLayout> layouts;
  std::size_t total = 0;
  for (const auto& band : bands) {
    layouts.push_back(Layout(band));
    total += layouts.back().codedEnd - layouts.back().coded + 2;
  }
  const BandLayout& first = layouts.front();
  std::vector<std::uint8_t> out(bands.front().begin(), bands.front().begin() + first.scan);
  out.reserve(out.size() + total + 64);
  // The frame's height: two bytes after its marker, length and sample precision.
  out[first.frame + 5] = static_cast<std::uint8_t>(height >> 8);
  out[first.frame + 6] = static_cast<std::uint8_t>(height & 0xFF);
  const int interval = blockRows * blockColumns;
  out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(interval >> 8),
                         static_cast<std::uint8_t>(interval & 0xFF)});
  out.insert(out.end(), bands.front().begin() + first.scan, bands.front().begin() + first.coded);
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + (i - 1) % 8)});
    const auto& band = bands[i];
    out.insert(out.end(), band.begin() + layouts[i].coded, band.begin() + layouts[i].codedEnd);
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace limnara
