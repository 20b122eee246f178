#include "gfx/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace limnara {

namespace {

// Pictures from about a megapixel on; smaller ones gain nothing that shows.
constexpr std::size_t kHugePageFrom = 4u << 20;
constexpr std::size_t kHugePage = 2u << 20;

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kHugePageFrom) {
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, whole);
    if (!p) throw std::bad_alloc();
    // Only advice: where the system has no huge pages to give, small ones serve as before.
    madvise(p, whole, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void FreePixelMemory(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kHugePageFrom) {
    std::free(p);
    return;
  }
#endif
  ::operator delete(p);
}

Bitmap::Bitmap() : canvas_(this) {}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format), canvas_(this) {
  SetSize(width, height);
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      stride_(other.stride_),
      data_(other.data_),
      canvas_(this) {}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      stride_(other.stride_),
      data_(std::move(other.data_)),
      canvas_(this) {
  canvas_.CopyStateFrom(other.canvas_);
  other.width_ = other.height_ = other.stride_ = 0;
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) Assign(other);
  return *this;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    format_ = other.format_;
    stride_ = other.stride_;
    data_ = std::move(other.data_);
    other.width_ = other.height_ = other.stride_ = 0;
  }
  return *this;
}

int Bitmap::StrideFor(int width, PixelFormat format) {
  const int bpp = format == PixelFormat::pf32bit ? 4 : 3;
  return (width * bpp + 3) & ~3;
}

bool Bitmap::SizeAllowed(int width, int height) {
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         static_cast<std::int64_t>(width) * height <= kMaxPicturePixels;
}

void Bitmap::SetSize(int width, int height) {
  if (!SizeAllowed(width, height)) throw std::bad_alloc();
  if (width == width_ && height == height_ && stride_ == StrideFor(width, format_)) return;
  const int newStride = StrideFor(width, format_);
  PixelBytes fresh(static_cast<std::size_t>(newStride) * height, 0xFF);
  const int keepBytes = std::min(width, width_) * BytesPerPixel();
  // A side of 0 leaves no buffer, and memcpy must not see its null pointer even for 0 bytes.
  const int keepRows = keepBytes > 0 ? std::min(height, height_) : 0;
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(fresh.data() + static_cast<std::size_t>(y) * newStride, ScanLine(y), keepBytes);
  data_ = std::move(fresh);
  width_ = width;
  height_ = height;
  stride_ = newStride;
}

void Bitmap::SetPixelFormat(PixelFormat format) {
  if (format == format_) return;
  const int newStride = StrideFor(width_, format);
  PixelBytes fresh(static_cast<std::size_t>(newStride) * height_, 0xFF);
  const int fromBpp = BytesPerPixel();
  const int toBpp = format == PixelFormat::pf32bit ? 4 : 3;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* s = ScanLine(y);
    std::uint8_t* d = fresh.data() + static_cast<std::size_t>(y) * newStride;
    for (int x = 0; x < width_; ++x) {
      d[x * toBpp] = s[x * fromBpp];
      d[x * toBpp + 1] = s[x * fromBpp + 1];
      d[x * toBpp + 2] = s[x * fromBpp + 2];
    }
  }
  data_ = std::move(fresh);
  format_ = format;
  stride_ = newStride;
}

void Bitmap::Assign(const Bitmap& other) {
  if (this == &other) return;
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  stride_ = other.stride_;
  data_ = other.data_;
}

void Bitmap::Fill(TColor color) {
  const std::uint8_t b = GetBValue(color), g = GetGValue(color), r = GetRValue(color);
  const int bpp = BytesPerPixel();
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* p = ScanLine(y);
    for (int x = 0; x < width_; ++x, p += bpp) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
      if (bpp == 4) p[3] = 255;
    }
  }
}

bool Bitmap::SamePixels(const Bitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_ || format_ != other.format_) return false;
  const int rowBytes = width_ * BytesPerPixel();
  for (int y = 0; y < height_; ++y)
    if (std::memcmp(ScanLine(y), other.ScanLine(y), rowBytes) != 0) return false;
  return true;
}

const Bitmap& As24Bit(const Bitmap& bmp, Bitmap& copy) {
  if (bmp.Format() == PixelFormat::pf24bit) return bmp;
  copy = bmp;
  copy.SetPixelFormat(PixelFormat::pf24bit);
  return copy;
}

}  // namespace limnara
