// Each format written and read back, the PNG variants libpng can hand us, and the photographs.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstring>

#include "imageio/picture_files.h"
#include "picture_test_helpers.h"

namespace limnara {
namespace {

using fixtures::Bytes;
using fixtures::PatternPicture;
using fixtures::PixelAt;

// The widths cover each possible row padding: 3 bytes of pixels need 1 more, 6 need 2, 9 need 3,
// 15 need 1 and 24 need none. A writer or reader that leaves out the padding fails on the size or
// on the rows after the first.
TEST(BmpRoundTrip, ExactWithRowPaddingAndBottomUpHeader) {
  for (int width : {1, 2, 3, 5, 8}) {
    const Bitmap src = PatternPicture(width, 3);
    const Bytes file = EncodeBmp(src);
    // Rounds the row up to a multiple of four bytes: width 5 gives (15 + 3) / 4 * 4 = 16.
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + stride * 3) << width;
    EXPECT_EQ(file[0], 'B');
    // The pixels start right after the 14-byte file header and the 40-byte info header, whose size
    // is checked next.
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[14], 40);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(file[22], 3);  // a positive height: bottom-up
    // The height is a signed little-endian number in bytes 22 to 25. A zero top byte rules out the
    // negative height that would mean top-down rows.
    EXPECT_EQ(file[25], 0);
    // The first stored row is the bottom one.
    EXPECT_EQ(std::memcmp(file.data() + 54, src.ScanLine(2), width * 3), 0);
    const Bitmap back = DecodeBmp(file.data(), file.size());
    EXPECT_TRUE(back.SamePixels(src)) << width;
  }
}

// A 32-bit picture is stored at 24 bits per pixel, so the decoded picture differs in format from
// the source. The comparison is therefore made pixel by pixel, with the source's alpha byte masked
// off.
TEST(BmpRoundTrip, ThirtyTwoBitPictureIsWrittenWithoutAlpha) {
  const Bitmap src = PatternPicture(4, 3, PixelFormat::pf32bit);
  const Bytes file = EncodeBmp(src);
  const Bitmap back = DecodePicture(file);
  ASSERT_EQ(back.Format(), PixelFormat::pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(back, x, y), PixelAt(src, x, y) & 0xFFFFFF);
}

// BMP variants the writer never produces, built by hand.
struct BmpCase {
  const char* name;
  fixtures::BmpLayout layout;
  // Indexed as y * width + x, so its length must be width times height of the layout.
  std::vector<std::uint32_t> expected;  // 0xRRGGBB per pixel, rows from the top
};

