// BMP in every form the desktop's programs write: the Windows headers from version 3 to 5 and
// the OS/2 ones, 1 to 32 bits per pixel, colour masks with or without alpha, run-length coding
// with 4 and 8 bits, and a JPEG or PNG held inside. Written as plain 24-bit files.
#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <cstring>

namespace limnara {

using namespace picture_formats;

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// A run of 255 pixels costs two bytes, a jump over 255 x 255 of them four, and the end of the
// picture skips all that is left; files that use those codes for what they are meant for (a
// background left out) stay far below this many pixels per byte.
constexpr double kRlePixelsPerByte = 4096;

[[noreturn]] void Refuse(const std::string& predicate) { throw PictureError("The BMP file", predicate); }
[[noreturn]] void Truncated(const char* what) { Refuse(std::string("is truncated: its ") + what + " incomplete."); }
[[noreturn]] void Unreadable(const std::string& what) {
  throw PictureError("The file", "is a BMP file " + what + ", which Limnara cannot read.");
}

struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit ChannelMask(std::uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1u)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
  }
  // Fewer than 8 bits repeat their high bits into the low ones (5 bits abcde give abcdeabc),
  // so that the largest value is 255; more than 8 are rounded to the nearest of 256 steps.
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (!bits) return 0;
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t v = ((pixel & mask) >> shift) & top;
    if (bits > 8) return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    std::uint32_t wide = 0;
    int have = 0;
    while (have < 8) {
      wide = (wide << bits) | static_cast<std::uint32_t>(v);
      have += bits;
    }
    return static_cast<std::uint8_t>(wide >> (have - 8));
  }
};

// What a header says, whichever of its forms the file uses.
struct BmpHeader {
  std::uint32_t pixelOffset = 0;
  std::uint32_t headerSize = 0;
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  bool os2 = false;  // an OS/2 header, whose compression numbers above 2 mean other things
  std::size_t paletteStart = 0;
  std::size_t paletteEntryBytes = 4;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// The OS/2 2.x header is the Windows one cut anywhere after its first 16 bytes; fields past
// its end count as 0.
std::uint32_t FieldOrZero(const std::uint8_t* data, std::uint32_t headerSize, std::size_t at) {
  return at + 4 <= 14 + static_cast<std::size_t>(headerSize) ? Le32(data + at) : 0;
}

BmpHeader ReadHeader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) Refuse("is empty.");
  if (size < 18) Truncated("header is");
  if (data[0] != 'B' || data[1] != 'M') throw PictureError("The file", "is not a BMP file.");
  BmpHeader h;
  h.pixelOffset = Le32(data + 10);
  h.headerSize = Le32(data + 14);
  const std::uint32_t hs = h.headerSize;
  if (hs < 12 || (hs > 12 && hs < 16))
    Refuse("has a header of " + std::to_string(hs) + " bytes, which no version of the format uses.");
  if (hs > size - 14) Truncated("header is");
  h.paletteStart = 14 + static_cast<std::size_t>(hs);
  if (hs == 12) {
    // OS/2 1.x: sizes of 16 bits, always bottom-up, a colour table of three bytes an entry.
    h.os2 = true;
    h.width = Le16(data + 18);
    h.height = Le16(data + 20);
    h.bits = Le16(data + 24);
    h.paletteEntryBytes = 3;
    return h;
  }
  h.os2 = hs < 40 || (hs > 40 && hs < 52) || (hs > 56 && hs <= 64);
  h.width = static_cast<std::int32_t>(Le32(data + 18));
  const std::int64_t rawHeight = static_cast<std::int32_t>(Le32(data + 22));
  h.topDown = rawHeight < 0;
  h.height = h.topDown ? -rawHeight : rawHeight;
  h.bits = Le16(data + 28);
  h.compression = FieldOrZero(data, hs, 30);
  h.imageSize = FieldOrZero(data, hs, 34);
  h.colorsUsed = FieldOrZero(data, hs, 46);
  if (h.os2) return h;
  const bool withAlpha = h.compression == kBiAlphaBitfields;
  if (h.compression == kBiBitfields || withAlpha) {
    // After a 40-byte header the masks follow it; a longer header holds them at the same place.
    const std::size_t count = withAlpha || hs >= 56 ? 4 : 3;
    if (hs == 40) {
      if (size < 54 + 4 * count) Truncated("colour masks are");
    }
    for (std::size_t i = 0; i < count; ++i)
      if (hs == 40 || 54 + 4 * i + 4 <= h.paletteStart) h.masks[i] = Le32(data + 54 + 4 * i);
  }
  return h;
}

