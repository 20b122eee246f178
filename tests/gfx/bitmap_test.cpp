/*
 * Checks the in-memory picture from its byte layout up: padded rows, then copying, resizing,
 * format changes, filling and comparing. Small pictures with known bytes make each result
 * checkable by hand, and a last test repeats the bulk operations on a large one with one thread
 * and with eight. The thread count is shared by the whole process, so the tests that change it set
 * it back to 0 before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/thread_pool.h"

namespace limnara {
namespace {

// A 3 x 2 picture whose every byte differs: byte i of row y holds 10 * y + i + 1.
Bitmap Numbered(PixelFormat format) {
  // The highest value is 10 + 11 + 1 = 22 in 32 bits, so no numbered byte can be mistaken for the
  // 255 of new white area. Row padding is not written here.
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
  // Three pixels of 24 bits take 9 bytes and round up to 12, five take 15 and round up to 16,
  // while four fill 12 exactly. A width of 0 gives rows of no bytes.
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

// Assign gives a copy's bytes, whether the target keeps its store or takes a new one (another
// size, another format, empty), on one thread and on eight; the target's pen stays its own.
TEST(Bitmap, AssignGivesTheBytesOfACopyAndKeepsThePen) {
  // The 24-bit rows hold 37 x 3 = 111 bytes and one of padding; the 32-bit rows need none.
  Bitmap tall(37, 500), wide32(300, 41, PixelFormat::pf32bit);
  for (Bitmap* b : {&tall, &wide32})
    for (int y = 0; y < b->Height(); ++y)
      for (int i = 0; i < b->Width() * b->BytesPerPixel(); ++i)
        b->ScanLine(y)[i] = static_cast<std::uint8_t>(y * 7 + i * 13);
  for (const int threads : {1, 8}) {
    SetThreadCount(threads);
    for (const Bitmap* from : {&tall, &wide32}) {
      // The loop takes each target by value because elements of an initializer list are const and
      // Assign has to change them. The 5 x 5 target is 24-bit, so for the 32-bit source it changes
      // format as well as size.
      for (Bitmap to : {Bitmap(), Bitmap(from->Width(), from->Height(), from->Format()), Bitmap(5, 5)}) {
        to.canvas().Pen.Color = TColor{0x0000C8};
        const Bitmap expected(*from);
        to.Assign(*from);
        EXPECT_EQ(to.Width(), from->Width());
        EXPECT_EQ(to.Format(), from->Format());
        // A wrong size has to end the test here, since memcmp below would otherwise read past the
        // shorter store.
        ASSERT_EQ(to.ByteCount(), expected.ByteCount());
        EXPECT_EQ(std::memcmp(to.Bits(), expected.Bits(), to.ByteCount()), 0) << threads;
        EXPECT_EQ(to.canvas().Pen.Color, TColor{0x0000C8});
      }
    }
    Bitmap emptied(4, 4);
    emptied.Assign(Bitmap());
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
    // In 24 bits, bytes 9 to 11 of an old row were padding and now belong to the new pixel 3, so
    // they must turn to 255 like the rest of the new area.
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
    // No pixel survives a width of 0, so widening again must show white and not the old bytes. Row
    // 0 can be read afterwards because the height stays 1.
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
    // The same picture goes through every case, so a single refused size that altered it would
    // show in the comparison after the loop.
    EXPECT_THROW(b.SetSize(c.width, c.height), std::bad_alloc) << c.width << " x " << c.height;
    EXPECT_THROW({ Bitmap tooBig(c.width, c.height); }, std::bad_alloc);
  }
  EXPECT_TRUE(b.SamePixels(before));
  EXPECT_TRUE(Bitmap::SizeAllowed(kMaxPictureSide, 1));
  // 400 million pixels pass here and 600 million fail above, which puts the limit on the area
  // between the two.
  EXPECT_TRUE(Bitmap::SizeAllowed(20000, 20000));
}

TEST(Bitmap, PixelFormatChangesKeepTheColours) {
  const Bitmap b24 = Numbered(PixelFormat::pf24bit);
  Bitmap b = b24;
  b.SetPixelFormat(PixelFormat::pf32bit);
  ASSERT_EQ(b.Format(), PixelFormat::pf32bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // The colour bytes keep their order while the step per pixel grows from 3 to 4: pixel 2 of
      // row 0 moves from bytes 6 to 8 to bytes 8 to 10.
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
  // The numbered pixel holds 1, 2 and 3, so it could only read as black if both pictures shared
  // their bytes.
  EXPECT_NE(src.canvas().Pixel(0, 0), clBlack);
  Bitmap copy(src);
  copy.canvas().SetPixel(1, 1, clBlack);
  EXPECT_EQ(copy.canvas().Pixel(1, 1), clBlack);
  EXPECT_NE(src.canvas().Pixel(1, 1), clBlack);
  // A move must also bind the canvas to the new object; one still tied to the old picture would
  // draw there instead.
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
      // Bytes lie in the order blue, green, red, alpha, the reverse of the arguments of RGB.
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
  // Byte 8 is the red of pixel 2, the last one in the row that counts.
  a.ScanLine(1)[8] = 1;
  EXPECT_FALSE(a.SamePixels(b));
  // Both pictures are white, so the format alone makes them differ.
  EXPECT_FALSE(Bitmap(3, 2).SamePixels(Bitmap(3, 2, PixelFormat::pf32bit)));
}

// Pictures of 4 MB and more are copied, filled and converted in ranges of rows on every core.
// Each step below, on a picture of odd width (padded rows) past that size, leaves the same
// bytes with eight threads as with one, padding included, and the one-thread result is
// checked against what the step means.
TEST(Bitmap, LargePicturesCopyFillAndConvertTheSameOnAnyNumberOfThreads) {
  // Rows of 3003 bytes are padded to 3004, and 1400 of them make 4,205,600 bytes, just past the
  // size where work is split. Neighbouring rows differ by 7 in each byte, so a row copied to the
  // wrong neighbour shows.
  auto patterned = [](PixelFormat format) {
    Bitmap b = Bitmap::ForOverwrite(1001, 1400, format);
    for (int y = 0; y < b.Height(); ++y)
      for (int i = 0; i < b.Width() * b.BytesPerPixel(); ++i)
        b.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 7 + i * 13);
    return b;
  };
  // Each step is a function that builds its own picture, so the two runs share no state and the
  // building too happens under the thread count being tried.
  const std::vector<std::pair<const char*, std::function<Bitmap()>>> steps = {
      {"copy", [&] { const Bitmap a = patterned(PixelFormat::pf24bit); return Bitmap(a); }},
      {"assign over another size", [&] { Bitmap b(5, 5); b.Assign(patterned(PixelFormat::pf32bit)); return b; }},
      {"assign over the same size", [&] { Bitmap b(1001, 1400); b.Assign(patterned(PixelFormat::pf24bit)); return b; }},
      {"grow", [&] { Bitmap b = patterned(PixelFormat::pf24bit); b.SetSize(1203, 1500); return b; }},
      {"shrink", [&] { Bitmap b = patterned(PixelFormat::pf32bit); b.SetSize(999, 1300); return b; }},
      {"to 32 bits", [&] { Bitmap b = patterned(PixelFormat::pf24bit); b.SetPixelFormat(PixelFormat::pf32bit); return b; }},
      {"to 24 bits", [&] { Bitmap b = patterned(PixelFormat::pf32bit); b.SetPixelFormat(PixelFormat::pf24bit); return b; }},
      {"fill grey", [&] { Bitmap b = patterned(PixelFormat::pf24bit); b.Fill(RGB(9, 9, 9)); return b; }},
      {"fill colour", [&] { Bitmap b = patterned(PixelFormat::pf32bit); b.Fill(RGB(1, 2, 3)); return b; }},
      {"fill a rectangle", [&] {
         Bitmap b = patterned(PixelFormat::pf24bit);
         b.canvas().Brush.Color = RGB(200, 100, 50);
         // The left edge lies outside the picture and must be clipped, while rows at the top and
         // bottom and columns at the right keep the pattern.
         b.canvas().FillRect({-5, 3, 990, 1395});
         return b;
       }},
      {"copy between pictures", [&] {
         Bitmap b = patterned(PixelFormat::pf24bit);
         const Bitmap from = patterned(PixelFormat::pf32bit);
         // This clips on several sides and converts 32 bits to 24 on the way. Column 0 takes
         // source column -(-3) + 1 = 4, and row 2 takes source row 0.
         b.canvas().BitBlt(-3, 2, 1001, 1400, from, 1, 0);
         return b;
       }},
  };
  for (const auto& [name, step] : steps) {
    SetThreadCount(1);
    const Bitmap one = step();
    SetThreadCount(8);
    const Bitmap eight = step();
    SetThreadCount(0);
    ASSERT_EQ(one.ByteCount(), eight.ByteCount()) << name;
    // Comparing whole stores makes padding count, which SamePixels would pass over.
    EXPECT_EQ(std::vector<std::uint8_t>(one.Bits(), one.Bits() + one.ByteCount()),
              std::vector<std::uint8_t>(eight.Bits(), eight.Bits() + eight.ByteCount()))
        << name;
  }
  // What some of the steps mean, on the pixels where a fault would show: the last row, the
  // padding, the new area and the alpha.
  SetThreadCount(8);
  const Bitmap source = patterned(PixelFormat::pf24bit);
  const Bitmap copy(source);
  EXPECT_TRUE(copy.SamePixels(source));
  Bitmap grown = source;
  grown.SetSize(1203, 1500);
  // These are the last old pixel, the first new column beside it and the first new row below. The
  // new column starts at byte 3003, where the old row had its padding.
  EXPECT_EQ(grown.canvas().Pixel(1000, 1399), source.canvas().Pixel(1000, 1399));
  EXPECT_EQ(grown.canvas().Pixel(1001, 1399), clWhite);
  EXPECT_EQ(grown.canvas().Pixel(5, 1400), clWhite);
  Bitmap wide = source;
  wide.SetPixelFormat(PixelFormat::pf32bit);
  EXPECT_EQ(wide.ScanLine(1399)[4 * 1000 + 3], 255);
  EXPECT_EQ(wide.ScanLine(1399)[4 * 1000 + 2], source.ScanLine(1399)[3 * 1000 + 2]);
  Bitmap moved = patterned(PixelFormat::pf24bit);
  moved.canvas().BitBlt(0, 0, 1001, 1400, source, 0, 1);
  // With the source one row further down, row 1398 is the last that still has a source row to
  // take.
  EXPECT_EQ(moved.canvas().Pixel(7, 1398), source.canvas().Pixel(7, 1399));
  SetThreadCount(0);
}

}  // namespace
}  // namespace limnara
