#pragma once
// Pictures, pixel reads and generator states that the effect, painting and run tests build
// the same way.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "imageio/picture_files.h"

namespace limnara::test {

// A w x h piece of one of the test photographs, its top left corner at (x, y).
inline Bitmap PhotoCrop(const char* name, int x, int y, int w, int h) {
  const Bitmap photo = ReadPicture24(std::string(LIMNARA_PHOTOS_DIR) + "/" + name);
  Bitmap crop(w, h);
  crop.canvas().BitBlt(0, 0, w, h, photo, x, y);
  return crop;
}

inline Bitmap Uniform(int w, int h, TColor c) {
  Bitmap b(w, h);
  b.Fill(c);
  return b;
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
