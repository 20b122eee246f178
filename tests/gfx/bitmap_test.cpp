#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "gfx/bitmap.h"
#include "gfx/picture_copy.h"
#include "gfx/thread_pool.h"

namespace limnara {
namespace {

// A 3 x 2 picture whose every byte differs: byte i of row y holds 10 * y + i + 1.
Bitmap Numbered(PixelFormat format) {
  Bitmap b(3, 2, format);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 3 * b.BytesPerPixel(); ++i) b.ScanLine(y)[i] = static_cast<std::uint8_t>(10 * y + i + 1);
  return b;
}

TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct Case {
    int width;
    PixelFormat format;
    int stride;
  };
  const Case cases[] = {{1, PixelFormat::pf24bit, 4},  {3, PixelFormat::pf24bit, 12}, {4, PixelFormat::pf24bit, 12},
                        {5, PixelFormat::pf24bit, 16}, {3, PixelFormat::pf32bit, 12}, {0, PixelFormat::pf24bit, 0}};
  for (const Case& c : cases) {
    const Bitmap b(c.width, 2, c.format);
    EXPECT_EQ(b.Stride(), c.stride) << c.width;
    EXPECT_EQ(b.ByteCount(), static_cast<std::size_t>(c.stride) * 2);
  }
  EXPECT_TRUE(Bitmap().Empty());
  EXPECT_TRUE(Bitmap(0, 5).Empty());
}

// The pool's copy gives Assign's bytes, whether the target keeps its store or takes a new one
// (another size, another format, empty), on one thread and on eight; the target's pen and
// brush stay its own.
TEST(Bitmap, CopyOnThePoolGivesTheBytesOfAssign) {
  Bitmap tall(37, 500), wide32(300, 41, PixelFormat::pf32bit);
  for (Bitmap* b : {&tall, &wide32})
    for (int y = 0; y < b->Height(); ++y)
      for (int i = 0; i < b->Width() * b->BytesPerPixel(); ++i)
        b->ScanLine(y)[i] = static_cast<std::uint8_t>(y * 7 + i * 13);
  for (const int threads : {1, 8}) {
    SetThreadCount(threads);
    for (const Bitmap* from : {&tall, &wide32}) {
      for (Bitmap to : {Bitmap(), Bitmap(from->Width(), from->Height(), from->Format()), Bitmap(5, 5)}) {
        to.canvas().Pen.Color = TColor{0x0000C8};
        Bitmap expected = to;
        expected.Assign(*from);
        AssignOnPool(to, *from);
        EXPECT_EQ(to.Width(), from->Width());
        EXPECT_EQ(to.Format(), from->Format());
        ASSERT_EQ(to.ByteCount(), expected.ByteCount());
        EXPECT_EQ(std::memcmp(to.Bits(), expected.Bits(), to.ByteCount()), 0) << threads;
        EXPECT_EQ(to.canvas().Pen.Color, TColor{0x0000C8});
      }
    }
    Bitmap emptied(4, 4);
    AssignOnPool(emptied, Bitmap());
    EXPECT_TRUE(emptied.Empty());
  }
  SetThreadCount(0);
}

TEST(Bitmap, NewPicturesAreWhiteAndOpaque) {
  const Bitmap b(2, 2, PixelFormat::pf32bit);
  for (std::size_t i = 0; i < b.ByteCount(); ++i) EXPECT_EQ(b.Bits()[i], 255);
}

TEST(Bitmap, SetSizeKeepsPixelsInsideAndWhitensNewArea) {
  for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    const Bitmap original = Numbered(format);
    const int bpp = original.BytesPerPixel();
    Bitmap b = original;
    b.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < 5 * bpp; ++i) {
        const bool kept = y < 2 && i < 3 * bpp;
        EXPECT_EQ(b.ScanLine(y)[i], kept ? original.ScanLine(y)[i] : 255) << y << "," << i;
      }
    b.SetSize(2, 1);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 1);
    for (int i = 0; i < 2 * bpp; ++i) EXPECT_EQ(b.ScanLine(0)[i], original.ScanLine(0)[i]);
    b.SetWidth(0);
    EXPECT_TRUE(b.Empty());
    b.SetWidth(1);
    EXPECT_EQ(b.ScanLine(0)[0], 255);
  }
}

