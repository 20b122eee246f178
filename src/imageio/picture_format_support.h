#pragma once
// What the readers and writers of the several formats share: the size checks every reader makes
// before it allocates, little-endian fields, and alpha put on white.
#include <cstdint>
#include <filesystem>
#include <string>

#include "gfx/bitmap.h"

namespace limnara::picture_formats {

std::string Quoted(const std::filesystem::path& file);
std::string SizeText(std::int64_t width, std::int64_t height);

// Every reader calls this before it allocates anything the size of the picture.
void CheckPictureSize(std::int64_t width, std::int64_t height, const char* kind);

// Called once the header is read and before the picture is allocated: a picture that the
// bytes of its file cannot fill (a header that lies, a file cut short, a decompression bomb)
// is refused here, so that a small file never costs more than a small allocation.
// `maxPixelsPerByte` is what the format's coding can at most deliver for one byte of file.
void CheckPixelsFitFile(std::int64_t pixels, std::size_t fileBytes, double maxPixelsPerByte, const char* kind);

// Called before a picture is allocated, once its size is known: a picture larger than one
// picture may be on this machine is refused with its size.
void CheckPictureFitsMemory(std::int64_t width, std::int64_t height, const char* kind);

void CheckWritable(const Bitmap& bmp, const char* kind);

inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Straight alpha put on white: (c a + 255 (255 - a) + 127) / 255. An opaque pixel keeps its
// channels exactly, which is most pixels of most pictures. Blue first in the source, or with
// swap red first (as libpng gives them), into blue, green, red.
template <bool swap>
inline void PutOntoWhite(const std::uint8_t* s, std::uint8_t* d, int width) {
  constexpr int first = swap ? 2 : 0, last = swap ? 0 : 2;
  for (int x = 0; x < width; ++x, s += 4, d += 3) {
    const int a = s[3];
    const int c0 = s[first], c1 = s[1], c2 = s[last];
    if (a == 255) {
      d[0] = static_cast<std::uint8_t>(c0);
      d[1] = static_cast<std::uint8_t>(c1);
      d[2] = static_cast<std::uint8_t>(c2);
      continue;
    }
    d[0] = static_cast<std::uint8_t>((c0 * a + 255 * (255 - a) + 127) / 255);
    d[1] = static_cast<std::uint8_t>((c1 * a + 255 * (255 - a) + 127) / 255);
    d[2] = static_cast<std::uint8_t>((c2 * a + 255 * (255 - a) + 127) / 255);
  }
}

// A 32-bit picture put on white as 24 bits; a 24-bit one as it is.
Bitmap FlattenOntoWhite(Bitmap bmp);

// DecodePng followed by FlattenOntoWhite, the same pixels.
Bitmap DecodePng24(const std::uint8_t* data, std::size_t size);

}  // namespace limnara::picture_formats