// What the header's compression and bit depth describe, refused in words where it is nothing
// this reader knows.
void CheckLayout(const BmpHeader& h) {
  const std::string depth = "with " + std::to_string(h.bits) + " bits per pixel";
  if (h.os2 && h.compression == 3) Unreadable("in OS/2's Huffman coding");
  if (h.os2 && h.compression == 4) Unreadable("in OS/2's run-length coding of 24 bits per pixel");
  if (h.os2 && h.compression > 4) Unreadable("in an unknown compression (" + std::to_string(h.compression) + ")");
  switch (h.compression) {
    case kBiRgb:
      if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        Unreadable(depth);
      return;
    case kBiRle8:
    case kBiRle4:
      if (h.bits != (h.compression == kBiRle8 ? 8 : 4)) Unreadable("run-length coded " + depth);
      return;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.bits != 16 && h.bits != 32)
        Unreadable("with colour masks and " + std::to_string(h.bits) + " bits per pixel");
      return;
    case 11:
    case 12:
    case 13: Unreadable("in CMYK colours");
    default: Unreadable("in an unknown compression (" + std::to_string(h.compression) + ")");
  }
}

// The colour table as blue, green, red, unused.
std::vector<std::uint8_t> ReadPalette(const BmpHeader& h, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> palette;
  if (h.bits > 8) return palette;
  const std::size_t full = std::size_t{1} << h.bits;
  std::size_t count = h.colorsUsed == 0 ? full : std::min<std::size_t>(h.colorsUsed, full);
  // OS/2 files say nothing of their table's length but where the pixels begin.
  if (h.os2 && h.pixelOffset > h.paletteStart)
    count = std::min(count, (h.pixelOffset - h.paletteStart) / h.paletteEntryBytes);
  if (h.paletteStart > size || count * h.paletteEntryBytes > size - h.paletteStart) Truncated("colour table is");
  palette.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(&palette[4 * i], data + h.paletteStart + i * h.paletteEntryBytes, 3);
  return palette;
}

// An index outside the table is black.
inline void PutIndexed(std::uint8_t* d, const std::vector<std::uint8_t>& palette, std::size_t index) {
  if (index * 4 < palette.size()) {
    d[0] = palette[4 * index];
    d[1] = palette[4 * index + 1];
    d[2] = palette[4 * index + 2];
  } else {
    d[0] = d[1] = d[2] = 0;
  }
}

