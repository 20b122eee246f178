// Damaged, truncated, oversized and unknown inputs end in a PictureError, never in a crash or a
// read past the buffer (the suite runs under AddressSanitizer).
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <functional>

#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "picture_test_helpers.h"

namespace limnara {
namespace {

using fixtures::Bytes;
using fixtures::EncodeGif;
using fixtures::GifFrame;

// The message of the PictureError that decoding throws; fails the test on success or on
// any other exception.
std::string DecodeError(const Bytes& bytes) {
  // A copy of exactly the given length, so that AddressSanitizer sees any read past its end.
  auto* exact = new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)];
  std::copy(bytes.begin(), bytes.end(), exact);
  std::string message;
  try {
    DecodePicture(exact, bytes.size());
    ADD_FAILURE() << "decoded without an error";
  } catch (const PictureError& e) {
    message = e.what();
  }
  // The reader that puts alpha on white as it decodes fails the same way.
  try {
    DecodePicture24(exact, bytes.size());
    ADD_FAILURE() << "decoded onto white without an error";
  } catch (const PictureError& e) {
    EXPECT_EQ(e.what(), message);
  }
  delete[] exact;
  return message;
}

// The first frame of the test GIF: 4 x 5, interlaced, at (1, 1) on a 6 x 7 screen, with
// index 3 transparent.
std::vector<Bytes> FirstFrameRows() {
  std::vector<Bytes> rows;
  for (int y = 0; y < 5; ++y) rows.push_back({static_cast<std::uint8_t>(y % 3), 1, 2, 3});
  return rows;
}

TEST(GifReader, DecodesTheFirstFrameOnly) {
  GifFrame first{1, 1, 4, 5, true, 3, FirstFrameRows()};
  first.delay = 10;  // a tenth of a second before the next frame
  // A second, full-screen frame of red must not show.
  const GifFrame second{0, 0, 6, 7, false, -1, std::vector<Bytes>(7, Bytes(6, 0))};
  const Bitmap b = DecodePicture(EncodeGif(6, 7, {first, second}));
  ASSERT_EQ(b.Width(), 6);
  ASSERT_EQ(b.Height(), 7);
  ASSERT_EQ(b.Format(), PixelFormat::pf24bit);
  // Transparent pixels and the screen outside the frame stay white.
  const std::uint32_t colour[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inFrame = x >= 1 && x <= 4 && y >= 1 && y <= 5;
      const std::uint32_t e = inFrame ? colour[first.rows[y - 1][x - 1]] : 0xFFFFFF;
      EXPECT_EQ(fixtures::PixelAt(b, x, y), e) << x << "," << y;
    }
}

TEST(GifReader, ColourTableIsUsedAsItStands) {
  GifFrame frame{0, 0, 2, 1, false, -1, {{3, 0}}};
  const Bitmap b = DecodePicture(EncodeGif(2, 1, {frame}));
  EXPECT_EQ(fixtures::PixelAt(b, 0, 0), 0x0A141Eu);
  EXPECT_EQ(fixtures::PixelAt(b, 1, 0), 0xFF0000u);
}

// Valid files of each kind, to be cut and damaged.
Bytes ValidFile(PictureKind kind) {
  const Bitmap src = fixtures::PatternPicture(13, 9);
  switch (kind) {
    case PictureKind::Bmp:
      return EncodeBmp(src);
    case PictureKind::Png:
      return EncodePng(src);
    case PictureKind::Jpeg:
      return EncodeJpeg(src);
    case PictureKind::Gif: {
      GifFrame frame{0, 0, 13, 9, false, -1, std::vector<Bytes>(9, Bytes(13))};
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) frame.rows[y][x] = static_cast<std::uint8_t>((x * y + x) % 4);
      return EncodeGif(13, 9, {frame});
    }
    case PictureKind::Unknown:
      break;
  }
  return {};
}

