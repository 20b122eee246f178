#include "gfx/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "gfx/thread_pool.h"


namespace limnara {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeStore = 2 * kHugePage;

// The last large store freed, kept for the next one of the same size: routines that make a
// new picture of the size of the one they replace (a result, a turned copy) then reuse its
// memory instead of having the system map and clear fresh pages. Never destroyed, so that
// pictures freed at exit still find it.
struct SpareStore {
  std::mutex mutex;
  void* p = nullptr;
  std::size_t bytes = 0;
};

SpareStore& Spare() {
  static SpareStore* spare = new SpareStore;
  return *spare;
}

std::size_t RoundedLarge(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void CopyRows(std::uint8_t* to, const std::uint8_t* from, int rows, std::size_t rowBytes) {
  if (rows <= 0 || rowBytes == 0) return;
  ForRowsOfLargeArea(rows, rowBytes, [&](int begin, int end) {
    const std::size_t at = rowBytes * static_cast<std::size_t>(begin);
    std::memcpy(to + at, from + at, rowBytes * static_cast<std::size_t>(end - begin));
  });
}

}  // namespace

void ForRowsOfLargeArea(int rows, std::size_t rowBytes, const std::function<void(int begin, int end)>& body) {
  if (rows <= 0) return;
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
  if (bytes < kLargeStore) {
    body(0, rows);
    return;
  }
  const int grain = static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::size_t>(rowBytes, 1)));
  ParallelFor(rows, grain, body);
}

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < kLargeStore) return ::operator new(bytes);
  const std::size_t rounded = RoundedLarge(bytes);
  {
    SpareStore& spare = Spare();
    const std::lock_guard lock(spare.mutex);
    if (spare.p != nullptr && spare.bytes == rounded) return std::exchange(spare.p, nullptr);
  }
  // Aligned to the system's large pages and asked for in them before the first touch: on
  // this virtual machine every small page's first touch traps into the hypervisor, which on a
  // 36 MB picture cost 150 to 250 ms of processor time under load, where its 18 large pages
  // cost 4 to 10 ms, and about 120 ms when the system had handed their memory back to the
  // host. Only advice: without large pages the store works as any other.
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__)
  madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void FreePixelMemory(void* p, std::size_t bytes) noexcept {
  if (bytes < kLargeStore) {
    ::operator delete(p);
    return;
  }
  void* older = nullptr;
  {
    SpareStore& spare = Spare();
    const std::lock_guard lock(spare.mutex);
    older = std::exchange(spare.p, p);
    spare.bytes = RoundedLarge(bytes);
  }
  std::free(older);
}

Bitmap::Bitmap() : canvas_(this) {}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format), canvas_(this) {
  SetSize(width, height);
}

Bitmap Bitmap::ForOverwrite(int width, int height, PixelFormat format) {
  if (!SizeAllowed(width, height)) throw std::bad_alloc();
  Bitmap b;
  b.format_ = format;
  b.width_ = width;
  b.height_ = height;
  b.stride_ = StrideFor(width, format);
  b.data_.resize(static_cast<std::size_t>(b.stride_) * height);
  const int used = width * b.BytesPerPixel();
  if (b.stride_ > used)
    for (int y = 0; y < height; ++y) std::memset(b.ScanLine(y) + used, 0xFF, b.stride_ - used);
  return b;
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      stride_(other.stride_),
      data_(other.data_.size()),
      canvas_(this) {
  CopyRows(data_.data(), other.data_.data(), height_, static_cast<std::size_t>(stride_));
}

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
  // Each byte is written once: the kept pixels copied, the rest of the row whitened.
  PixelStore fresh(static_cast<std::size_t>(newStride) * height);
  const int keepBytes = std::min(width, width_) * BytesPerPixel();
  // A side of 0 leaves no buffer, and memcpy must not see its null pointer even for 0 bytes.
  const int keepRows = keepBytes > 0 ? std::min(height, height_) : 0;
  if (newStride > 0)
    ForRowsOfLargeArea(height, static_cast<std::size_t>(newStride), [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        std::uint8_t* row = fresh.data() + static_cast<std::size_t>(y) * newStride;
        const int kept = y < keepRows ? keepBytes : 0;
        if (kept > 0) std::memcpy(row, ScanLine(y), kept);
        std::memset(row + kept, 0xFF, newStride - kept);
      }
    });
  data_ = std::move(fresh);
  width_ = width;
  height_ = height;
  stride_ = newStride;
}