TEST(Bitmap, OversizeThrowsBadAllocAndKeepsThePicture) {
  Bitmap b = Numbered(PixelFormat::pf24bit);
  const Bitmap before = b;
  struct Case {
    int width, height;
  };
  // 30000 x 20000 keeps both sides within limits but has too many pixels.
  const Case cases[] = {{kMaxPictureSide + 1, 1}, {1, kMaxPictureSide + 1}, {30000, 20000}, {-1, 2}, {2, -1}};
  for (const Case& c : cases) {
    EXPECT_FALSE(Bitmap::SizeAllowed(c.width, c.height));
    EXPECT_THROW(b.SetSize(c.width, c.height), std::bad_alloc) << c.width << " x " << c.height;
    EXPECT_THROW({ Bitmap tooBig(c.width, c.height); }, std::bad_alloc);
  }
  EXPECT_TRUE(b.SamePixels(before));
  EXPECT_TRUE(Bitmap::SizeAllowed(kMaxPictureSide, 1));
  EXPECT_TRUE(Bitmap::SizeAllowed(20000, 20000));
}

TEST(Bitmap, PixelFormatChangesKeepTheColours) {
  const Bitmap b24 = Numbered(PixelFormat::pf24bit);
  Bitmap b = b24;
  b.SetPixelFormat(PixelFormat::pf32bit);
  ASSERT_EQ(b.Format(), PixelFormat::pf32bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(b.ScanLine(y)[4 * x + c], b24.ScanLine(y)[3 * x + c]);
      EXPECT_EQ(b.ScanLine(y)[4 * x + 3], 255);
    }
  b.ScanLine(0)[3] = 9;  // alpha is dropped on the way back
  b.SetPixelFormat(PixelFormat::pf24bit);
  EXPECT_TRUE(b.SamePixels(b24));
  EXPECT_EQ(b.Stride(), 12);
}

TEST(Bitmap, AssignCopiesPixelsButNotTheCanvasState) {
  Bitmap src = Numbered(PixelFormat::pf32bit);
  src.canvas().Pen.Color = RGB(1, 2, 3);
  Bitmap dst(7, 7);
  dst.canvas().Pen.Color = RGB(9, 9, 9);
  dst.Assign(src);
  EXPECT_TRUE(dst.SamePixels(src));
  EXPECT_EQ(dst.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(dst.Stride(), src.Stride());
  EXPECT_EQ(dst.canvas().Pen.Color, RGB(9, 9, 9));
  // The copy is independent and its canvas draws on the copy.
  dst.canvas().SetPixel(0, 0, clBlack);
  EXPECT_NE(src.canvas().Pixel(0, 0), clBlack);
  Bitmap copy(src);
  copy.canvas().SetPixel(1, 1, clBlack);
  EXPECT_EQ(copy.canvas().Pixel(1, 1), clBlack);
  EXPECT_NE(src.canvas().Pixel(1, 1), clBlack);
  Bitmap moved(std::move(copy));
  moved.canvas().SetPixel(2, 1, clBlack);
  EXPECT_EQ(moved.canvas().Pixel(2, 1), clBlack);
  EXPECT_EQ(&moved.canvas().Target(), &moved);
}

TEST(Bitmap, FillSetsEveryPixelAndAlpha) {
  Bitmap b = Numbered(PixelFormat::pf32bit);
  b.Fill(RGB(10, 20, 30));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = b.ScanLine(y) + 4 * x;
      EXPECT_EQ(p[0], 30);
      EXPECT_EQ(p[1], 20);
      EXPECT_EQ(p[2], 10);
      EXPECT_EQ(p[3], 255);
    }
}

TEST(Bitmap, SamePixelsIgnoresRowPadding) {
  Bitmap a(3, 2), b(3, 2);
  a.ScanLine(0)[9] = 1;  // padding byte
  EXPECT_TRUE(a.SamePixels(b));
  a.ScanLine(1)[8] = 1;
  EXPECT_FALSE(a.SamePixels(b));
  EXPECT_FALSE(Bitmap(3, 2).SamePixels(Bitmap(3, 2, PixelFormat::pf32bit)));
}

}  // namespace
}  // namespace limnara
