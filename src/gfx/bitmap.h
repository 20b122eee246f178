#pragma once
// A device-independent picture: 24-bit blue-green-red or 32-bit blue-green-red-alpha
// (straight alpha), row 0 at the top, each row padded to a multiple of 4 bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gfx/canvas.h"

namespace limnara {

// Pixel memory. Large stores are aligned to the system's 2 MB pages and asked for in them
// (a fresh picture's pages cost a fault and a clearing each, one per 2 MB rather than per
// 4 KB), and the last one freed is kept for the next of its size.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* p, std::size_t bytes) noexcept;

// Calls body on ranges [begin, end) of `rows` rows of `rowBytes` bytes each, each row in one
// range: on every core where the rows hold a few megabytes or more (the first touch of a fresh
// store, its page faults and their clearing, divides among the threads like the pass itself),
// on the calling thread below that.
void ForRowsOfLargeArea(int rows, std::size_t rowBytes, const std::function<void(int begin, int end)>& body);

// A vector in pixel memory, for the large per-pixel tables of the routines.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};
template <class T>
using PixelVector = std::vector<T, PixelAllocator<T>>;

enum class PixelFormat { pf24bit, pf32bit };

// The row tables of the effect routines hold 15,001 rows; no picture may be taller.
constexpr int kMaxPictureRows = 15001;
// Sides beyond this are refused before anything is allocated.
constexpr int kMaxPictureSide = 30000;
constexpr std::int64_t kMaxPicturePixels = 400'000'000;

class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height, PixelFormat format = PixelFormat::pf24bit);
  // A picture whose every pixel the caller writes before any is read: its memory is not
  // whitened first (on a large picture that is a pass over all of it). The bytes that pad its
  // rows are white, as in any picture.
  static Bitmap ForOverwrite(int width, int height, PixelFormat format = PixelFormat::pf24bit);
  Bitmap(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(const Bitmap& other);
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  PixelFormat Format() const { return format_; }
  int BytesPerPixel() const { return format_ == PixelFormat::pf32bit ? 4 : 3; }
  int Stride() const { return stride_; }

  // A new size keeps the pixels that stay inside; new area is white (opaque in 32 bits).
  // Throws std::bad_alloc for sizes beyond the picture limits.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  // Converts the pixels; 24 to 32 bits makes every pixel opaque.
  void SetPixelFormat(PixelFormat format);
  // Copies size, format and pixels (the canvas keeps its own pen and brush).
  void Assign(const Bitmap& other);

  std::uint8_t* ScanLine(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* ScanLine(int y) const {
    return data_.data() + static_cast<std::size_t>(y) * stride_;
  }
  std::uint8_t* Bits() { return data_.data(); }
  const std::uint8_t* Bits() const { return data_.data(); }
  std::size_t ByteCount() const { return data_.size(); }

  // Fills every pixel with one colour (alpha 255 in 32 bits).
  void Fill(TColor color);

  Canvas& canvas() { return canvas_; }
  const Canvas& canvas() const { return canvas_; }

  bool SamePixels(const Bitmap& other) const;

  static bool SizeAllowed(int width, int height);

 private:
  static int StrideFor(int width, PixelFormat format);

  // Growing the store leaves the new bytes as the memory had them; every constructor and
  // SetSize fill them themselves.
  template <typename T>
  struct UnfilledAllocator : PixelAllocator<T> {
    UnfilledAllocator() = default;
    template <typename U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <typename U>
    struct rebind {
      using other = UnfilledAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
  };
  using PixelStore = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::pf24bit;
  int stride_ = 0;
  PixelStore data_;
  Canvas canvas_;
};

// bmp itself when it is 24-bit; otherwise a 24-bit copy of it, made in `copy`.
const Bitmap& As24Bit(const Bitmap& bmp, Bitmap& copy);

// Asks for a picture's pixels to move into the system's 2 MB pages, at once where the system can,
// for a routine whose reads jump a picture's width at a time (a row of a stroke's mark, the
// rows around a walk): each jump then needs no address translation of its own. The pixels stay
// as they are. A large store is asked for in large pages from the start; this moves the
// pixels of one the system first gave small pages.
void PreferLargePages(Bitmap& bmp);
// The same for `size` bytes of pixel memory from `bytes`.
void PreferLargePages(std::uint8_t* bytes, std::size_t size);

// The blue, green and red sums of n 24-bit pixels from p, added to b, g and r.
inline void AddChannelSums(const std::uint8_t* p, int n, int& b, int& g, int& r) {
  int sb = 0, sg = 0, sr = 0;
  for (int i = 0; i < n; ++i, p += 3) {
    sb += p[0];
    sg += p[1];
    sr += p[2];
  }
  b += sb;
  g += sg;
  r += sr;
}

}  // namespace limnara
