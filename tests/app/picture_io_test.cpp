/*
 * Drives the main window's open, save, paste, copy, drop and download commands from end to end and
 * checks the pictures, name, density, history count and messages they leave behind. A test usually
 * sets the answer for the next file dialog or fills the clipboard, calls the menu handler
 * directly, and then reads Form1 and the recorded dialog request. Handlers expected to fail run
 * inside Guarded, and their text is then looked for in ShownMessages. The windows, the clipboard
 * and the limits are shared by the tests, so a test that changes them relies on TearDown or on its
 * own last lines to put them back.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMimeData>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "app/busy_animation.h"
#include "app/full_screen_view.h"
#include "app/picture_io.h"
#include "effects/geometry.h"
#include "imageio/picture_files.h"
#include "imageio/picture_test_helpers.h"
#include "picture_fixture.h"
#include "platform/bitmap_image.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/window_helpers.h"
#include "support/test_pictures.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

using testing::AnswerFileDialogs;
using testing::Gradient;
using testing::LastFileDialog;
using testing::ShownMessages;
using test::PhotoCrop;

// The picture readers and writers take std::string paths, so names pass through QFile::encodeName,
// the byte form Qt itself uses for file names.
std::vector<std::uint8_t> FileBytes(const QString& path) { return ReadWholeFile(QFile::encodeName(path).toStdString()); }

// The assertion returns from this helper alone; the calling test goes on after a failed open. The
// bytes are on disk when the function returns, because the QFile closes as it goes out of scope.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Gives the largest gap between two colour bytes at the same place: 200 against 188 counts as 12.
// It reads three bytes a pixel over the size of the first picture, so both must be 24-bit and the
// second at least as large.
int MaxDifference(const Bitmap& a, const Bitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) worst = std::max(worst, std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]));
  return worst;
}

// A 1 x 1 GIF whose only pixel is red.
const QByteArray kRedGif = QByteArray::fromHex(
    "47494638396101000100800000ff0000ffffff2c00000000010001000002024401003b");

TEST(SaveNames, ProposalsFollowThePictureName) {
  const std::array<int, 5> sliders{10, 20, 30, 40, 50};
  struct Case {
    QString imageName;
    bool longForm;
    QString proposal;
  };
  // The expected names show the last four characters being cut: "photo.jpeg" loses "jpeg" but
  // keeps its dot and becomes "photo._Limnara.jpg". The long form adds the effect's name and the
  // five slider values, except for the name "Limnara image" and for an empty one, which both give
  // the plain "Limnara image.jpg".
  const Case cases[] = {
      {"photo.jpg", false, "photo_Limnara.jpg"},
      {"photo.png", false, "photo_Limnara.jpg"},
      {"photo.jpeg", false, "photo._Limnara.jpg"},
      {"a.jpg", false, "a_Limnara.jpg"},
      {"Limnara image", false, "Limnara image.jpg"},
      {"Limnara image", true, "Limnara image.jpg"},
      {"", true, "Limnara image.jpg"},
      {"photo.jpg", true, "Limnara_photo_Pencil sketch 1_10_20_30_40_50.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdjustProposedName(ProposedSaveName(c.imageName, c.longForm, "Pencil sketch 1", sliders)), c.proposal)
        << c.imageName.toStdString();
  // A proposal inside a folder whose name has a dot still gets its type.
  EXPECT_EQ(AdjustProposedName("/home/me.d/picture"), "/home/me.d/picture.jpg");
}

TEST(SaveNames, TheTypeChosenDecidesTheNameWritten) {
  struct Case {
    QString typed;
    int type;
    QString written;
  };
  // Type 1 accepts .jpg and .jpeg in either case and adds .jpg to another ending, so "x.png"
  // becomes "x.png.jpg". Type 3 keeps "result.jpg" as typed and adds .bmp only where the name has
  // no ending; type 7 gives the same as 3. The dot in "/home/me.d" belongs to the folder and must
  // not count as an ending.
  const Case cases[] = {
      {"result.jpeg", 1, "result.jpeg"}, {"RESULT.JPG", 1, "RESULT.JPG"}, {"x.png", 1, "x.png.jpg"},
      {"result", 2, "result.png"},       {"result.PNG", 2, "result.PNG"}, {"result.jpg", 3, "result.jpg"},
      {"result", 3, "result.bmp"},       {"result", 7, "result.bmp"},     {"/home/me.d/result", 3, "/home/me.d/result.bmp"},
      {"Result.BMP", 3, "Result.BMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFileNameFor(c.typed, c.type), c.written) << c.typed.toStdString();
}

TEST(Downloads, AnAnswerIsRecognisedByItsFirstBytes) {
  const Bitmap gif = PictureFromDownload(std::vector<std::uint8_t>(kRedGif.begin(), kRedGif.end()));
  ASSERT_EQ(gif.Width(), 1);
  EXPECT_EQ(gif.canvas().Pixel(0, 0), RGB(255, 0, 0));
  const QByteArray html = "<!DOCTYPE html><html><body>Moved</body></html>";
  // EXPECT_THROW would check the type alone, so the try block is written out to compare the text
  // too. ADD_FAILURE covers the case where nothing is thrown.
  try {
    PictureFromDownload(std::vector<std::uint8_t>(html.begin(), html.end()));
    ADD_FAILURE() << "an HTML page was taken for a picture";
  } catch (const PictureError& e) {
    EXPECT_STREQ(e.what(), "Unrecognized file format!");
  }
  // An empty answer has no first bytes to look at and must still end in a PictureError.
  EXPECT_THROW(PictureFromDownload({}), PictureError);
  // The right signature with nothing behind it is the reader's error, not a crash.
  EXPECT_THROW(PictureFromDownload({'G', 'I', 'F', '8', '9'}), PictureError);
}

class PictureIo : public testing::PictureTest {};

TEST_F(PictureIo, OpenSaveAndReopenEachFormat) {
  const Bitmap photo = PhotoCrop("building.jpg", 200, 150, 120, 80);
  const QString jpeg = Path("photo.jpg");
  WriteJpeg(QFile::encodeName(jpeg).toStdString(), photo);
  // The density goes into the file WriteJpeg has just made, so these two calls keep this order. 72
  // differs from the 300 dpi a file without a usable density gets.
  WriteJpegDensity(QFile::encodeName(jpeg).toStdString(), 72);
  Form4->Show();
  const int steps = Form1->HistoryCount();

  AnswerFileDialogs(jpeg);
  // While the file is read the translucent cover lies over the main window, its animation
  // playing.
  bool coverSeen = false, coverPlaying = false;
  QTimer sample;
  sample.setInterval(0);
  // The open command returns only when the file is loaded, so the cover has to be observed from
  // inside the call. A zero-interval timer fires whenever the handler lets events run; the first
  // sighting is kept and later ticks do nothing. Opacity 128 is about half of the full 255.
  QObject::connect(&sample, &QTimer::timeout, [&] {
    if (coverSeen || !Form7->isVisible()) return;
    coverSeen = true;
    coverPlaying = Form7->Image2->isVisible() && Form7->Image2->Playing() && Opacity(Form7) == 128;
  });
  sample.start();
  Form1->Openpicture1Click();
  sample.stop();
  EXPECT_TRUE(coverSeen);
  EXPECT_TRUE(coverPlaying);
  EXPECT_FALSE(Form7->Image2->Playing());
  EXPECT_EQ(LastFileDialog().filter, "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG");
  EXPECT_FALSE(LastFileDialog().save);
  EXPECT_EQ(Form1->Dpi(), 72);
  EXPECT_EQ(Form1->ImageName(), "photo.jpg");
  EXPECT_EQ(Form1->Label1()->text(), "photo.jpg - 120x80 - 72 dpi");
  EXPECT_EQ(Form1->SourceWidth(), 120);
  EXPECT_EQ(Form1->ResultHeight, 80);
  EXPECT_TRUE(Form1->Image2().SamePixels(Form1->Image1()));
  // JPEG is lossy, so the opened picture is compared with a tolerance of 12 levels per colour byte
  // instead of exactly.
  EXPECT_LE(MaxDifference(Form1->Image1(), photo), 12);
  // A successful open adds two history steps, and the count stops at 510. The program is shared
  // between tests and may already be near that cap: from 509 steps the expected count is 510, not
  // 511.
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 2, 510));
  EXPECT_EQ(Form1->OpenDir(), folder_);
  EXPECT_EQ(Form1->Zoom(), 100);
  EXPECT_TRUE(Form1->EffectLabel().isEmpty());
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_TRUE(Form4->isVisible());
  // A null override cursor means that no busy cursor set during the open is left on Qt's stack.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The next open dialog starts in that folder, on that file.
  AnswerFileDialogs(QString());
  // The empty name cancels this dialog, but the answerer still records the request, which is what
  // the next two checks read.
  Form1->Openpicture1Click();
  EXPECT_EQ(LastFileDialog().folder, folder_);
  EXPECT_EQ(LastFileDialog().fileName, jpeg);

  // With its colours inverted the result differs from the source, so the saved files show which of
  // the two panes was written.
  Bitmap result = photo;
  InvertColors(result);
  Form1->Image2() = result;
  // JPEG: unit 1 and the density right after the JFIF identifier.
  AnswerFileDialogs(Path("out"), 1);
  Form1->Savepicture1Click();
  EXPECT_EQ(LastFileDialog().fileName, "photo_Limnara.jpg");
  EXPECT_EQ(LastFileDialog().filterIndex, 1);
  EXPECT_TRUE(LastFileDialog().save);
  const auto saved = FileBytes(Path("out.jpg"));
  ASSERT_GT(saved.size(), 18u);
  // Six bytes come before the identifier: two for the start marker, two for the segment marker and
  // two for its length. The last four values are the two densities, high byte first, so 0, 72
  // reads as 72. The size check above keeps both iterators inside the file.
  EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 6, saved.begin() + 18),
            (std::vector<std::uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 72, 0, 72}));
  EXPECT_EQ(Form1->SaveDir(), folder_);
  // PNG: red, green, blue and a fully opaque alpha.
  AnswerFileDialogs(Path("out"), 2);
  Form1->Savepicture1Click();
  const auto png = FileBytes(Path("out.png"));
  // The decoded PNG has four bytes a pixel with alpha last, the result three, hence the offsets 4
  // * x and 3 * x below. Two flags gather the findings of all 9600 pixels, so a fault gives one
  // failure instead of thousands.
  const Bitmap decoded = DecodePng(png.data(), png.size());
  ASSERT_EQ(decoded.Format(), PixelFormat::pf32bit);
  ASSERT_EQ(decoded.Width(), 120);
  bool opaque = true, same = true;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      opaque = opaque && decoded.ScanLine(y)[4 * x + 3] == 255;
      same = same && std::memcmp(decoded.ScanLine(y) + 4 * x, result.ScanLine(y) + 3 * x, 3) == 0;
    }
  EXPECT_TRUE(opaque);
  EXPECT_TRUE(same);
  // BMP under the name as typed, whatever its extension.
  AnswerFileDialogs(Path("result.jpg"), 3);
  Form1->Savepicture1Click();
  const auto bmp = FileBytes(Path("result.jpg"));
  ASSERT_GT(bmp.size(), 2u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');

  // Reopened: the lossless forms give the result back exactly and 300 dpi.
  for (const QString& name : {QStringLiteral("out.png"), QStringLiteral("result.jpg")}) {
    // "result.jpg" holds a BMP, so reopening it also shows that the content decides the reader,
    // not the ending.
    AnswerFileDialogs(Path(name));
    Form1->Openpicture1Click();
    EXPECT_EQ(Form1->Dpi(), 300) << name.toStdString();
    EXPECT_TRUE(Form1->Image1().SamePixels(result)) << name.toStdString();
  }
  AnswerFileDialogs(Path("out.jpg"));
  Form1->Openpicture1Click();
  EXPECT_EQ(Form1->Dpi(), 72);
  // The width is asserted before the comparison because MaxDifference walks both pictures by the
  // size of the first.
  ASSERT_EQ(Form1->Image1().Width(), 120);
  EXPECT_LE(MaxDifference(Form1->Image1(), result), 12);
}

TEST_F(PictureIo, TheDensityOfAnOpenedJpeg) {
  const Bitmap photo = PhotoCrop("building.jpg", 200, 150, 16, 16);
  // Densities from 72 to 2400 are kept. Lower ones fall back to 300, so 71 opens as 300, while
  // higher ones are held at the top, so 2401 and 65535 both open as 2400.
  const std::pair<int, int> cases[] = {{72, 72}, {71, 300}, {0, 300}, {2400, 2400}, {2401, 2400}, {65535, 2400}};
  for (const auto& [written, opened] : cases) {
    // The density is part of the name, as in "d72.JPEG", so the cases do not overwrite one
    // another, and the capital ending is tried along the way.
    const QString file = Path(QStringLiteral("d%1.JPEG").arg(written));
    WriteJpeg(QFile::encodeName(file).toStdString(), photo);
    WriteJpegDensity(QFile::encodeName(file).toStdString(), written);
    AnswerFileDialogs(file);
    Form1->Openpicture1Click();
    EXPECT_EQ(Form1->Dpi(), opened) << written;
  }
}

TEST_F(PictureIo, TransparentPartsOfAPngOpenWhite) {
  Bitmap clear(4, 2, PixelFormat::pf32bit);
  clear.Fill(RGB(10, 20, 30));
  // Byte 3 of the row is the first pixel's alpha. Its colour bytes still hold 10, 20, 30, so a
  // white pixel after opening proves that alpha was applied and not merely dropped.
  clear.ScanLine(0)[3] = 0;  // the first pixel fully transparent
  WritePng(QFile::encodeName(Path("clear.png")).toStdString(), clear);
  AnswerFileDialogs(Path("clear.png"));
  Form1->Openpicture1Click();
  EXPECT_EQ(Form1->Image1().Format(), PixelFormat::pf24bit);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(1, 0), RGB(10, 20, 30));
}

TEST_F(PictureIo, ACancelledOrFailedOpenChangesNothing) {
  SetPictures(Gradient(30, 20, 1), Gradient(30, 20, 2));
  Form1->SetDpi(150);
  Form1->SetImageName("mine.jpg");
  // The copies and the step count are taken once and compared after both attempts, so neither the
  // cancelled nor the failed open may leave a trace.
  const Bitmap source = Form1->Image1(), result = Form1->Image2();
  const int steps = Form1->HistoryCount();
  AnswerFileDialogs(QString());
  Form1->Openpicture1Click();
  // The file begins with JPEG markers, so it gets as far as the JPEG reader and fails there
  // instead of being turned away as an unknown format.
  WriteBytes(Path("broken.jpg"), QByteArray::fromHex("ffd8ffe0") + " this is no picture");
  AnswerFileDialogs(Path("broken.jpg"));
  Guarded([] { Form1->Openpicture1Click(); });
  // One message for two attempts: the broken file reports its error and the cancelled dialog says
  // nothing.
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  EXPECT_TRUE(Form1->Image2().SamePixels(result));
  EXPECT_EQ(Form1->HistoryCount(), steps);
  EXPECT_EQ(Form1->Dpi(), 150);
  EXPECT_EQ(Form1->ImageName(), "mine.jpg");
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PictureIo, DecliningTheOverwriteKeepsTheFileByteForByte) {
  SetPictures(Gradient(20, 10, 3), Gradient(20, 10, 4));
  // The length 31 covers the whole text without its closing zero, so the comparison below is
  // against exactly the bytes written.
  const QByteArray before("an older file that must survive", 31);
  WriteBytes(Path("keep.jpg"), before);
  AnswerFileDialogs(Path("keep.jpg"), 1);
  testing::NextAnswer() = MsgResult::Cancel;
  Form1->Savepicture1Click();
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_EQ(ShownMessages()[0], LangMsgFileExists);
  // Without this check an empty language text would match an empty message and the line above
  // would prove nothing.
  EXPECT_FALSE(LangMsgFileExists.isEmpty());
  const auto kept = FileBytes(Path("keep.jpg"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(kept.data()), static_cast<int>(kept.size())), before);
  // Hidden files are listed too, so a temporary file left behind by the declined save would raise
  // the count above one.
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size(), 1);
  testing::NextAnswer() = MsgResult::Ok;
  // The dialog answer is still in force, so this is the same save with the question confirmed. The
  // old text must now be replaced by a file starting with the JPEG marker FF D8.
  Form1->Savepicture1Click();
  const auto replaced = FileBytes(Path("keep.jpg"));
  ASSERT_GE(replaced.size(), 2u);
  EXPECT_EQ(replaced[0], 0xFF);
  EXPECT_EQ(replaced[1], 0xD8);
}

TEST_F(PictureIo, SavingBringsTheParametersWindowBackOnEveryWayOut) {
  SetPictures(Gradient(20, 10), Gradient(20, 10, 5));
  Form4->Show();
  int opacityDuringDialog = -1;
  // The window's opacity during the dialog can be read only while the dialog is being answered, so
  // the answerer itself takes the sample. The starting value of -1 would remain if no dialog were
  // asked for. The lambda refers to a local variable and must not outlive the test; the next
  // AnswerFileDialogs call replaces it.
  SetFileDialogAnswerer([&](const FileDialogRequest&) {
    opacityDuringDialog = Opacity(Form4);
    return FileDialogAnswer{};
  });
  Form1->Savepicture1Click();
  EXPECT_EQ(opacityDuringDialog, 0);
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_EQ(Opacity(Form4), 255);
  // A folder that does not exist: the write fails with its message, the window comes back.
  AnswerFileDialogs(Path("no/such/folder/x.jpg"), 1);
  // The window was at full opacity before this call, so finding it so again shows that the way out
  // through an exception restores it as well.
  Guarded([] { Form1->Savepicture1Click(); });
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages()[0].contains("x.jpg")) << ShownMessages()[0].toStdString();
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_EQ(Opacity(Form4), 255);
}

TEST_F(PictureIo, PasteAndCopyGoThroughTheClipboard) {
  SetPictures(Gradient(30, 20, 1), Gradient(30, 20, 2));
  const Bitmap result = Form1->Image2();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The red picture has the same 30 x 20 size as the result pane, which is the condition for the
  // result to survive a paste.
  QImage red(30, 20, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  clipboard->setImage(red);
  Form1->SetImageName("before.jpg");
  Form1->SetDpi(96);
  int steps = Form1->HistoryCount();
  Form1->Colleruneimagedepuislepressepapier1Click();
  EXPECT_EQ(Form1->Image1().canvas().Pixel(5, 5), RGB(255, 0, 0));
  // Of the result's own size: the result stays.
  EXPECT_TRUE(Form1->Image2().SamePixels(result));
  // Pasting drops the earlier file name but keeps the 96 dpi, as the label below shows.
  EXPECT_EQ(Form1->ImageName(), "Limnara image");
  EXPECT_EQ(Form1->Label1()->text(), "Limnara image - 30x20 - 96 dpi");
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 2, 510));
  EXPECT_EQ(Form4->PreviewResult.canvas().Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(Form4->Timer1->Interval(), 500);
  // Of another size: the result becomes a copy of the source.
  QImage wide(40, 10, QImage::Format_ARGB32);
  // Blue with alpha 0: taking the colour without its alpha would give blue pixels, so the white
  // one expected below tells the two apart.
  wide.fill(QColor(0, 0, 255, 0));
  clipboard->setImage(wide);
  Form1->Colleruneimagedepuislepressepapier1Click();
  EXPECT_EQ(Form1->SourceWidth(), 40);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), clWhite);  // transparent on white
  EXPECT_TRUE(Form1->Image2().SamePixels(Form1->Image1()));
  // Nothing on the clipboard, or the add-text window open: nothing happens.
  clipboard->clear();
  // The count is read after the successful pastes and compared after both refused ones.
  steps = Form1->HistoryCount();
  Form1->Colleruneimagedepuislepressepapier1Click();
  clipboard->setImage(red);
  // The clipboard now holds a usable 30 x 20 picture, so a source still 40 wide shows that the
  // open window alone blocked the paste.
  Form9->show();
  Form1->Colleruneimagedepuislepressepapier1Click();
  Form9->hide();
  EXPECT_EQ(Form1->SourceWidth(), 40);
  EXPECT_EQ(Form1->HistoryCount(), steps);

  // A picture of its own size, different from the source, shows that the copy command takes the
  // result pane.
  Form1->Image2() = Gradient(12, 7, 8);
  Form1->Copierledessindanslepressepapier1Click();
  const Bitmap copied = BitmapFromImage(clipboard->image());
  EXPECT_TRUE(copied.SamePixels(Form1->Image2()));
}

// Qt reads no clipboard picture above its memory limit and gives an empty one: the paste says
// so with the size, and nothing changes.
TEST_F(PictureIo, AClipboardPictureBeyondQtsLimitIsRefusedWithItsSize) {
  SetPictures(Gradient(30, 20, 1), Gradient(30, 20, 2));
  const Bitmap source = Form1->Image1();
  fixtures::Bytes png = EncodePng(Gradient(8, 8, 3), 3);
  // Only the stated size is changed; the data is still that of an 8 x 8 picture. The size named in
  // the message must therefore come from the header, since no pixels of that size exist to be
  // measured.
  fixtures::PatchPngSize(png, 12000, 12000);  // 576 MB as Qt would hold it
  const int steps = Form1->HistoryCount();
  // As a picture from another program comes: the file's bytes, which Qt decodes when asked.
  auto* data = new QMimeData;
  // This is the format name under which QMimeData looks for an image. Storing raw bytes instead of
  // a QImage leaves the decoding to the moment the picture is asked for.
  data->setData(QStringLiteral("application/x-qt-image"),
                QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
  // The clipboard takes ownership of the data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  // These two assertions secure the case under test: an image is announced, yet reading it gives
  // nothing. That differs from an empty clipboard, where the paste stays silent.
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
  ASSERT_TRUE(QGuiApplication::clipboard()->image().isNull());
  ShownMessages().clear();
  Guarded([] { Form1->Colleruneimagedepuislepressepapier1Click(); });
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages()[0].contains("too large to paste (12000 x 12000 pixels)"))
      << ShownMessages()[0].toStdString();
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  EXPECT_EQ(Form1->HistoryCount(), steps);
  QGuiApplication::clipboard()->clear();
}

TEST_F(PictureIo, ADroppedFileLoadsOnlyTheFirstAndIsUnnamed) {
  SetPictures(Gradient(30, 20, 1), Gradient(30, 20, 2));
  WriteJpeg(QFile::encodeName(Path("holiday.jpg")).toStdString(), PhotoCrop("building.jpg", 200, 150, 50, 40));
  WriteJpeg(QFile::encodeName(Path("second.jpg")).toStdString(), PhotoCrop("building.jpg", 200, 150, 10, 10));
  // Sends the drag-enter event before the drop, as a real drag would. The events do not own the
  // mime data, so the helper deletes it once both have been handled.
  const auto drop = [](const QStringList& files) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1->ScrollBox1(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1->ScrollBox1(), &event);
    delete mime;
  };
  int steps = Form1->HistoryCount();
  drop({Path("holiday.jpg"), Path("second.jpg")});
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join(" ").toStdString();
  EXPECT_EQ(Form1->SourceWidth(), 50);
  EXPECT_EQ(Form1->ResultWidth, 50);
  EXPECT_EQ(Form1->ImageName(), "Limnara image");
  EXPECT_TRUE(Form1->Label1()->text().startsWith("Limnara image - 50x40"));
  // A dropped file adds three steps where the open command adds two.
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 3, 510));
  AnswerFileDialogs(QString());
  Form1->Savepicture1Click();
  EXPECT_EQ(LastFileDialog().fileName, "Limnara image.jpg");

  // Another kind of file: the pictures stay, the snapshot before loading stays.
  WriteBytes(Path("anim.gif"), kRedGif);
  const Bitmap source = Form1->Image1();
  // The zoom and the cancel flag are set to values the drop must change, so the checks below
  // cannot pass on leftovers from the first drop.
  Form1->SetZoom(50);
  Form2->CancelRequested = false;
  steps = Form1->HistoryCount();
  drop({Path("anim.gif")});
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  EXPECT_EQ(Form1->Zoom(), 100);
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 1, 510));
  EXPECT_EQ(Form1->ImageName(), "Limnara image");
  // While something runs a drop is refused.
  Form1->Running = true;
  steps = Form1->HistoryCount();
  drop({Path("second.jpg")});
  EXPECT_EQ(Form1->SourceWidth(), 50);
  EXPECT_EQ(Form1->HistoryCount(), steps);
}

// A gzip stream of that many zero bytes.
QByteArray GzipOfZeros(int count) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own, to
  // match the Content-Encoding sent with the page.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<Bytef> zeros(1 << 20, 0), chunk(1 << 16);
  QByteArray out;
  int flush = Z_NO_FLUSH;
  // Feeds the zeros in pieces of up to 1 MB, so 64 MB takes 64 rounds without being held in memory
  // at once. The round that brings the remainder to 0 passes Z_FINISH, which also ends the loop; a
  // count of 0 still gives one round and a complete, empty stream.
  for (int left = count; flush != Z_FINISH;) {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(std::min<int>(left, static_cast<int>(zeros.size())));
    left -= static_cast<int>(z.avail_in);
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled chunk means that more output may be waiting, so deflate is called again
    // on the same input until it leaves room in the chunk.
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// A web server on 127.0.0.1 that answers each path with a fixed body, or never.
class LocalServer {
 public:
  LocalServer() {
    // Port 0 lets the system pick a free port, which Url reads back. The server lives in the
    // test's thread and so answers only while the download code lets events run.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied until it
      // returns null. The socket is also the context of its own connections, which end when it is
      // deleted.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  std::map<QByteArray, QByteArray> pages;
  // Header lines sent with a page, each ended by CR LF.
  std::map<QByteArray, QByteArray> headers;
  QByteArray silentPath = "/never";

 private:
  void Answer(QTcpSocket* socket) {
    // A request may arrive in several reads, so its pieces are collected per socket until the
    // blank line that ends the headers.
    QByteArray& request = requests_[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    // The second word of "GET /red.gif HTTP/1.1" is the path. A request line without one gives an
    // empty path, which has no page and ends in a 404.
    const QByteArray path = request.split(' ').value(1);
    // The connection stays open without a byte sent, so the client can leave the wait only through
    // its own time limit.
    if (path == silentPath) return;
    const auto page = pages.find(path);
    const QByteArray status = page == pages.end() ? "404 Not Found" : "200 OK";
    const QByteArray body = page == pages.end() ? QByteArray("missing") : page->second;
    const auto extra = headers.find(path);
    // The length is that of the body as sent, so for a gzip page it is the packed size. The extra
    // header lines must bring their own line ends, because the blank line closing the headers
    // follows them directly.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n" + (extra == headers.end() ? QByteArray() : extra->second) + "\r\n" +
                  body);
    // Closes only after the pending bytes have been written, so a large body is not cut short.
    socket->disconnectFromHost();
  }
  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> requests_;
};

TEST_F(PictureIo, DownloadOfACommandLineAddress) {
  LocalServer server;
  server.pages["/red.gif"] = kRedGif;
  const Bitmap picture = Gradient(7, 5, 6);
  const auto png = EncodePng(picture, 3);
  server.pages["/picture.png"] = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<int>(png.size()));
  server.pages["/page.html"] = "<html><head><title>Not a picture</title></head></html>";
  // Compressed answers that cannot be unpacked: a damaged stream, and 64 MB of zeros packed
  // into 64 KB.
  server.pages["/damaged.png"] = QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "not deflate at all";
  server.pages["/bomb.png"] = GzipOfZeros(64 << 20);
  for (const char* path : {"/damaged.png", "/bomb.png"}) server.headers[path] = "Content-Encoding: gzip\r\n";
  const int savedTimeout = TForm1::LimitsForTests().DownloadTimeoutMs;
  const std::int64_t savedLimit = TForm1::LimitsForTests().DownloadSizeLimit;
  // Answers come at once from this machine; only the silent page waits for the time limit, so
  // that limit is short for it alone and generous for the others on a busy machine.
  TForm1::LimitsForTests().DownloadTimeoutMs = 10000;
  // Passes the address the way a command-line argument arrives and clears older messages, so the
  // checks after each call see that download's messages alone.
  const auto start = [](const QString& address) {
    Form1->SetParameters({address});
    ShownMessages().clear();
    Guarded([] { Form1->LoadImageatStartup(); });
  };

  int steps = Form1->HistoryCount();
  start(server.Url("/red.gif"));
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join(" ").toStdString();
  ASSERT_EQ(Form1->SourceWidth(), 1);
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_TRUE(Form1->Image2().SamePixels(Form1->Image1()));
  EXPECT_TRUE(Form1->Label1()->text().startsWith("Limnara image - 1x1 - "));
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 2, 510));
  // The scheme is recognised in capitals too.
  start(server.Url("/picture.png").replace("http://", "HTTP://"));
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join(" ").toStdString();
  EXPECT_TRUE(Form1->Image1().SamePixels(picture));

  // Read once before the failures and compared at the very end, so none of the failed downloads
  // may add a step.
  steps = Form1->HistoryCount();
  const struct {
    const char* path;
    const char* message;
  } failures[] = {{"/page.html", "Unrecognized file format!"},
                  {"/never", "within"},
                  {"/gone.png", "Not Found"},
                  {"/damaged.png", "came compressed and could not be unpacked"},
                  {"/bomb.png", "decompression bomb"}};
  // The picture loaded from /picture.png must still be in place after each failure. /gone.png has
  // no page on the server and so brings the 404 answer.
  for (const auto& f : failures) {
    TForm1::LimitsForTests().DownloadTimeoutMs = std::string_view(f.path) == "/never" ? 400 : 10000;
    start(server.Url(f.path));
    ASSERT_EQ(ShownMessages().size(), 1) << f.path;
    EXPECT_TRUE(ShownMessages()[0].contains(f.message)) << f.path << ": " << ShownMessages()[0].toStdString();
    EXPECT_TRUE(Form1->Image1().SamePixels(picture)) << f.path;
  }
  // The same page loaded without trouble above, so the 50-byte limit is the one thing that can
  // refuse it now.
  TForm1::LimitsForTests().DownloadSizeLimit = 50;
  start(server.Url("/picture.png"));
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages()[0].contains("larger than")) << ShownMessages()[0].toStdString();
  EXPECT_EQ(Form1->HistoryCount(), steps);
  TForm1::LimitsForTests().DownloadTimeoutMs = savedTimeout;
  TForm1::LimitsForTests().DownloadSizeLimit = savedLimit;
}

}  // namespace
}  // namespace limnara