// In each case the rows of the layout are listed from the top of the picture, whether or not
// topDown is set, so they line up with the expected colours.
std::vector<BmpCase> BmpCases() {
  using S = fixtures::BmpLayout;
  std::vector<BmpCase> cases;
  {
    S s;
    s.width = 10;
    s.height = 2;
    s.bits = 1;
    s.palette = {0x000000, 0xFFFFFF};
    // Ten one-bit pixels take two bytes, and the row is padded to four. The leftmost pixel is the
    // highest bit: 0b10110000 gives 1, 0, 1, 1, 0, 0, 0, 0, and the last two pixels are the top
    // bits of 0b01000000.
    s.rows = {{0b10110000, 0b01000000, 0, 0}, {0xFF, 0b11000000, 0, 0}};
    std::vector<std::uint32_t> e;
    for (int bit : {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}) e.push_back(bit ? 0xFFFFFF : 0);
    for (int bit : {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) e.push_back(bit ? 0xFFFFFF : 0);
    cases.push_back({"OneBit", s, e});
  }
  {
    S s;
    s.width = 3;
    s.height = 1;
    s.bits = 4;
    s.palette = {0x112233, 0x445566, 0x778899};
    // Fewer than the 16 colours four bits can address, so an index may point past the end of the
    // table.
    s.colorsUsed = 3;
    // Index 15 lies beyond the three colours: black, never a read past the table.
    s.rows = {{0x21, 0xF0, 0, 0}};
    // The high half of a byte is the left pixel: 0x21 is index 2 then 1, and 0xF0 starts with
    // index 15. Its low half lies beyond the width of three.
    cases.push_back({"FourBitShortPalette", s, {0x778899, 0x445566, 0x000000}});
  }
  {
    S s;
    s.width = 2;
    s.height = 2;
    s.bits = 8;
    s.topDown = true;
    s.palette.assign(256, 0);
    s.palette[7] = 0x0000FF;
    s.palette[200] = 0xFF0000;
    // The second row is the first one mirrored, so reading the rows in the wrong vertical order
    // would swap the colours and fail.
    s.rows = {{7, 200, 0, 0}, {200, 7, 0, 0}};
    cases.push_back({"EightBitTopDown", s, {0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}});
  }
  {
    S s;
    s.width = 2;
    s.height = 1;
    s.bits = 32;
    // Each pixel is blue, green, red and a fourth byte. That last byte is 99 in one pixel and 0 in
    // the other, and neither value may affect the colour.
    s.rows = {{1, 2, 3, 99, 4, 5, 6, 0}};
    cases.push_back({"ThirtyTwoBitRgb", s, {0x030201, 0x060504}});
  }
  {
    S s;
    s.width = 2;
    s.height = 1;
    s.bits = 32;
    // Compression 3 means that the masks, not the usual byte order, say where each channel lies.
    s.compression = 3;
    // Red in the top byte, green next, blue next, the lowest byte unused.
    s.masks = {0xFF000000u, 0x00FF0000u, 0x0000FF00u};
    // Read as little-endian numbers, the pixels are 0x10203000 and 0xAABBCC00. The masks pick red
    // 0x10, green 0x20 and blue 0x30 from the first.
    s.rows = {{0, 0x30, 0x20, 0x10, 0, 0xCC, 0xBB, 0xAA}};
    cases.push_back({"BitfieldsAfterInfoHeader", s, {0x102030, 0xAABBCC}});
  }
  {
    S s;
    s.width = 1;
    s.height = 2;
    s.bits = 32;
    s.compression = 3;
    s.headerSize = 124;
    s.topDown = true;
    // Ten bits for red and green, two-bit blue (values scaled up to 0..255).
    s.masks = {0x3FF00000u, 0x000FFC00u, 0xC0000000u};
    // Red 1023 of 1023 and blue 3 of 3 become 255. Green 512 is about 127.6 on the 0 to 255 scale
    // and is expected as 128, or 0x80.
    const std::uint32_t p0 = (1023u << 20) | (512u << 10) | (3u << 30);
    // Blue 1 of 3 becomes 85, or 0x55, which shows that a two-bit channel is stretched over the
    // whole range and not merely shifted up.
    const std::uint32_t p1 = (0u << 20) | (1023u << 10) | (1u << 30);
    Bytes r0(4), r1(4);
    fixtures::PutLe(r0, 0, p0, 4);
    fixtures::PutLe(r1, 0, p1, 4);
    s.rows = {r0, r1};
    cases.push_back({"BitfieldsInVersion5Header", s, {0xFF80FF, 0x00FF55}});
  }
  return cases;
}

// Goes through DecodePicture, so each hand-built file must also be recognised as a BMP from its
// first bytes.
TEST(BmpReader, HandBuiltVariants) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = fixtures::BuildBmp(c.layout);
    const Bitmap b = DecodePicture(file);
    // The size checks stop the test on failure, because the loop below uses the decoded size to
    // index the expected colours.
    ASSERT_EQ(b.Width(), c.layout.width);
    ASSERT_EQ(b.Height(), c.layout.height);
    EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        EXPECT_EQ(PixelAt(b, x, y), c.expected[y * b.Width() + x]) << std::hex << x << "," << y;
      }
  }
}

