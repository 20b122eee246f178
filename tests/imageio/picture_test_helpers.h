#pragma once
// Small pictures and hand-built files for the picture-file tests.
#include <cstdio>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/bitmap.h"

namespace limnara::fixtures {

using Bytes = std::vector<std::uint8_t>;

// A picture with a different colour in every pixel and every channel, smooth enough for JPEG.
inline Bitmap PatternPicture(int width, int height, PixelFormat format = PixelFormat::pf24bit) {
  Bitmap bmp(width, height, format);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < width; ++x, p += bmp.BytesPerPixel()) {
      p[0] = static_cast<std::uint8_t>(20 + 200 * x / std::max(1, width - 1));
      p[1] = static_cast<std::uint8_t>(30 + 180 * y / std::max(1, height - 1));
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
      if (format == PixelFormat::pf32bit) p[3] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
    }
  }
  return bmp;
}

// Gradients only: what JPEG keeps well.
inline Bitmap SmoothPicture(int width, int height, PixelFormat format = PixelFormat::pf24bit) {
  Bitmap bmp(width, height, format);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < width; ++x, p += bmp.BytesPerPixel()) {
      p[0] = static_cast<std::uint8_t>(20 + 200 * x / std::max(1, width - 1));
      p[1] = static_cast<std::uint8_t>(30 + 180 * y / std::max(1, height - 1));
      p[2] = static_cast<std::uint8_t>((p[0] + 2 * p[1]) / 3);
      if (format == PixelFormat::pf32bit) p[3] = static_cast<std::uint8_t>(x * y);
    }
  }
  return bmp;
}

// Mean absolute difference over the colour channels of two pictures of the same size.
inline double MeanAbsError(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(a.ScanLine(y)[x * a.BytesPerPixel() + c] - b.ScanLine(y)[x * b.BytesPerPixel() + c]);
  return sum / (3.0 * a.Width() * a.Height());
}

inline void PutLe(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP file: `rows` are the pixel rows from the top, already padded to 4 bytes.
struct BmpLayout {
  int width = 0;
  int height = 0;
  int bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t headerSize = 40;
  bool topDown = false;
  std::vector<std::uint32_t> masks;    // written after a 40-byte header, or inside a longer one
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::uint32_t colorsUsed = 0;
  std::vector<Bytes> rows;
};

inline Bytes BuildBmp(const BmpLayout& s) {
  const std::size_t maskBytes = s.headerSize == 40 ? s.masks.size() * 4 : 0;
  const std::size_t offset = 14 + s.headerSize + maskBytes + s.palette.size() * 4;
  std::size_t pixelBytes = 0;
  for (const Bytes& r : s.rows) pixelBytes += r.size();
  Bytes b(offset + pixelBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(b, 2, static_cast<std::uint32_t>(b.size()), 4);
  PutLe(b, 10, static_cast<std::uint32_t>(offset), 4);
  PutLe(b, 14, s.headerSize, 4);
  PutLe(b, 18, static_cast<std::uint32_t>(s.width), 4);
  PutLe(b, 22, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height), 4);
  PutLe(b, 26, 1, 2);
  PutLe(b, 28, static_cast<std::uint32_t>(s.bits), 2);
  PutLe(b, 30, s.compression, 4);
  PutLe(b, 46, s.colorsUsed, 4);
  for (std::size_t i = 0; i < s.masks.size(); ++i) PutLe(b, 54 + 4 * i, s.masks[i], 4);
  std::size_t at = 14 + s.headerSize + maskBytes;
  for (std::uint32_t c : s.palette) {
    PutLe(b, at, c, 4);
    at += 4;
  }
  // Bottom-up files store the last row first.
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const Bytes& r = s.rows[s.topDown ? i : s.rows.size() - 1 - i];
    std::copy(r.begin(), r.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    at += r.size();
  }
  return b;
}

inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Changes the size in a PNG's header chunk and mends its checksum.
inline void PatchPngSize(Bytes& png, std::uint32_t width, std::uint32_t height) {
  PutBe32(png, 16, width);
  PutBe32(png, 20, height);
  PutBe32(png, 29, Crc32(png.data() + 12, 17));
}

inline void AppendGif(Bytes& out, const GifByteType* data, int n) { out.insert(out.end(), data, data + n); }

inline int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  AppendGif(*static_cast<Bytes*>(gif->UserData), data, n);
  return n;
}

struct GifFrame {
  GifFrame(int l, int t, int w, int h, bool i, int tr, std::vector<Bytes> r)
      : left(l), top(t), width(w), height(h), interlace(i), transparent(tr), rows(std::move(r)) {}
  int left, top, width, height;
  bool interlace;
  int transparent;  // -1 for none
  std::vector<Bytes> rows;  // colour indices, from the top
  int delay = 0;            // hundredths of a second
  int disposal = DISPOSAL_UNSPECIFIED;
  std::vector<GifColorType> localColours;  // none: the global table
};

// A GIF made by giflib's own encoder, with a four-colour global table.
inline Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  EXPECT_NE(gif, nullptr);
  EGifSetGifVersion(gif, true);
  const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map), GIF_OK);
  for (const GifFrame& f : frames) {
    if (f.transparent >= 0 || f.delay > 0 || f.disposal != DISPOSAL_UNSPECIFIED) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = f.disposal;
      gcb.DelayTime = f.delay;
      gcb.TransparentColor = f.transparent >= 0 ? f.transparent : NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      const std::size_t n = EGifGCBToExtension(&gcb, ext);
      EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), GIF_OK);
    }
    ColorMapObject* local = nullptr;
    if (!f.localColours.empty())
      local = GifMakeMapObject(static_cast<int>(f.localColours.size()), f.localColours.data());
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local), GIF_OK);
    if (local) GifFreeMapObject(local);
    // giflib writes the rows in the order given: an interlaced frame goes pass by pass.
    std::vector<int> order;
    if (f.interlace) {
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int r = start[pass]; r < f.height; r += step[pass]) order.push_back(r);
    } else {
      for (int r = 0; r < f.height; ++r) order.push_back(r);
    }
    for (int r : order) {
      Bytes row = f.rows[r];
      EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
    }
    // giflib keeps its own copy of a local table and does not free it on closing.
    if (gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// A JPEG written straight with libjpeg from packed pixels.
inline Bytes EncodeRawJpeg(int width, int height, int components, J_COLOR_SPACE space, const Bytes& pixels,
                           int quality = 100, bool progressive = false) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Where the marker FF `code` first stands in a JPEG (the start of frame C0, a scan DA), or 0.
inline std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code, bool last = false) {
  std::size_t found = 0;
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) {
      found = i;
      if (!last) break;
    }
  return found;
}

// A progressive JPEG whose last scan comes again `times` times.
inline Bytes RepeatLastScan(const Bytes& file, int times) {
  const std::size_t lastScan = FindMarker(file, 0xDA, true);
  const Bytes scan(file.begin() + static_cast<std::ptrdiff_t>(lastScan), file.end() - 2);
  Bytes out(file.begin(), file.end() - 2);
  for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Pixel (x, y) as 0xAARRGGBB (alpha 0 in 24 bits), for readable tables.
inline std::uint32_t PixelAt(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
  std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  if (b.BytesPerPixel() == 4) v |= static_cast<std::uint32_t>(p[3]) << 24;
  return v;
}

// A fresh, empty folder for one test.
inline std::filesystem::path TestFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path dir = std::filesystem::path(LIMNARA_TEST_TMP) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace limnara::fixtures