void Bitmap::SetPixelFormat(PixelFormat format) {
  if (format == format_) return;
  const int newStride = StrideFor(width_, format);
  PixelStore fresh(static_cast<std::size_t>(newStride) * height_);
  const int fromBpp = BytesPerPixel();
  const int toBpp = format == PixelFormat::pf32bit ? 4 : 3;
  // Every row is whitened first: 24 to 32 bits keeps the white's 255 as the alpha.
  ForRowsOfLargeArea(height_, static_cast<std::size_t>(newStride), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = ScanLine(y);
      std::uint8_t* d = fresh.data() + static_cast<std::size_t>(y) * newStride;
      std::memset(d, 0xFF, static_cast<std::size_t>(newStride));
      for (int x = 0; x < width_; ++x) {
        d[x * toBpp] = s[x * fromBpp];
        d[x * toBpp + 1] = s[x * fromBpp + 1];
        d[x * toBpp + 2] = s[x * fromBpp + 2];
      }
    }
  });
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
  // A store of the same size is written over; the copy of a large one goes on every core.
  if (data_.size() != other.data_.size()) data_ = PixelStore(other.data_.size());
  CopyRows(data_.data(), other.data_.data(), height_, static_cast<std::size_t>(stride_));
}

void Bitmap::Fill(TColor color) {
  const std::uint8_t b = GetBValue(color), g = GetGValue(color), r = GetRValue(color);
  const int bpp = BytesPerPixel();
  // A grey (white paper, mostly) is one byte repeated.
  const bool grey = b == g && g == r && (bpp == 3 || b == 255);
  ForRowsOfLargeArea(height_, static_cast<std::size_t>(stride_), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* p = ScanLine(y);
      if (grey) {
        std::memset(p, b, static_cast<std::size_t>(width_) * bpp);
        continue;
      }
      for (int x = 0; x < width_; ++x, p += bpp) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
        if (bpp == 4) p[3] = 255;
      }
    }
  });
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

void PreferLargePages(Bitmap& bmp) {
  PreferLargePages(bmp.Bits(), static_cast<std::size_t>(bmp.Height()) * static_cast<std::size_t>(bmp.Stride()));
}

void PreferLargePages(std::uint8_t* bytes, std::size_t size) {
  // On Linux the request is always made: a lost header then fails the build instead of
  // quietly leaving every picture on small pages.
#if defined(__linux__)
  const auto start = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t end = start + size;
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1), last = end & ~(kHugePage - 1);
  if (last <= first) return;
  // The synchronous collapse came with Linux 6.1; older headers do not name it, and older
  // kernels refuse it, leaving the pages to the system's own pace. It copies the pixels, so
  // the pages are collapsed a few at a time on every core.
  constexpr int kCollapse = 25;
  constexpr std::uintptr_t kPagesAtATime = 4;
  constexpr std::uintptr_t kPiece = kPagesAtATime * kHugePage;
  const int pieces = static_cast<int>((last - first + kPiece - 1) / kPiece);
  ParallelFor(pieces, 1, [&](int begin, int stop) {
    const std::uintptr_t from = first + static_cast<std::uintptr_t>(begin) * kPiece;
    const std::uintptr_t to = std::min(last, first + static_cast<std::uintptr_t>(stop) * kPiece);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(from), to - from, kCollapse);
  });
#else
  (void)bytes;
  (void)size;
#endif
}

}  // namespace limnara
