// The forms of picture files other programs write, through the program's own open command and
// named-file loading: a run-length BMP, a phone's portrait photo, a JPEG without its end
// marker, a GIF of several blocks, and the messages of the files it cannot take.
#include <gtest/gtest.h>
#include <png.h>

#include <QFile>

#include "imageio/picture_files.h"
#include "imageio/picture_test_helpers.h"
#include "picture_fixture.h"
#include "platform/event_loop.h"

namespace limnara {
namespace {

using fixtures::Bytes;
using testing::AnswerFileDialogs;
using testing::ShownMessages;

class PictureFormatsOpen : public testing::PictureTest {
 protected:
  QString Put(const QString& name, const Bytes& bytes) {
    const QString path = Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
  }
  static void Open(const QString& path) {
    AnswerFileDialogs(path);
    Guarded([] { Form1->Openpicture1Click(); });
  }
  static Bitmap Decoded(const Bytes& bytes) { return DecodePicture24(bytes); }
};

// An EXIF segment of one entry, the orientation, in Intel byte order.
Bytes WithOrientation(const Bytes& jpeg, int orientation) {
  const Bytes segment = {0xFF,
                         0xE1,
                         0,
                         30,
                         'E',
                         'x',
                         'i',
                         'f',
                         0,
                         0,
                         'I',
                         'I',
                         42,
                         0,
                         8,
                         0,
                         0,
                         0,
                         1,
                         0,
                         0x12,
                         0x01,
                         3,
                         0,
                         1,
                         0,
                         0,
                         0,
                         static_cast<std::uint8_t>(orientation),
                         0,
                         0,
                         0};
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST_F(PictureFormatsOpen, OtherProgramsFilesOpenAsTheyAreShownElsewhere) {
  // A run-length BMP with a jump and an end of line in the middle of a row.
  fixtures::BmpLayout rle;
  rle.width = 4;
  rle.height = 3;
  rle.bits = 8;
  rle.compression = 1;
  rle.colorsUsed = 4;
  rle.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  rle.rows = {{2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 0, 0, 1}};
  Open(Put("old.bmp", fixtures::BuildBmp(rle)));
  ASSERT_EQ(Form1->SourceWidth(), 4);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(Form1->Image1().canvas().Pixel(3, 0), clWhite);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(3, 1), RGB(0, 255, 0));
  EXPECT_EQ(Form1->Image1().canvas().Pixel(2, 2), clWhite);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(1, 2), RGB(255, 0, 0));

  // A portrait photo stored on its side, by the open command and by a named file.
  const Bytes landscape = EncodeJpeg(fixtures::PatternPicture(30, 20));
  const Bitmap stored = Decoded(landscape);
  const QString portrait = Put("portrait.jpg", WithOrientation(landscape, 6));
  Open(portrait);
  ASSERT_EQ(Form1->SourceWidth(), 20);
  ASSERT_EQ(Form1->SourceHeight(), 30);
  // Turned a quarter clockwise: the stored bottom-left corner is now the top-left one.
  EXPECT_EQ(fixtures::PixelAt(Form1->Image1(), 0, 0), fixtures::PixelAt(stored, 0, 19));
  EXPECT_EQ(fixtures::PixelAt(Form1->Image1(), 19, 29), fixtures::PixelAt(stored, 29, 0));
  EXPECT_TRUE(Form1->Image2().SamePixels(Form1->Image1()));
  const Bitmap opened = Form1->Image1();
  Form1->LoadImageFile(portrait);
  EXPECT_TRUE(Form1->Image1().SamePixels(opened));

  // A JPEG whose end marker is lost, as the whole file.
  Open(Put("cut.jpg", Bytes(landscape.begin(), landscape.end() - 2)));
  EXPECT_TRUE(Form1->Image1().SamePixels(stored));

  // A GIF whose first frame is painted by two blocks.
  fixtures::GifFrame left(0, 0, 1, 1, false, -1, {{0}}), right(1, 0, 1, 1, false, -1, {{2}});
  Open(Put("two.gif", fixtures::EncodeGif(2, 1, {left, right})));
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(Form1->Image1().canvas().Pixel(1, 0), RGB(0, 0, 255));
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join('\n').toStdString();
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A valid PNG of one bit a pixel, all black: its rows pack to almost nothing.
Bytes BlackPng(int width, int height) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  Bytes row(static_cast<std::size_t>(width + 7) / 8, 0);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST_F(PictureFormatsOpen, ARefusedFileIsNamedWithWhatIsWrong) {
  SetPictures(testing::Gradient(30, 20, 1), testing::Gradient(30, 20, 2));
  const Bitmap source = Form1->Image1();
  Bytes deep = EncodeBmp(fixtures::PatternPicture(2, 2));
  deep[28] = 64;
  const QString deepFile = Put("deep.bmp", deep);
  // 30000 x 13333 in some 50 KB: valid, but 1.2 GB once open.
  const QString hugeFile = Put("huge.png", BlackPng(30000, 13333));
  AssumeMachineMemory(std::int64_t{16} << 30);
  Open(deepFile);
  Open(hugeFile);
  AssumeMachineMemory(0);
  ASSERT_EQ(ShownMessages().size(), 2);
  EXPECT_EQ(
      ShownMessages()[0].toStdString(),
      "The file \"" + deepFile.toStdString() + "\" is a BMP file with 64 bits per pixel, which Limnara cannot read.");
  EXPECT_EQ(ShownMessages()[1].toStdString(),
            "The PNG picture \"" + hugeFile.toStdString() +
                "\" is too large for this computer's memory: its 30000 x 13333 pixels take 1.2 GB, and one picture "
                "may take at most 716 MB here.");
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
}

}  // namespace
}  // namespace limnara
