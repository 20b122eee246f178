#include "tools/print_preview_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "drawing/frames_window.h"
#include "platform/timer.h"
#include "platform/updown.h"

namespace limnara {
namespace {

constexpr TColor kInk = RGB(30, 60, 90);

class PrintPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    testing::ShownMessages().clear();
    SetResult(1000, 800);
    // The PDF printer at 600 dots per inch, A4 without margins: the page is 4958 x 7017. It is
    // chosen in the set-up, as a user would, so that showing the window keeps it.
    TForm6::SetPrinterSetupAnswerer([this](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setResolution(600);
      p.setPageSize(QPageSize(QPageSize::A4));
      p.setFullPage(true);
      p.setPageMargins(QMarginsF(0, 0, 0, 0));
      p.setOutputFileName(PdfPath());
      return true;
    });
    Form6->BitBtn1Click();
    TForm6::SetPrinterSetupAnswerer(nullptr);
    Form6->RadioButton2->click();
    SetScale(100);
    ASSERT_EQ(Form6->ScreenDpi(), 96);
  }
  void TearDown() override {
    Form6->hide();
    TForm6::SetPrinterSetupAnswerer(nullptr);
  }
  static void SetResult(int w, int h) {
    Form1->ResultImage().Picture = Bitmap(w, h);
    Form1->ResultImage().Picture.Fill(kInk);
    Form1->ResultWidth = w;
    Form1->ResultHeight = h;
  }
  static void SetScale(int s) {
    Form6->Edit1->setText(QString::number(s) + QLatin1Char('%'));
    ASSERT_EQ(Form6->Scale(), s);
  }
  QString PdfPath() const { return dir_.filePath(QStringLiteral("page.pdf")); }
  QTemporaryDir dir_;
};

// The page rasterised at 600 dots per inch, in grey levels; null when it cannot be.
QImage Rasterise(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (tool.isEmpty()) return {};
  QProcess run;
  const QString stem = pdf + QStringLiteral("-page");
  run.start(tool, {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf, stem});
  if (!run.waitForFinished(120000) || run.exitCode() != 0) return {};
  // A4 at 600 dots per inch is larger than what a reader takes by default.
  QImageReader reader(stem + QStringLiteral(".pgm"));
  reader.setAllocationLimit(1024);
  return reader.read().convertToFormat(QImage::Format_Grayscale8);
}

// The bounding box of every pixel darker than light grey.
QRect InkBox(const QImage& page) {
  int l = page.width(), t = page.height(), r = -1, b = -1;
  for (int y = 0; y < page.height(); ++y) {
    const uchar* row = page.constScanLine(y);
    for (int x = 0; x < page.width(); ++x)
      if (row[x] < 200) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
  }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

#define SKIP_WITHOUT_PDFTOPPM()                                                   \
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())     \
  GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; ./check installs it"

