// The forms of each format that other programs write: hand-made BMP files of every variant
// with their pixels worked out by hand, JPEG photos with a camera's orientation or without
// their end marker, GIFs painted by several blocks, and the limits on what a file may cost.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>

#include "imageio/picture_files.h"
#include "picture_test_helpers.h"

namespace limnara {
namespace {

using fixtures::Bytes;
using fixtures::GifFrame;
using fixtures::PixelAt;
using Rows = std::vector<std::vector<std::uint32_t>>;  // 0xRRGGBB from the top

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

void ExpectPixels(const Bitmap& b, const Rows& rows) {
  ASSERT_EQ(b.Height(), static_cast<int>(rows.size()));
  ASSERT_EQ(b.Width(), static_cast<int>(rows[0].size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(PixelAt(b, x, y) & 0xFFFFFF, rows[y][x]) << x << "," << y;
}

// A copy of exactly the given length, so that AddressSanitizer sees any read past its end.
Bitmap Decode24(const Bytes& bytes) {
  std::vector<std::uint8_t> exact(bytes);
  exact.shrink_to_fit();
  return DecodePicture24(exact.data(), exact.size());
}

// ---------------------------------------------------------------------------------------------
// BMP

const std::vector<std::uint32_t> kFourColours = {kBlack, kRed, kGreen, kBlue};

fixtures::BmpLayout Layout(int width, int height, int bits, std::uint32_t compression, std::vector<Bytes> rows) {
  fixtures::BmpLayout s;
  s.colorsUsed = bits <= 8 && bits > 0 ? 4 : 0;  // the four colours of the tables below
  s.width = width;
  s.height = height;
  s.bits = bits;
  s.compression = compression;
  s.rows = std::move(rows);
  return s;
}

// An OS/2 1.x file: a 12-byte header of 16-bit sizes and a colour table of three bytes an entry.
Bytes Os2CoreBmp(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                 const std::vector<Bytes>& rowsFromTop) {
  const std::size_t offset = 14 + 12 + 3 * palette.size();
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  fixtures::PutLe(b, 10, static_cast<std::uint32_t>(offset), 4);
  fixtures::PutLe(b, 14, 12, 4);
  fixtures::PutLe(b, 18, static_cast<std::uint32_t>(width), 2);
  fixtures::PutLe(b, 20, static_cast<std::uint32_t>(height), 2);
  fixtures::PutLe(b, 22, 1, 2);
  fixtures::PutLe(b, 24, static_cast<std::uint32_t>(bits), 2);
  for (std::size_t i = 0; i < palette.size(); ++i) fixtures::PutLe(b, 26 + 3 * i, palette[i], 3);
  for (auto r = rowsFromTop.rbegin(); r != rowsFromTop.rend(); ++r) b.insert(b.end(), r->begin(), r->end());
  return b;
}

struct BmpCase {
  const char* name;
  std::function<Bytes()> make;
  Rows expected;
};

TEST(BmpVariants, EachOpensWithItsPixels) {
  const BmpCase cases[] = {
      {"Rle8WithDeltaAndEndOfLine",
       [] {
         // From the bottom row: two red, a jump one right and one up (x 2 to 3 and the next row's
         // first three stay white), one green, end of line; three pixels as they stand (padded),
         // end of line, end of picture.
         auto s = Layout(4, 3, 8, 1, {{2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 0, 0, 1}});
         s.palette = kFourColours;
         return fixtures::BuildBmp(s);
       },
       {{kBlue, kGreen, kRed, kWhite}, {kWhite, kWhite, kWhite, kGreen}, {kRed, kRed, kWhite, kWhite}}},
      {"Rle4WithEndOfLineAndDelta",
       [] {
         // Bottom row: three pixels alternating red and green, end of line after x 2; top row:
         // a jump of two, three pixels as they stand (green, blue, red), end of picture.
         auto s = Layout(5, 2, 4, 2, {{3, 0x12, 0, 0, 0, 2, 2, 0, 0, 3, 0x23, 0x10, 0, 1}});
         s.palette = kFourColours;
         return fixtures::BuildBmp(s);
       },
       {{kWhite, kWhite, kGreen, kBlue, kRed}, {kRed, kGreen, kRed, kWhite, kWhite}}},
      {"Rgb555",
       [] {
         // 5 bits repeat their high bits: 16 gives 132, 1 gives 8.
         return fixtures::BuildBmp(Layout(3, 1, 16, 0, {{0xFF, 0x7F, 0x01, 0x7E, 0x21, 0x04, 0, 0}}));
       },
       {{0xFFFFFF, 0xFF8408, 0x080808}}},
      {"Rgb565Masks",
       [] {
         auto s = Layout(1, 1, 16, 3, {{0x3E, 0x1C, 0, 0}});  // red 3, green 33, blue 30
         s.masks = {0xF800, 0x07E0, 0x001F};
         return fixtures::BuildBmp(s);
       },
       {{0x1886F7}}},
      {"TenBitMasksRound",
       [] {
         // Red 1023, green 3 (1.25 of 255 steps, truncated it would be 0), blue 514.
         auto s = Layout(1, 1, 32, 3, {{0x02, 0x0E, 0xF0, 0x3F}});
         s.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
         return fixtures::BuildBmp(s);
       },
       {{0xFF0180}}},
      {"TwoBitPalette",
       [] {
         return fixtures::BuildBmp([] {
           auto s = Layout(5, 1, 2, 0, {{0x1B, 0x40, 0, 0}});  // 0 1 2 3 1
           s.palette = kFourColours;
           return s;
         }());
       },
       {{kBlack, kRed, kGreen, kBlue, kRed}}},
      {"Os2CoreHeader",
       [] {
         return Os2CoreBmp(2, 2, 8, {0x302010, 0xAABBCC}, {{0, 1, 0, 0}, {1, 0, 0, 0}});
       },
       {{0x302010, 0xAABBCC}, {0xAABBCC, 0x302010}}},
      {"Os2ShortHeader",
       [] {
         // 16 bytes: sizes, planes and bits only; the table ends where the pixels begin.
         auto s = Layout(3, 1, 4, 0, {{0x10, 0x10, 0, 0}});
         s.palette = {0x123456, 0x654321};
         Bytes b = fixtures::BuildBmp(s);
         b.erase(b.begin() + 30, b.begin() + 54);  // the builder writes 40 bytes of header
         fixtures::PutLe(b, 10, 14 + 16 + 8, 4);
         fixtures::PutLe(b, 14, 16, 4);
         return b;
       },
       {{0x654321, 0x123456, 0x654321}}},
      {"Os2FullHeader",
       [] {
         auto s = Layout(2, 1, 24, 0, {{1, 2, 3, 4, 5, 6, 0, 0}});
         s.headerSize = 64;
         return fixtures::BuildBmp(s);
       },
       {{0x030201, 0x060504}}},
      {"AlphaMaskInAVersion5Header",
       [] {
         // Opaque red, transparent blue, half-covering green: on white.
         auto s = Layout(3, 1, 32, 3, {{0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0x80}});
         s.headerSize = 124;
         s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         return fixtures::BuildBmp(s);
       },
       {{kRed, kWhite, 0x7FFF7F}}},
      {"AlphaBitfieldsAfterAVersion3Header",
       [] {
         auto s = Layout(2, 1, 32, 6, {{0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}});
         s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         return fixtures::BuildBmp(s);
       },
       {{kRed, kWhite}}},
      {"AlphaMaskWithEveryAlphaZeroIsOpaque",
       [] {
         auto s = Layout(2, 1, 32, 3, {{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}});
         s.headerSize = 124;
         s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         return fixtures::BuildBmp(s);
       },
       {{kRed, kBlue}}},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPixels(Decode24(c.make()), c.expected);
  }
}

TEST(BmpVariants, AlphaIsKeptWhereThePictureIsAskedForWithIt) {
  auto s = Layout(2, 1, 32, 3, {{0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0x40}});
  s.headerSize = 108;
  s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const Bitmap b = DecodePicture(fixtures::BuildBmp(s));
  ASSERT_EQ(b.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(PixelAt(b, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 1, 0), 0x400000FFu);
}

TEST(BmpVariants, AnEmbeddedPictureIsReadByItsOwnReader) {
  const Bitmap picture = fixtures::PatternPicture(5, 3);
  for (const Bytes& inner : {EncodePng(picture), EncodeJpeg(picture)}) {
    const bool png = inner[1] == 'P';
    SCOPED_TRACE(png ? "PNG" : "JPEG");
    auto s = Layout(5, 3, 0, png ? 5 : 4, {inner});
    s.topDown = true;  // the inner file goes in as it is
    EXPECT_TRUE(Decode24(fixtures::BuildBmp(s)).SamePixels(Decode24(inner)));
  }
}

TEST(BmpVariants, RunLengthFilesCutShortOrClaimingTooMuchAreRefused) {
  auto cut = Layout(4, 3, 8, 1, {{2, 1, 0, 0, 3}});  // ends inside a run
  cut.palette = kFourColours;
  EXPECT_THROW(Decode24(fixtures::BuildBmp(cut)), PictureError);
  // A few bytes that end the picture at once may not stand for a picture of 30000 x 13000.
  auto empty = Layout(30000, 13000, 8, 1, {{0, 1}});
  empty.palette = kFourColours;
  try {
    Decode24(fixtures::BuildBmp(empty));
    ADD_FAILURE() << "read";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("too few"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------------------------
// JPEG

// An EXIF segment whose first directory gives the orientation, put right after the start marker.
Bytes WithOrientation(const Bytes& jpeg, int orientation, bool bigEndian) {
  Bytes tiff = bigEndian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](unsigned v) {
    if (bigEndian)
      tiff.insert(tiff.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else
      tiff.insert(tiff.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  auto put32 = [&](unsigned v) {
    if (bigEndian) {
      put16(v >> 16);
      put16(v & 0xFFFF);
    } else {
      put16(v & 0xFFFF);
      put16(v >> 16);
    }
  };
  put16(2);  // entries: a resolution unit first, then the orientation
  put16(0x0128), put16(3), put32(1), put16(2), put16(0);
  put16(0x0112), put16(3), put32(1), put16(static_cast<unsigned>(orientation)), put16(0);
  put32(0);
  Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  segment[2] = static_cast<std::uint8_t>((segment.size() - 2) >> 8);
  segment[3] = static_cast<std::uint8_t>(segment.size() - 2);
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Where the stored pixel (sx, sy) of a w x h picture is seen under each orientation.
std::pair<int, int> SeenAt(int orientation, int sx, int sy, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - sx, sy};          // mirrored left to right
    case 3: return {w - 1 - sx, h - 1 - sy};  // half a turn
    case 4: return {sx, h - 1 - sy};          // mirrored top to bottom
    case 5: return {sy, sx};                  // mirrored along the diagonal
    case 6: return {h - 1 - sy, sx};          // a quarter turn clockwise
    case 7: return {h - 1 - sy, w - 1 - sx};  // mirrored along the other diagonal
    case 8: return {sy, w - 1 - sx};          // a quarter turn counter-clockwise
    default: return {sx, sy};
  }
}

TEST(JpegOrientation, EachOfTheEightOpensUpright) {
  const Bytes plain = EncodeJpeg(fixtures::PatternPicture(5, 3));
  const Bitmap stored = DecodeJpeg(plain.data(), plain.size());
  const int w = stored.Width(), h = stored.Height();
  for (bool bigEndian : {false, true})
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(::testing::Message() << "orientation " << o << (bigEndian ? " big-endian" : " little-endian"));
      const Bitmap shown = Decode24(WithOrientation(plain, o, bigEndian));
      const bool turned = o >= 5;
      ASSERT_EQ(shown.Width(), turned ? h : w);
      ASSERT_EQ(shown.Height(), turned ? w : h);
      // Where each stored pixel is seen.
      for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
          const auto [x, y] = SeenAt(o, sx, sy, w, h);
          EXPECT_EQ(PixelAt(shown, x, y), PixelAt(stored, sx, sy)) << sx << "," << sy;
        }
    }
}

TEST(JpegOrientation, ADamagedOrLyingExifBlockIsIgnored) {
  const Bytes plain = EncodeJpeg(fixtures::PatternPicture(5, 3));
  const Bitmap stored = DecodeJpeg(plain.data(), plain.size());
  const Bytes six = WithOrientation(plain, 6, false);
  // Offsets within the segment: "Exif\0\0" at 6, the TIFF header at 12, the entries from 22.
  const std::function<void(Bytes&)> damages[] = {
      [](Bytes& b) { b[16] = 0xF0; },                // the directory lies past the segment
      [](Bytes& b) { b[20] = 0xFF, b[21] = 0xFF; },  // it claims 65535 entries
      [](Bytes& b) { b[36] = 4; },                   // the orientation is not a short
      [](Bytes& b) { b[42] = 9; },                   // nor one of the eight
      [](Bytes& b) { b[12] = 'X'; },                 // no byte order
      [](Bytes& b) { b[9] = 'x'; },                  // no EXIF identifier
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(&damage - damages);
    Bytes b = six;
    damage(b);
    EXPECT_TRUE(Decode24(b).SamePixels(stored));
  }
}

// A JPEG of the pattern, progressive or not, from libjpeg itself.
Bytes JpegOf(int width, int height, bool progressive) {
  const Bitmap picture = fixtures::PatternPicture(width, height);
  Bytes packed;
  for (int y = 0; y < height; ++y) packed.insert(packed.end(), picture.ScanLine(y), picture.ScanLine(y) + 3 * width);
  return fixtures::EncodeRawJpeg(width, height, 3, JCS_EXT_BGR, packed, 75, progressive);
}

TEST(JpegEnd, AFileWithoutItsEndMarkerOpensAsTheWholeFile) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const Bytes whole = JpegOf(40, 24, progressive);
    const Bitmap expected = Decode24(whole);
    EXPECT_TRUE(Decode24(Bytes(whole.begin(), whole.end() - 2)).SamePixels(expected));
    // The last byte of the data is needed: without it the picture is damaged.
    EXPECT_THROW(Decode24(Bytes(whole.begin(), whole.end() - 3)), PictureError);
  }
}

Bytes JpegWithRepeatedScans(int extra) { return fixtures::RepeatLastScan(JpegOf(64, 64, true), extra); }

TEST(JpegScans, TheWorkOfTheScansIsBoundedByThePicture) {
  // 64 x 64 in 4:2:0 has 96 blocks; a real progressive file goes over them about five times
  // (its ten scans), the repeated scan over the 64 blocks of the brightness. Twenty passes
  // allow some thirty more scans, never two hundred.
  EXPECT_NO_THROW(Decode24(JpegWithRepeatedScans(10)));
  try {
    Decode24(JpegWithRepeatedScans(200));
    FAIL() << "read all 210 scans";
  } catch (const PictureError& e) {
    const std::string message = e.what();
    const std::size_t at = message.find("refused at scan ");
    ASSERT_NE(at, std::string::npos) << message;
    const int scan = std::atoi(message.c_str() + at + 16);
    EXPECT_GT(scan, 20);
    EXPECT_LE(scan, 10 + 20 * 96 / 64 + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// GIF

// Screen 4 x 2 of the global table's colours (red, green, blue, dark).
std::vector<Bytes> Filled(int width, int height, std::uint8_t index) {
  return std::vector<Bytes>(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width), index));
}

TEST(GifBlocks, TheFirstFrameIsEveryBlockUpToTheFirstPause) {
  // Left half red; right half from a local table of its own, a fifth colour.
  GifFrame left(0, 0, 2, 2, false, -1, Filled(2, 2, 0));
  GifFrame right(2, 0, 2, 2, false, -1, Filled(2, 2, 1));
  right.localColours = {{0, 0, 0}, {200, 100, 50}};
  right.delay = 5;
  GifFrame later(0, 0, 4, 2, false, -1, Filled(4, 2, 2));  // after the pause: not shown
  const Bitmap b = Decode24(fixtures::EncodeGif(4, 2, {left, right, later}));
  ExpectPixels(b, {{kRed, kRed, 0xC86432, 0xC86432}, {kRed, kRed, 0xC86432, 0xC86432}});
}

TEST(GifBlocks, DisposalAndTransparencyBetweenBlocks) {
  GifFrame ground(0, 0, 4, 2, false, -1, Filled(4, 2, 1));  // green
  GifFrame gone(0, 0, 1, 2, false, -1, Filled(1, 2, 0));    // red, then the background
  gone.disposal = DISPOSE_BACKGROUND;
  GifFrame undone(1, 0, 1, 2, false, -1, Filled(1, 2, 0));  // red, then what was below
  undone.disposal = DISPOSE_PREVIOUS;
  GifFrame last(2, 0, 2, 2, false, 3, {{2, 3}, {3, 2}});  // blue where not transparent
  last.delay = 10;
  const Bitmap b = Decode24(fixtures::EncodeGif(4, 2, {ground, gone, undone, last}));
  ExpectPixels(b, {{kWhite, kGreen, kBlue, kGreen}, {kWhite, kGreen, kGreen, kBlue}});
}

TEST(GifBlocks, ABlockWithoutPixelsIsSkipped) {
  GifFrame only(0, 0, 2, 1, false, -1, {{0, 2}});
  Bytes gif = fixtures::EncodeGif(2, 1, {only});
  // Screen descriptor and a table of four colours: the first block starts at 13 + 12.
  const Bytes empty = {0x2C, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 1, 0x2C, 0};
  gif.insert(gif.begin() + 25, empty.begin(), empty.end());
  ExpectPixels(Decode24(gif), {{kRed, kBlue}});
}

TEST(GifBlocks, AFileThatStopsWhereItsTrailerShouldBeOpens) {
  const Bytes gif = fixtures::EncodeGif(2, 1, {GifFrame(0, 0, 2, 1, false, -1, {{1, 0}})});
  ExpectPixels(Decode24(Bytes(gif.begin(), gif.end() - 1)), {{kGreen, kRed}});
}

// ---------------------------------------------------------------------------------------------
// Messages and limits

void PutFile(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct MessageCase {
  const char* file;
  std::function<Bytes()> make;
  const char* reason;
};

TEST(PictureMessages, ARefusalNamesTheFileAndWhatIsWrong) {
  const std::filesystem::path dir = fixtures::TestFolder();
  const MessageCase cases[] = {
      {"deep.bmp",
       [] {
         Bytes b = EncodeBmp(fixtures::PatternPicture(2, 2));
         b[28] = 64;
         return b;
       },
       "is a BMP file with 64 bits per pixel, which Limnara cannot read."},
      {"twelve.jpg",
       [] {
         Bytes j = EncodeJpeg(fixtures::PatternPicture(8, 8));
         j[fixtures::FindMarker(j, 0xC0) + 4] = 12;  // the precision
         return j;
       },
       "is a JPEG file with 12 bits per sample, which Limnara cannot read."},
      {"cut.jpg",
       [] {
         const Bytes j = EncodeJpeg(fixtures::PatternPicture(128, 128));
         return Bytes(j.begin(), j.begin() + static_cast<std::ptrdiff_t>(j.size() / 2));
       },
       "is cut short: its data ends before the picture's last row."},
      {"cut.png",
       [] {
         const Bytes p = EncodePng(fixtures::PatternPicture(32, 32));
         return Bytes(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(p.size() / 2));
       },
       "is damaged and cannot be read"},
      {"notes.bmp", [] { return Bytes{'h', 'e', 'l', 'l', 'o'}; }, "is not a picture that Limnara can read"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path file = dir / c.file;
    PutFile(file, c.make());
    for (auto read : {&ReadPicture, &ReadPicture24}) {
      try {
        read(file);
        ADD_FAILURE() << "read";
      } catch (const PictureError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"" + file.string() + "\" " + c.reason), std::string::npos) << message;
      }
    }
  }
}

TEST(PictureMemory, APictureLargerThanTheMachineCanHoldIsRefusedWithItsSize) {
  const Bytes png = EncodePng(Bitmap(1000, 1000));
  const Bytes gif = fixtures::EncodeGif(1000, 1000, {GifFrame(0, 0, 1000, 1000, false, -1, Filled(1000, 1000, 1))});
  const Bytes bmp = EncodeBmp(Bitmap(1000, 1000));
  AssumeMachineMemory(std::int64_t{48} << 20);  // a picture may take 2 MB of it
  EXPECT_EQ(PictureMemoryLimit(), (std::int64_t{48} << 20) / 24);
  for (const Bytes* file : {&png, &gif, &bmp}) {
    try {
      Decode24(*file);
      ADD_FAILURE() << "read";
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find("too large for this computer's memory: its 1000 x 1000 pixels take 3.0 MB, "
                                           "and one picture may take at most 2.1 MB here"),
                std::string::npos)
          << e.what();
    }
  }
  AssumeMachineMemory(std::int64_t{1} << 30);
  for (const Bytes* file : {&png, &gif, &bmp}) EXPECT_NO_THROW(Decode24(*file));
  AssumeMachineMemory(0);
}

}  // namespace
}  // namespace limnara