// The writer stores four channels even for a picture without alpha. DecodePicture therefore
// returns 32 bits with alpha 255, and DecodePicture24 gets back the source exactly, as putting an
// opaque pixel on white changes nothing.
TEST(PngRoundTrip, TwentyFourBitPictureComesBackOpaque) {
  const Bitmap src = PatternPicture(7, 5);
  const Bytes file = EncodePng(src);
  // Bytes 24 and 25 follow the 8-byte signature, the 8 bytes of chunk length and type, and the
  // 4-byte width and height.
  EXPECT_EQ(file[24], 8);  // bit depth
  EXPECT_EQ(file[25], 6);  // red, green, blue and alpha
  const Bitmap back = DecodePng(file.data(), file.size());
  ASSERT_EQ(back.Format(), PixelFormat::pf32bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(back, x, y), PixelAt(src, x, y) | 0xFF000000u);
  EXPECT_TRUE(DecodePicture24(file).SamePixels(src));
}

// DecodePicture hands alpha through as a channel of its own. Putting it on white is left to
// DecodePicture24.
TEST(PngRoundTrip, AlphaIsKeptExactly) {
  const Bitmap src = PatternPicture(9, 4, PixelFormat::pf32bit);
  const Bitmap back = DecodePicture(EncodePng(src));
  EXPECT_TRUE(back.SamePixels(src));
}

TEST(PngRoundTrip, CompressionLevelChangesOnlyTheSize) {
  Bitmap src = PatternPicture(64, 64);
  const Bytes stored = EncodePng(src, 0);
  const Bytes packed = EncodePng(src, 9);
  EXPECT_GT(stored.size(), packed.size());
  // The two decoded pictures are compared with each other and not with src, because src has 24
  // bits and a decoded PNG from this writer has 32.
  EXPECT_TRUE(DecodePicture(stored).SamePixels(DecodePicture(packed)));
}