TEST_F(PrintPreview, ShowingTurnsThePageToTheResult) {
  struct Case {
    int w, h;
    bool landscape;
  };
  for (const Case& c : {Case{300, 200, true}, Case{200, 300, false}, Case{250, 250, false}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    SetResult(c.w, c.h);
    Form6->show();
    EXPECT_EQ(Form6->Printer().pageLayout().orientation() == QPageLayout::Landscape, c.landscape);
    EXPECT_EQ(Form6->RadioButton5->isChecked(), c.landscape);
    EXPECT_EQ(Form6->RadioButton4->isChecked(), !c.landscape);
    EXPECT_EQ(Form6->Page().PW, c.landscape ? 7017 : 4958);
    Form6->hide();
  }
}

TEST_F(PrintPreview, PagePictureOfAWideResult) {
  Form6->show();
  // Landscape: the page picture is 185 x 130, centred right of the controls, its shadow 7
  // pixels off; the result covers (14, 2) to (170, 128) of it.
  EXPECT_EQ(Form6->Image1->geometry(), QRect(225, 99, 185, 130));
  EXPECT_EQ(Form6->Shape1->geometry(), QRect(232, 106, 185, 130));
  const Bitmap& page = Form6->Image1->Picture;
  ASSERT_EQ(page.Width(), 185);
  EXPECT_EQ(page.canvas().Pixel(14, 2), kInk);
  EXPECT_EQ(page.canvas().Pixel(169, 127), kInk);
  for (auto [x, y] : {std::pair{13, 2}, {14, 1}, {170, 127}, {169, 128}}) EXPECT_EQ(page.canvas().Pixel(x, y), clWhite);

  // Portrait: 130 x 183, the result wider than the page from x = -13, rows 31 to 150.
  Form6->RadioButton4->click();
  EXPECT_EQ(Form6->Image1->geometry(), QRect(253, 73, 130, 183));
  EXPECT_EQ(Form6->Image1->Picture.canvas().Pixel(0, 31), kInk);
  EXPECT_EQ(Form6->Image1->Picture.canvas().Pixel(129, 150), kInk);
  EXPECT_EQ(Form6->Image1->Picture.canvas().Pixel(0, 30), clWhite);
  EXPECT_EQ(Form6->Image1->Picture.canvas().Pixel(0, 151), clWhite);
}

TEST_F(PrintPreview, TheRefreshRunsOnlyWhileShown) {
  EXPECT_FALSE(Form6->Timer1->Active());
  Form6->show();
  EXPECT_TRUE(Form6->Timer1->Active());
  EXPECT_EQ(Form6->Timer1->Interval(), 500);
  Form6->hide();
  EXPECT_FALSE(Form6->Timer1->Active());
}

TEST_F(PrintPreview, TheScaleEdit) {
  struct Case {
    const char* text;
    int scale;
  };
  // Texts that are not a number (yet) leave the scale as it was, without a box.
  const Case cases[] = {{"250%", 250}, {"250", 250}, {"2000", 1000}, {"", 100}, {"%", 100}, {"25x", 100},
                        {"-", 100},    {"1%%", 100}, {"3", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetScale(100);
    Form6->Edit1->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(Form6->Scale(), c.scale);
    EXPECT_EQ(Form6->Edit1->text(), QString::fromLatin1(c.text));
  }
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
}

TEST_F(PrintPreview, FullPageFollowsUntilAnArrowIsPressed) {
  Form6->show();
  Form6->UpDown2->Step(+1);
  EXPECT_EQ(Form6->Label3->text(), QStringLiteral("1"));
  EXPECT_TRUE(Form6->RadioButton3->isChecked());
  // Full page puts the offsets back at 0 and fits both sides of landscape A4: 98 %.
  Form6->RadioButton1->click();
  EXPECT_EQ(Form6->OffsetX(), 0);
  EXPECT_EQ(Form6->UpDown2->Position(), 0);
  EXPECT_EQ(Form6->Scale(), 98);
  EXPECT_EQ(Form6->Edit1->text(), QStringLiteral("98%"));
  // The timer follows a new result while Full page is checked...
  SetResult(800, 1000);
  Form6->RadioButton4->click();
  Form6->Timer1Timer();
  EXPECT_EQ(Form6->Scale(), 98);
  SetResult(1000, 1000);
  Form6->Timer1Timer();
  EXPECT_EQ(Form6->Scale(), 77);
  // ...and no longer once the scale's arrow was pressed.
  Form6->UpDown1->Step(+1);
  EXPECT_TRUE(Form6->RadioButton3->isChecked());
  EXPECT_EQ(Form6->Edit1->text(), QStringLiteral("78%"));
  SetResult(800, 1000);
  Form6->Timer1Timer();
  EXPECT_EQ(Form6->Scale(), 78);
  // Centre: offsets back to 0, the scale stays.
  Form6->UpDown3->Step(-1);
  Form6->RadioButton2->click();
  EXPECT_EQ(Form6->Label4->text(), QStringLiteral("0"));
  EXPECT_EQ(Form6->Scale(), 78);
}

TEST_F(PrintPreview, PrintsWhereTheFormulasPlaceIt) {
  SKIP_WITHOUT_PDFTOPPM();
  struct Case {
    int scale, x, y;
    QRect box;
  };
  const Case cases[] = {
      // 5640 x 4512 printer pixels, centred on the 7017 x 4958 page.
      {100, 0, 0, QRect(688, 223, 5640, 4512)},
      // X = 15: 15 x 701700 div 185 div 100 = 568; Y = 5: 5 x 495800 div 130 div 100 = 190.
      {100, 15, 5, QRect(688 + 568, 223 + 190, 5640, 4512)},
      // The fitted scale of 98 %: 5527 x 4421.
      {98, 0, 0, QRect(745, 268, 5527, 4421)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.x());
    QFile::remove(PdfPath());
    Form6->show();
    SetScale(c.scale);
    Form6->UpDown2->SetPosition(c.x);
    Form6->UpDown2Click();
    Form6->UpDown3->SetPosition(c.y);
    Form6->UpDown3Click();
    Form6->Button2->click();
    EXPECT_FALSE(Form6->isVisible());
    const QImage page = Rasterise(PdfPath());
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 7017, 1);
    EXPECT_NEAR(page.height(), 4958, 1);
    const QRect ink = InkBox(page);
    EXPECT_NEAR(ink.left(), c.box.left(), 1);
    EXPECT_NEAR(ink.top(), c.box.top(), 1);
    EXPECT_NEAR(ink.width(), c.box.width(), 1);
    EXPECT_NEAR(ink.height(), c.box.height(), 1);
  }
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
}

TEST_F(PrintPreview, NothingToPrintDoesNothing) {
  SetResult(0, 0);
  Form6->show();
  // A 0 x 0 result is not wider than high: a portrait page, drawn white.
  const Bitmap& page = Form6->Image1->Picture;
  ASSERT_EQ(page.Width(), 130);
  Bitmap white(page.Width(), page.Height());
  white.Fill(clWhite);
  EXPECT_TRUE(page.SamePixels(white));
  Form6->Button2->click();
  EXPECT_TRUE(Form6->isVisible());
  EXPECT_FALSE(QFile::exists(PdfPath()));
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
}

TEST_F(PrintPreview, ARefusedDocumentKeepsTheWindowOpen) {
  Form6->Printer().setOutputFileName(dir_.filePath(QStringLiteral("no-such-folder/page.pdf")));
  Form6->show();
  Form6->Button2->click();
  EXPECT_TRUE(Form6->isVisible());
  EXPECT_EQ(testing::ShownMessages().size(), 1);
}

TEST_F(PrintPreview, PrinterSetupShowsTheChosenPrinter) {
  const QString other = dir_.filePath(QStringLiteral("other.pdf"));
  int asked = 0;
  TForm6::SetPrinterSetupAnswerer([&](QPrinter& p) {
    ++asked;
    p.setOutputFileName(other);
    return true;
  });
  Form6->show();
  Form6->BitBtn1->click();
  EXPECT_EQ(Form6->Memo1->text(), other);
  QTest::mouseClick(Form6->Memo1, Qt::LeftButton);
  QTest::keyClick(Form6->Memo1, Qt::Key_A);
  EXPECT_EQ(asked, 3);
}

TEST_F(PrintPreview, ThePrintCommandShowsTheWindow) {
  Form1->Running = true;
  Form1->Imprimer1Click();
  EXPECT_FALSE(Form6->isVisible());
  Form1->Running = false;
  Form1->Imprimer1Click();
  EXPECT_TRUE(Form6->isVisible());
  // A PDF file is always somewhere to print to.
  EXPECT_FALSE(Form6->NoPrinter);
  EXPECT_TRUE(Form1->Imprimer1()->isEnabled());
}

}  // namespace
}  // namespace limnara