TEST(BrokenPictures, TruncatedFilesFailAtEveryCut) {
  for (PictureKind kind : {PictureKind::Bmp, PictureKind::Png, PictureKind::Jpeg, PictureKind::Gif}) {
    const Bytes whole = ValidFile(kind);
    ASSERT_NO_THROW(DecodePicture(whole));
    // A GIF ends with a trailer byte and a JPEG with an end marker of two that nothing needs:
    // the end of the pictures' data is the last point that matters.
    const std::size_t last = kind == PictureKind::Gif    ? whole.size() - 2
                             : kind == PictureKind::Jpeg ? whole.size() - 3
                                                         : whole.size() - 1;
    for (std::size_t cut : {std::size_t{2}, std::size_t{5}, std::size_t{10}, std::size_t{20}, std::size_t{40},
                            whole.size() / 2, last - 5, last}) {
      SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " cut at " << cut << " of "
                                        << whole.size());
      const std::string message = DecodeError(Bytes(whole.begin(), whole.begin() + cut));
      EXPECT_FALSE(message.empty());
    }
  }
}

TEST(BrokenPictures, DamagedBytesNeverCrash) {
  // Damage may still decode (JPEG and GIF data carry no checksum); it must not crash, read
  // past the end or throw anything but a PictureError.
  RandSeed = 1969;
  for (PictureKind kind : {PictureKind::Bmp, PictureKind::Png, PictureKind::Jpeg, PictureKind::Gif}) {
    const Bytes whole = ValidFile(kind);
    for (int trial = 0; trial < 60; ++trial) {
      Bytes damaged = whole;
      const int hits = 1 + Random(4);
      // Keep the signature so that the right reader sees the damage.
      for (int h = 0; h < hits; ++h)
        damaged[4 + Random(static_cast<int>(damaged.size()) - 4)] = static_cast<std::uint8_t>(Random(256));
      try {
        const Bitmap b = DecodePicture(damaged);
        EXPECT_FALSE(b.Empty());
      } catch (const PictureError&) {
      }
      try {
        const Bitmap b = DecodePicture24(damaged);
        EXPECT_FALSE(b.Empty());
      } catch (const PictureError&) {
      }
    }
  }
}

// A tiny progressive JPEG whose last scan is repeated a thousand times.
Bytes JpegWithEndlessScans() {
  return fixtures::RepeatLastScan(fixtures::EncodeRawJpeg(8, 8, 3, JCS_RGB, Bytes(8 * 8 * 3, 128), 75, true), 1001);
}

struct BrokenCase {
  const char* name;
  std::function<Bytes()> make;
  const char* messagePart;
};

Bytes OversizedBmp(int width, int height) {
  fixtures::BmpLayout s;
  s.width = width;
  s.height = height;
  return fixtures::BuildBmp(s);  // a header without pixels
}

Bytes BmpWithHeader(std::function<void(Bytes&)> change) {
  Bytes b = EncodeBmp(fixtures::PatternPicture(4, 4));
  change(b);
  return b;
}

