#pragma once
// Pictures, pixel reads and generator states that the tests of every folder build the same
// way.
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/colour.h"
#include "imageio/picture_files.h"

namespace limnara::test {

// One of the test photographs, read once for the whole test program: decoding a photograph
// under the sanitizers takes longer than most tests.
inline const Bitmap& Photo(const std::string& name) {
  static std::map<std::string, Bitmap> read;
  auto it = read.find(name);
  if (it == read.end()) it = read.emplace(name, ReadPicture24(std::string(LIMNARA_PHOTOS_DIR) + "/" + name)).first;
  return it->second;
}

// A w x h piece of one of the test photographs, its top left corner at (x, y).
inline Bitmap PhotoCrop(const std::string& name, int x, int y, int w, int h) {
  Bitmap crop(w, h);
  crop.canvas().BitBlt(0, 0, w, h, Photo(name), x, y);
  return crop;
}
// The same of the coffee photograph, the one most tests cut from.
inline Bitmap PhotoCrop(int x, int y, int w, int h) { return PhotoCrop("coffee.png", x, y, w, h); }

inline Bitmap Uniform(int w, int h, TColor c) {
  Bitmap b(w, h);
  b.Fill(c);
  return b;
}
inline Bitmap UniformGrey(int w, int h, int level) { return Uniform(w, h, RGB(level, level, level)); }

// A grey picture of the given levels, row by row.
inline Bitmap GreyLevels(int w, int h, const std::vector<int>& levels) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = levels[y * w + x];
      b.canvas().SetPixel(x, y, RGB(v, v, v));
    }
  return b;
}

// A picture whose every pixel tells where it was, never in a frame's fill or line colour.
inline Bitmap Numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.canvas().SetPixel(x, y, RGB(x % 200 + 20, y % 200 + 20, 77));
  return b;
}

// Every pixel different from its neighbours, so that a shifted or turned picture shows.
inline Bitmap Gradient(int w, int h, int seed = 0) {
  Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x * 5 + seed);
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 7 + seed * 3);
      row[3 * x + 2] = static_cast<std::uint8_t>((x * y + seed) & 0xFF);
    }
  }
  return bmp;
}

// Random channels from a seeded generator of the test's own; a small number of levels makes
// ties common.
inline Bitmap Noise(int w, int h, unsigned seed, int levels = 256) {
  std::mt19937 gen(seed);
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * 3; ++i) b.ScanLine(y)[i] = static_cast<std::uint8_t>(gen() % levels);
  return b;
}

inline bool AllWhite(const Bitmap& b) { return b.SamePixels(Uniform(b.Width(), b.Height(), clWhite)); }

// Whether every pixel has the colour of the first: an effect that drew nothing on a photograph.
inline bool AllOneColour(const Bitmap& b) {
  const TColor first = b.canvas().Pixel(0, 0);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.canvas().Pixel(x, y) != first) return false;
  return true;
}

// The colour of a pixel read from its bytes, in either pixel format.
inline TColor PixelAt(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
  return RGB(p[2], p[1], p[0]);
}

// A pixel of a 24-bit picture as red, green, blue, printed that way when a check fails.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}
inline Rgb At(const Bitmap& bmp, int x, int y) {
  const std::uint8_t* p = bmp.ScanLine(y) + x * 3;
  return {p[2], p[1], p[0]};
}

// The program generator's state after `draws` draws from `seed`.
constexpr std::uint32_t SeedAfter(std::uint32_t seed, int draws) {
  for (int i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

// How many draws lead from one generator state to another; gives up after 100 million.
inline std::int64_t DrawsBetween(std::uint32_t from, std::uint32_t to) {
  std::int64_t n = 0;
  while (from != to && n < 100'000'000) {
    from = from * 134775813u + 1u;
    ++n;
  }
  return n;
}

// "Elapsed time: N seconds", the caption Painting 4 leaves after a full run. (std::regex would
// do, but g++ 12 warns inside it under the sanitizers.)
inline bool IsElapsedTimeCaption(const std::string& caption) {
  const std::string head = "Elapsed time: ", tail = " seconds";
  if (caption.size() <= head.size() + tail.size() || caption.compare(0, head.size(), head) != 0 ||
      caption.compare(caption.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  for (std::size_t i = head.size(); i < caption.size() - tail.size(); ++i)
    if (caption[i] < '0' || caption[i] > '9') return false;
  return true;
}

}  // namespace limnara::test