TEST(PngRoundTrip, Picture24FlattensAlphaOntoWhite) {
  Bitmap src(3, 1, PixelFormat::pf32bit);
  // Bytes are in memory order: blue, green, red, alpha. The three pixels are fully transparent,
  // about half covered and opaque, so the first must turn white and the last must keep its colour.
  const std::uint8_t px[3][4] = {{0, 0, 0, 0}, {0, 100, 200, 128}, {10, 20, 30, 255}};
  std::memcpy(src.ScanLine(0), px, sizeof px);
  const Bitmap flat = DecodePicture24(EncodePng(src));
  ASSERT_EQ(flat.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(PixelAt(flat, 0, 0), 0xFFFFFFu);
  // (c * 128 + 255 * 127 + 127) div 255 for red 200, green 100, blue 0: 227, 177, 127.
  EXPECT_EQ(PixelAt(flat, 1, 0), 0xE3B17Fu);
  EXPECT_EQ(PixelAt(flat, 2, 0), 0x1E140Au);
}

// A PNG in any of libpng's layouts, rows already packed as the file stores them.
struct RawPng {
  // Depth counts bits per channel, or per index for a palette picture, and colorType takes
  // libpng's PNG_COLOR_TYPE constants.
  int width, height, colorType, depth;
  bool interlace = false;
  std::vector<Bytes> rows;
  std::vector<png_color> palette = {};
  // May be shorter than the palette; the colours after its end are opaque.
  Bytes paletteAlpha = {};
  bool colorKey = false;
  // Used only when colorKey is set: pixels of exactly this colour become transparent.
  png_color_16 key{};
};

// libpng calls this repeatedly with consecutive pieces of the file, so each piece is added at the
// end of the buffer that png_set_write_fn was given.
void AppendPng(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Writes through libpng directly and not through EncodePng, which makes it possible to test the
// reader on layouts such as grey, palette and 16-bit. The parameter is not const because libpng
// takes non-const pointers to the rows.
Bytes EncodeRawPng(RawPng& p) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, p.width, p.height, p.depth, p.colorType,
               p.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette and the transparency have to be in info before png_write_info, which writes those
  // chunks ahead of the pixels.
  if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
  if (!p.paletteAlpha.empty())
    png_set_tRNS(png, info, p.paletteAlpha.data(), static_cast<int>(p.paletteAlpha.size()), nullptr);
  // The same chunk as for palette alpha, but holding one colour, so the alpha list is null with
  // length 0.
  if (p.colorKey) png_set_tRNS(png, info, nullptr, 0, &p.key);
  png_write_info(png, info);
  // Lets libpng pick the pixels of the seven Adam7 passes itself, so the rows are given whole, as
  // for a picture without interlacing.
  if (p.interlace) png_set_interlace_handling(png);
  std::vector<png_bytep> rows;
  // These point into p.rows without copying, so p.rows must not change until the picture is
  // written.
  for (Bytes& r : p.rows) rows.push_back(r.data());
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct PngVariant {
  const char* name;
  RawPng png;
  // 32 bits where the file has an alpha channel, palette alpha or a colour key, otherwise 24.
  PixelFormat format;
  std::vector<std::uint32_t> expected;  // 0xAARRGGBB per pixel, rows from the top
};

// PNG stores 16-bit samples high byte first: 0xABCD becomes 0xAB, 0xCD.
Bytes Be16(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  return b;
}

TEST(PngReader, ExpandsEveryLayoutToEightBitBlueGreenRed) {
  std::vector<PngVariant> cases;
  cases.push_back({"Grey8", {3, 2, PNG_COLOR_TYPE_GRAY, 8, false, {{10, 20, 30}, {40, 50, 60}}},
                   PixelFormat::pf24bit,
                   {0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828, 0x323232, 0x3C3C3C}});
  // 0xA0 begins with the bits 1, 0, 1. A set bit has to become 255, not 1.
  cases.push_back({"Grey1", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0xA0}}}, PixelFormat::pf24bit,
                   {0xFFFFFF, 0x000000, 0xFFFFFF}});
  // The first pixel has alpha 0 and still keeps its grey of 100 (0x64): the reader must not clear
  // colours that cannot be seen.
  cases.push_back({"GreyAlpha8", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{100, 0, 200, 128}}},
                   PixelFormat::pf32bit, {0x00646464, 0x80C8C8C8}});
  // Only the high byte of a sample is kept. 0x00FF becomes 0, where rounding to the nearest 8-bit
  // value would give 1.
  cases.push_back({"Rgb16", {2, 1, PNG_COLOR_TYPE_RGB, 16, false, {Be16({0x1234, 0xABCD, 0xFF00, 0x00FF, 0x0100, 0x8080})}},
                   PixelFormat::pf24bit, {0x12ABFF, 0x000180}});
  cases.push_back({"Rgba16", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {Be16({0x1111, 0x2222, 0x3333, 0x8000})}},
                   PixelFormat::pf32bit, {0x80112233}});
  {
    // 0xE4 is 11 10 01 00 in bits, so the four pixels use the palette from its last colour back to
    // its first.
    RawPng p{4, 1, PNG_COLOR_TYPE_PALETTE, 2, false, {{0xE4}}};
    p.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    cases.push_back({"Palette2", p, PixelFormat::pf24bit, {0x090807, 0x0000FF, 0x00FF00, 0xFF0000}});
  }
  {
    RawPng p{3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1, 2}}};
    p.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Two alphas for three colours: the third pixel has to come out with alpha 0xFF.
    p.paletteAlpha = {0, 128};
    cases.push_back({"PaletteWithTransparency", p, PixelFormat::pf32bit, {0x00010203, 0x80040506, 0xFF070809}});
  }
  {
    // The second pixel differs from the key by one in red and must stay opaque, so the match has
    // to be exact. The first turns transparent but keeps its colour.
    RawPng p{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{10, 20, 30, 11, 20, 30}}};
    p.colorKey = true;
    p.key.red = 10;
    p.key.green = 20;
    p.key.blue = 30;
    cases.push_back({"ColourKey", p, PixelFormat::pf32bit, {0x000A141E, 0xFF0B141E}});
  }
  {
    // Nine is one more than the 8 by 8 tile that Adam7 repeats, so the passes also meet incomplete
    // tiles at the right and bottom. Red follows x and green follows y, so a pixel put in the
    // wrong place shows up.
    RawPng p{9, 9, PNG_COLOR_TYPE_RGB, 8, true, {}};
    std::vector<std::uint32_t> e;
    for (int y = 0; y < 9; ++y) {
      Bytes r;
      for (int x = 0; x < 9; ++x) {
        const int red = x * 25, green = y * 25, blue = (x * y) % 256;
        r.insert(r.end(), {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                           static_cast<std::uint8_t>(blue)});
        e.push_back((red << 16) | (green << 8) | blue);
      }
      p.rows.push_back(r);
    }
    cases.push_back({"Interlaced", p, PixelFormat::pf24bit, e});
  }
  // At 2 by 2 only the first, sixth and seventh passes hold pixels, so the reader has to cope with
  // empty ones. It is also the case that joins interlacing with alpha.
  cases.push_back({"InterlacedGreyAlpha",
                   {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, {{100, 0, 200, 128}, {50, 255, 0, 64}}},
                   PixelFormat::pf32bit, {0x00646464, 0x80C8C8C8, 0xFF323232, 0x40000000}});
  for (PngVariant& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = EncodeRawPng(c.png);
    const Bitmap b = DecodePicture(file);
    ASSERT_EQ(b.Width(), c.png.width);
    ASSERT_EQ(b.Height(), c.png.height);
    ASSERT_EQ(b.Format(), c.format);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        EXPECT_EQ(PixelAt(b, x, y), c.expected[y * b.Width() + x]) << std::hex << x << "," << y;
    // Read onto white (alpha put on white as the rows come, where the file is not
    // interlaced): the same as putting the decoded picture on white.
    const Bitmap flat = DecodePicture24(file);
    ASSERT_EQ(flat.Format(), PixelFormat::pf24bit);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const std::uint32_t p = c.expected[y * b.Width() + x];
        // Expected colours of 24-bit cases have a zero top byte. Taken as alpha, it would turn
        // every one of them white, so 255 is used instead.
        const std::uint32_t a = c.format == PixelFormat::pf32bit ? p >> 24 : 255;
        std::uint32_t want = 0;
        for (int shift : {0, 8, 16})
          want |= ((((p >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << shift;
        // For example, 0x80C8C8C8 gives (200 * 128 + 255 * 127 + 127) / 255 = 227 on each channel.
        EXPECT_EQ(PixelAt(flat, x, y), want) << std::hex << x << "," << y;
      }
  }
}

TEST(JpegRoundTrip, CloseToTheOriginalWithTheJfifHeaderAtByteSix) {
  for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    const Bitmap src = fixtures::SmoothPicture(48, 32, format);
    const Bytes file = EncodeJpeg(src);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[2], 0xFF);
    EXPECT_EQ(file[3], 0xE0);
    // Two bytes of segment length sit between the marker and the name. Comparing five bytes
    // includes the zero that ends the name.
    EXPECT_EQ(std::memcmp(file.data() + 6, "JFIF", 5), 0);
    const Bitmap back = DecodeJpeg(file.data(), file.size());
    ASSERT_EQ(back.Width(), 48);
    ASSERT_EQ(back.Height(), 32);
    EXPECT_EQ(back.Format(), PixelFormat::pf24bit);
    // JPEG is lossy, so the limit is on the mean error and not on single pixels.
    EXPECT_LT(fixtures::MeanAbsError(src, back), 2.0);
  }
}