TEST(BrokenPictures, Table) {
  const BrokenCase cases[] = {
      {"Empty", [] { return Bytes{}; }, "Unrecognized file format!"},
      {"Html", [] { return Bytes{'<', 'h', 't', 'm', 'l', '>', '<', '/', 'h', 't', 'm', 'l', '>'}; },
       "Unrecognized file format!"},
      {"RandomGarbage",
       [] {
         RandSeed = 7;
         Bytes b(500);
         for (auto& v : b) v = static_cast<std::uint8_t>(Random(256));
         b[0] = 0x00;  // no signature by chance
         return b;
       },
       "Unrecognized file format!"},
      {"SignatureOnlyBmp", [] { return Bytes{'B', 'M'}; }, "BMP"},
      {"SignatureOnlyGif", [] { return Bytes{'G', 'I', 'F'}; }, "GIF"},
      {"SignatureOnlyPng", [] { return Bytes{0x89, 'P', 'N', 'G'}; }, "PNG"},
      {"SignatureOnlyJpeg", [] { return Bytes{0xFF, 0xD8}; }, "JPEG"},
      {"BmpHugeHeader", [] { return OversizedBmp(100000, 100000); }, "too large"},
      {"BmpTooManyRows", [] { return OversizedBmp(10, kMaxPictureRows + 1); }, "too large"},
      {"BmpTopDownHuge", [] { return OversizedBmp(100, -100000); }, "too large"},
      {"BmpMostNegativeHeight",
       [] { return BmpWithHeader([](Bytes& b) { fixtures::PutLe(b, 22, 0x80000000u, 4); }); }, "too large"},
      {"BmpZeroWidth", [] { return OversizedBmp(0, 5); }, "no pixels"},
      {"BmpSixtyFourBits", [] { return BmpWithHeader([](Bytes& b) { b[28] = 64; }); }, "with 64 bits per pixel"},
      {"BmpRunLengthOf24Bits", [] { return BmpWithHeader([](Bytes& b) { b[30] = 1; }); },
       "run-length coded with 24 bits per pixel"},
      // An OS/2 header over a Windows one: its bit depth lies where the height's high half is.
      {"BmpOs2HeaderMisread", [] { return BmpWithHeader([](Bytes& b) { b[14] = 12; }); }, "0 bits per pixel"},
      {"BmpUnknownHeader", [] { return BmpWithHeader([](Bytes& b) { b[14] = 14; }); }, "header of 14 bytes"},
      {"BmpCmyk", [] { return BmpWithHeader([](Bytes& b) { b[30] = 11; }); }, "CMYK"},
      {"BmpClaimsEmbeddedPng", [] { return BmpWithHeader([](Bytes& b) { b[30] = 5; }); }, "holds none"},
      {"BmpHeaderPastEnd", [] { return BmpWithHeader([](Bytes& b) { fixtures::PutLe(b, 14, 0xFFFFFFF0u, 4); }); },
       "truncated"},
      {"BmpPixelsPastEnd", [] { return BmpWithHeader([](Bytes& b) { fixtures::PutLe(b, 10, 0xFFFFFFF0u, 4); }); },
       "truncated"},
      {"BmpPaletteCountBeyondFile",
       [] {
         return BmpWithHeader([](Bytes& b) {
           b[28] = 8;
           fixtures::PutLe(b, 46, 256, 4);
           b.resize(54 + 100);
         });
       },
       "truncated"},
      {"PngHugeHeader",
       [] {
         Bytes png = EncodePng(fixtures::PatternPicture(4, 4));
         fixtures::PatchPngSize(png, 100000, 100000);
         return png;
       },
       "too large (100000 x 100000 pixels"},
      {"PngTooManyRows",
       [] {
         Bytes png = EncodePng(fixtures::PatternPicture(4, 4));
         fixtures::PatchPngSize(png, 4, kMaxPictureRows + 1);
         return png;
       },
       "too large (4 x 15002 pixels"},
      {"PngBadHeaderChecksum",
       [] {
         Bytes png = EncodePng(fixtures::PatternPicture(4, 4));
         png[29] ^= 0xFF;
         return png;
       },
       "PNG"},
      {"JpegHugeHeader",
       [] {
         Bytes jpeg = EncodeJpeg(fixtures::PatternPicture(8, 8));
         // Start-of-frame: FF C0, length, precision, then height and width.
         const std::size_t i = fixtures::FindMarker(jpeg, 0xC0);
         jpeg[i + 5] = jpeg[i + 7] = 0xEA;
         jpeg[i + 6] = jpeg[i + 8] = 0x60;  // 60000
         return jpeg;
       },
       "too large"},
      {"JpegEndlessScans", JpegWithEndlessScans, "refused at scan"},
      {"GifHugeScreen",
       [] {
         Bytes gif = ValidFile(PictureKind::Gif);
         gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
         return gif;
       },
       "too large"},
      {"GifWithoutImage", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}; },
       "no picture"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = DecodeError(c.make());
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
  }
}

TEST(BrokenPictures, EachDecoderRefusesEmptyAndForeignInput) {
  const Bytes png = EncodePng(fixtures::PatternPicture(2, 2));
  using Decoder = Bitmap (*)(const std::uint8_t*, std::size_t);
  for (Decoder decode : {&DecodeBmp, &DecodeGif, &DecodeJpeg}) {
    EXPECT_THROW(decode(nullptr, 0), PictureError);
    EXPECT_THROW(decode(png.data(), png.size()), PictureError);
  }
  const Bytes bmp = EncodeBmp(fixtures::PatternPicture(2, 2));
  EXPECT_THROW(DecodePng(nullptr, 0), PictureError);
  EXPECT_THROW(DecodePng(bmp.data(), bmp.size()), PictureError);
}

TEST(BrokenPictures, EmptyPictureIsNotWritten) {
  const Bitmap empty;
  EXPECT_THROW(EncodeBmp(empty), PictureError);
  EXPECT_THROW(EncodePng(empty), PictureError);
  EXPECT_THROW(EncodeJpeg(empty), PictureError);
}

}  // namespace
}  // namespace limnara
