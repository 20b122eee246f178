#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <cstring>

namespace limnara {

using namespace picture_formats;

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit ChannelMask(std::uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1u)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
  }
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (!bits) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    const std::uint32_t maxV = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + maxV / 2) / maxV);
  }
};


}  // namespace

Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw PictureError("The BMP file is empty.");
  if (size < 18) throw PictureError("The BMP file is truncated: its header is incomplete.");
  if (data[0] != 'B' || data[1] != 'M') throw PictureError("This is not a BMP file.");
  const std::uint32_t pixelOffset = Le32(data + 10);
  const std::uint32_t headerSize = Le32(data + 14);
  if (headerSize == 12) throw PictureError("BMP files with the old OS/2 header are not supported.");
  if (headerSize < 40) throw PictureError("The BMP file has an unknown header.");
  if (headerSize > size - 14) throw PictureError("The BMP file is truncated: its header is incomplete.");
  const std::int64_t width = static_cast<std::int32_t>(Le32(data + 18));
  const std::int64_t rawHeight = static_cast<std::int32_t>(Le32(data + 22));
  const int bits = Le16(data + 28);
  const std::uint32_t compression = Le32(data + 30);
  const std::uint32_t colorsUsed = Le32(data + 46);
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -rawHeight : rawHeight;

  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    throw PictureError("BMP files with " + std::to_string(bits) + " bits per pixel are not supported.");
  if (compression == 1 || compression == 2)
    throw PictureError("Run-length compressed BMP files are not supported.");
  if (compression != kBiRgb && !(compression == kBiBitfields && bits == 32))
    throw PictureError("The BMP file uses an unknown compression (" + std::to_string(compression) + ").");
  CheckPictureSize(width, height, "BMP");

  std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (compression == kBiBitfields) {
    // The three masks follow a 40-byte header and sit at the same place inside a longer one.
    if (size < 66) throw PictureError("The BMP file is truncated: its colour masks are missing.");
    for (int i = 0; i < 3; ++i) masks[i] = Le32(data + 54 + 4 * i);
  }
  const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]);

  std::vector<std::uint8_t> palette;  // blue, green, red, unused
  std::size_t paletteCount = 0;
  if (bits <= 8) {
    const std::size_t full = std::size_t{1} << bits;
    paletteCount = colorsUsed == 0 ? full : std::min<std::size_t>(colorsUsed, full);
    const std::size_t paletteStart = 14 + static_cast<std::size_t>(headerSize);
    if (paletteCount * 4 > size - paletteStart)
      throw PictureError("The BMP file is truncated: its colour table is incomplete.");
    palette.assign(data + paletteStart, data + paletteStart + paletteCount * 4);
  }

  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  if (pixelOffset > size || stride * static_cast<std::uint64_t>(height) > size - pixelOffset)
    throw PictureError("The BMP file is truncated: its pixels are incomplete.");

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  Bitmap bmp = Bitmap::ForOverwrite(w, h);
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* s = data + pixelOffset + stride * static_cast<std::uint64_t>(r);
    std::uint8_t* d = bmp.ScanLine(topDown ? r : h - 1 - r);
    switch (bits) {
      case 24:
        std::memcpy(d, s, static_cast<std::size_t>(w) * 3);
        break;
      case 32:
        for (int x = 0; x < w; ++x, d += 3) {
          const std::uint32_t px = Le32(s + 4 * x);
          d[0] = blue.Extract(px);
          d[1] = green.Extract(px);
          d[2] = red.Extract(px);
        }
        break;
      default: {
        const int perByte = 8 / bits;
        const int indexMask = (1 << bits) - 1;
        for (int x = 0; x < w; ++x, d += 3) {
          const int shift = 8 - bits * (x % perByte + 1);
          const std::size_t index = (s[x / perByte] >> shift) & indexMask;
          if (index < paletteCount) {
            d[0] = palette[4 * index];
            d[1] = palette[4 * index + 1];
            d[2] = palette[4 * index + 2];
          } else {
            d[0] = d[1] = d[2] = 0;
          }
        }
      }
    }
  }
  return bmp;
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bmp) {
  CheckWritable(bmp, "BMP");
  const int w = bmp.Width(), h = bmp.Height();
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  const std::size_t imageBytes = stride * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> out(54 + imageBytes, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  PutLe32(p + 2, static_cast<std::uint32_t>(out.size()));
  PutLe32(p + 10, 54);
  PutLe32(p + 14, 40);
  PutLe32(p + 18, static_cast<std::uint32_t>(w));
  PutLe32(p + 22, static_cast<std::uint32_t>(h));
  PutLe16(p + 26, 1);
  PutLe16(p + 28, 24);
  PutLe32(p + 34, static_cast<std::uint32_t>(imageBytes));
  const int bpp = bmp.BytesPerPixel();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = bmp.ScanLine(h - 1 - y);
    std::uint8_t* d = p + 54 + stride * static_cast<std::size_t>(y);
    for (int x = 0; x < w; ++x, s += bpp, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return out;
}

}  // namespace limnara