TEST(JpegRoundTrip, LowerQualityGivesASmallerFile) {
  const Bitmap src = PatternPicture(64, 64);
  EXPECT_LT(EncodeJpeg(src, 30).size(), EncodeJpeg(src).size());
}

TEST(JpegReader, GreyBecomesTwentyFourBitWithEqualChannels) {
  Bytes grey(16 * 8);
  // A ramp of even values from 0 to 254 over the 128 pixels, which stays within a byte.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 2);
  const Bitmap b = DecodePicture(fixtures::EncodeRawJpeg(16, 8, 1, JCS_GRAYSCALE, grey));
  ASSERT_EQ(b.Format(), PixelFormat::pf24bit);
  ASSERT_EQ(b.Width(), 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t* p = b.ScanLine(y) + 3 * x;
      // The channels must be exactly equal, while the grey level itself may be off by 3 through
      // compression.
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      EXPECT_NEAR(p[0], grey[y * 16 + x], 3);
    }
}

TEST(JpegReader, AdobeCmykBecomesRgb) {
  // Stored the inverted way the Adobe segment announces: (255, 0, 0, 255) is red.
  Bytes cmyk;
  for (int i = 0; i < 64; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
  const Bitmap b = DecodePicture(fixtures::EncodeRawJpeg(8, 8, 4, JCS_CMYK, cmyk));
  // Pixel (4, 4) stands for the whole picture, since all 64 pixels are alike.
  const std::uint8_t* p = b.ScanLine(4) + 3 * 4;
  EXPECT_NEAR(p[2], 255, 2);
  EXPECT_NEAR(p[1], 0, 2);
  EXPECT_NEAR(p[0], 0, 2);
}

TEST(DetectPictureKind, FirstBytes) {
  struct Case {
    Bytes bytes;
    PictureKind kind;
  };
  const Case cases[] = {
      {{'B', 'M'}, PictureKind::Bmp},
      {{'G', 'I', 'F', '8'}, PictureKind::Gif},
      {{0x89, 'P', 'N', 'G', 13}, PictureKind::Png},
      {{0xFF, 0xD8, 0xFF}, PictureKind::Jpeg},
      {{'B'}, PictureKind::Unknown},
      {{'<', 'h', 't', 'm', 'l'}, PictureKind::Unknown},
      {{0xFF, 0xD9}, PictureKind::Unknown},
      {{}, PictureKind::Unknown},
  };
  // The empty case may pass a null pointer with size 0, so the size has to be looked at before any
  // byte. A lone 'B' and 0xFF 0xD9 check that half a signature is not enough.
  for (const Case& c : cases) EXPECT_EQ(DetectPictureKind(c.bytes.data(), c.bytes.size()), c.kind);
}

// The photographs, read whole, and small crops through each writer.
struct Photo {
  const char* file;
  int width, height, dpi;
};

TEST(Photos, DecodeToTheirSizesWithTheirDensities) {
  const Photo photos[] = {{"rocket.jpg", 640, 427, 72},
                          {"building.jpg", 868, 600, 96},
                          {"astronaut.png", 512, 512, 300},
                          {"coffee.png", 600, 400, 300}};
  for (const Photo& p : photos) {
    SCOPED_TRACE(p.file);
    const std::filesystem::path file = std::filesystem::path(LIMNARA_PHOTOS_DIR) / p.file;
    const Bitmap b = ReadPicture(file);
    EXPECT_EQ(b.Width(), p.width);
    EXPECT_EQ(b.Height(), p.height);
    EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
    // Asked of the PNG files as well, for which 300 is expected.
    EXPECT_EQ(ReadJpegDensity(file), p.dpi);
    // Pictures already at 24 bits must come out the same through the reader that flattens onto
    // white.
    EXPECT_TRUE(ReadPicture24(file).SamePixels(b));
  }
}

TEST(Photos, CropSurvivesEachWriter) {
  const Bitmap photo = ReadPicture(std::filesystem::path(LIMNARA_PHOTOS_DIR) / "rocket.jpg");
  Bitmap crop(61, 47);
  // The negative offset puts photo pixel (300, 200) at the crop's top left corner. The photo
  // reaches past the crop on every side, so no pixel is left unpainted.
  crop.canvas().Draw(-300, -200, photo);
  EXPECT_TRUE(DecodePicture(EncodeBmp(crop)).SamePixels(crop));
  // The PNG writer adds an alpha channel, so the 24-bit reader is needed for a comparison with the
  // crop.
  EXPECT_TRUE(DecodePicture24(EncodePng(crop)).SamePixels(crop));
  EXPECT_LT(fixtures::MeanAbsError(DecodePicture(EncodeJpeg(crop)), crop), 5.0);
}

}  // namespace
}  // namespace limnara