// Run-length coded pixels. What the codes leave out (a jump, the end of a line or of the
// picture before the last pixel) stays white, as a transparent part of a PNG does.
Bitmap DecodeRle(const BmpHeader& h, const std::uint8_t* data, std::size_t size,
                 const std::vector<std::uint8_t>& palette) {
  if (h.pixelOffset > size) Truncated("pixels are");
  const std::int64_t w = h.width, ht = h.height;
  CheckPixelsFitFile(w * ht, size, kRlePixelsPerByte, "BMP");
  CheckPictureFitsMemory(w, ht, "BMP");
  Bitmap bmp(static_cast<int>(w), static_cast<int>(ht));
  const bool four = h.compression == kBiRle4;
  const std::uint8_t* p = data + h.pixelOffset;
  const std::uint8_t* const end = data + size;
  // Rows counted in the file's order; positions past the picture are kept small enough not
  // to overflow and draw nothing.
  std::int64_t x = 0, row = 0;
  auto put = [&](std::size_t index) {
    if (x < w && row < ht)
      PutIndexed(bmp.ScanLine(static_cast<int>(h.topDown ? row : ht - 1 - row)) + 3 * x, palette, index);
    if (x <= w) ++x;
  };
  while (row < ht) {
    if (end - p < 2) {
      // A file may stop after its last pixel without the end code.
      if (row == ht - 1 && x >= w) break;
      Truncated("pixels are");
    }
    const int count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // jump right and on by rows
      if (end - p < 2) Truncated("pixels are");
      x = std::min<std::int64_t>(x + p[0], w + 1);
      row += p[1];
      p += 2;
    } else {  // that many pixels as they stand, padded to two bytes
      const std::ptrdiff_t bytes = four ? (value + 1) / 2 : value;
      if (end - p < bytes) Truncated("pixels are");
      for (int i = 0; i < value; ++i) put(four ? (i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      p += std::min<std::ptrdiff_t>(bytes + (bytes & 1), end - p);
    }
  }
  return bmp;
}

// A JPEG or PNG inside: read by the program's own reader, at the size it gives itself.
Bitmap DecodeEmbedded(const BmpHeader& h, const std::uint8_t* data, std::size_t size) {
  if (h.pixelOffset >= size) Truncated("picture is");
  std::size_t length = size - h.pixelOffset;
  if (h.imageSize > 0 && h.imageSize < length) length = h.imageSize;
  const std::uint8_t* inner = data + h.pixelOffset;
  const PictureKind kind = DetectPictureKind(inner, length);
  if (h.compression == kBiJpeg && kind == PictureKind::Jpeg) return DecodeJpeg(inner, length);
  if (h.compression == kBiPng && kind == PictureKind::Png) return DecodePng(inner, length);
  Refuse(std::string("says it holds a ") + (h.compression == kBiJpeg ? "JPEG" : "PNG") + " picture, but holds none.");
}

Bitmap DecodeUncompressed(const BmpHeader& h, const std::uint8_t* data, std::size_t size,
                          const std::vector<std::uint8_t>& palette) {
  const int bits = h.bits;
  const std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * bits + 31) / 32) * 4;
  if (h.pixelOffset > size || stride * static_cast<std::uint64_t>(h.height) > size - h.pixelOffset)
    Truncated("pixels are");
  const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
  CheckPictureFitsMemory(w, ht, "BMP");

  const bool masked = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
  std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
  if (bits == 16) {
    masks[0] = 0x7C00u;
    masks[1] = 0x03E0u;
    masks[2] = 0x001Fu;
  }
  if (masked) std::copy(h.masks, h.masks + 4, masks);
  const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  auto row = [&](int r) { return data + h.pixelOffset + stride * static_cast<std::uint64_t>(r); };
  auto pixel = [&](const std::uint8_t* s, int x) { return bits == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x); };

  // Alpha counts only where some pixel has any: writers that give a mask and leave every
  // alpha at 0 mean an opaque picture.
  bool useAlpha = false;
  if (alpha.bits > 0) {
    for (int r = 0; r < ht && !useAlpha; ++r)
      for (int x = 0; x < w && !useAlpha; ++x) useAlpha = alpha.Extract(pixel(row(r), x)) != 0;
  }

  Bitmap bmp = Bitmap::ForOverwrite(w, ht, useAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  const int bpp = bmp.BytesPerPixel();
  for (int r = 0; r < ht; ++r) {
    const std::uint8_t* s = row(r);
    std::uint8_t* d = bmp.ScanLine(h.topDown ? r : ht - 1 - r);
    switch (bits) {
      case 24: std::memcpy(d, s, static_cast<std::size_t>(w) * 3); break;
      case 16:
      case 32:
        for (int x = 0; x < w; ++x, d += bpp) {
          const std::uint32_t px = pixel(s, x);
          d[0] = blue.Extract(px);
          d[1] = green.Extract(px);
          d[2] = red.Extract(px);
          if (useAlpha) d[3] = alpha.Extract(px);
        }
        break;
      default: {
        const int perByte = 8 / bits;
        const int indexMask = (1 << bits) - 1;
        for (int x = 0; x < w; ++x, d += 3) {
          const int shift = 8 - bits * (x % perByte + 1);
          PutIndexed(d, palette, static_cast<std::size_t>((s[x / perByte] >> shift) & indexMask));
        }
      }
    }
  }
  return bmp;
}

}  // namespace

Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size) {
  const BmpHeader h = ReadHeader(data, size);
  if (!h.os2 && (h.compression == kBiJpeg || h.compression == kBiPng)) return DecodeEmbedded(h, data, size);
  CheckLayout(h);
  CheckPictureSize(h.width, h.height, "BMP");
  const std::vector<std::uint8_t> palette = ReadPalette(h, data, size);
  if (h.compression == kBiRle8 || h.compression == kBiRle4) return DecodeRle(h, data, size, palette);
  return DecodeUncompressed(h, data, size, palette);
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
