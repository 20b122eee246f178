// Printing on real print queues: a scheduler of the test's own with cups-pdf queues.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "platform/language_messages.h"
#include "support/print_scheduler.h"
#include "tools/print_preview_window.h"

namespace limnara {
namespace {

// Its grey level is about 54 (0.3 x 30 + 0.59 x 60 + 0.11 x 90), far below the limit of 200 under
// which InkFraction counts a pixel as ink, so the picture stands out clearly from white paper.
constexpr TColor kInk = RGB(30, 60, 90);

// Starting the scheduler is left to StartWithQueue instead of SetUp, because one test has to open
// the print window before there is a queue.
class PrintQueues : public ::testing::Test {
 protected:
  // The windows and the recorded messages are shared by the whole program, so each test puts them
  // into a known state first. The picture is one solid colour: the outline of the ink on paper is
  // then the outline of the picture.
  void SetUp() override {
    testing::EnsureProgramStarted();
    testing::ShownMessages().clear();
    testing::NextAnswer() = MsgResult::Ok;
    Form1->ResultImage().Picture = Bitmap(300, 200);
    Form1->ResultImage().Picture.Fill(kInk);
    Form1->ResultWidth = 300;
    Form1->ResultHeight = 200;
    Form1->SetImageName(QStringLiteral("harbour at dusk.jpg"));
    Form6->hide();
  }
  // An answerer set by a test captures that test's local variables by reference. It is dropped
  // here so that it cannot be called once they are gone.
  void TearDown() override {
    Form6->hide();
    TForm6::SetPrinterSetupAnswerer(nullptr);
    testing::NextAnswer() = MsgResult::Ok;
  }
  // A running scheduler with one default PDF queue; the test is skipped where none can run.
  bool StartWithQueue() {
    // Start and AddPdfQueue both give an empty string on success and otherwise the reason. The
    // queue is tried only when the scheduler runs, and the first reason found becomes the text of
    // the skip.
    QString why = scheduler_.Start();
    if (why.isEmpty()) why = scheduler_.AddPdfQueue(queue_, true);
    if (!why.isEmpty()) {
      skipReason_ = why;
      return false;
    }
    return true;
  }
  // The job list of a queue, finished jobs included: (title, state).
  static std::vector<std::pair<QString, ipp_jstate_t>> Jobs(const QString& queue) {
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of every user. On failure cupsGetJobs2 gives -1, the loop then adds
    // nothing, and the caller gets an empty list. The titles are copied into QStrings before
    // cupsFreeJobs releases them.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<std::pair<QString, ipp_jstate_t>> list;
    for (int i = 0; i < n; ++i) list.emplace_back(QString::fromUtf8(jobs[i].title), jobs[i].state);
    cupsFreeJobs(n, jobs);
    return list;
  }
  // The pages of a queue once its jobs have ended.
  QStringList FinishedPages(const QString& queue) {
    // At most 600 polls of 100 ms. Running out of time is no error here: the pages found so far
    // are returned and the caller's check of their number fails.
    for (int waited = 0; waited < 60000; waited += 100) {
      const auto jobs = Jobs(queue);
      // The IPP states from IPP_JSTATE_CANCELED upwards (canceled, aborted, completed) are final.
      // An empty list means the job has not arrived yet, so the wait goes on; without that test
      // all_of would be true for no jobs at all.
      if (!jobs.empty() && std::all_of(jobs.begin(), jobs.end(), [](const auto& j) { return j.second >= IPP_JSTATE_CANCELED; }))
        break;
      QThread::msleep(100);
    }
    return scheduler_.Pages(queue, 0);
  }

  testing::PrintScheduler scheduler_;
  const QString queue_ = testing::PrintScheduler::QueueName("pdf");
  QString skipReason_;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. Inside a
// helper it would leave only the helper and the test would run on.
#define START_OR_SKIP() \
  if (!StartWithQueue()) GTEST_SKIP() << skipReason_.toStdString()

// Reads the number from the "Pages:" line of pdfinfo; mid(6) cuts off those six characters. A tool
// that does not finish, or prints no such line, gives -1, which matches no expected count.
int PageCount(const QString& pdf) {
  QProcess run;
  run.start(QStringLiteral("pdfinfo"), {pdf});
  if (!run.waitForFinished(60000)) return -1;
  for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

// The page at 50 dots per inch, in grey levels.
QImage Rasterise(const QString& pdf) {
  QProcess run;
  const QString stem = pdf + QStringLiteral("-page");
  // With -singlefile the tool adds no page number to the name, and -gray makes the ending .pgm:
  // "a.pdf" becomes "a.pdf-page.pgm", the name that is read back below.
  run.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), pdf, stem});
  if (!run.waitForFinished(60000) || run.exitCode() != 0) return {};
  // One byte per pixel, which InkFraction relies on when it indexes a scan line by x.
  return QImage(stem + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// Finds the smallest rectangle around the dark pixels and gives it in parts of the page, so that
// it can be compared with a layout at another resolution. A page without ink gives an empty
// rectangle.
QRectF InkFraction(const QImage& page) {
  // The limits start inside out, so the first dark pixel sets all four. If r is still -1 after the
  // loops, no pixel was dark.
  int l = page.width(), t = page.height(), r = -1, b = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.constScanLine(y)[x] < 200) {
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
  if (r < 0) return {};
  // The right and bottom limits are themselves ink, hence the + 1: columns 10 to 19 of a page 100
  // wide give left 0.1 and width 0.1.
  return QRectF(double(l) / page.width(), double(t) / page.height(), double(r + 1 - l) / page.width(),
                double(b + 1 - t) / page.height());
}

TEST_F(PrintQueues, AJobArrivesAsOnePageWhereThePreviewPutsIt) {
  START_OR_SKIP();
  Form1->Imprimer1Click();
  ASSERT_TRUE(Form6->isVisible());
  EXPECT_EQ(Form6->Memo1->text(), queue_);
  EXPECT_FALSE(Form6->PrintsToFile());
  // Where the formulas put the picture, as a part of the whole sheet.
  const QPrinter& p = Form6->Printer();
  const PrintPage page = Form6->Page();
  // The preview layout comes first because its pw and ph are arguments of the printed layout.
  const PagePictureLayout shown = LayOutPagePicture(page, Form6->Picture(), 100, 0, 0);
  const PrintedRect r = LayOutPrintedPicture(page, Form6->Picture(), 100, 0, 0, shown.pw, shown.ph);
  const QRect sheet = p.pageLayout().fullRectPixels(p.resolution());
  const QRect paint = p.pageLayout().paintRectPixels(p.resolution());
  // The printed rectangle counts from the corner of the printable area, so the margins are added
  // before dividing by the full sheet.
  const QRectF expected((paint.left() + r.left) / double(sheet.width()), (paint.top() + r.top) / double(sheet.height()),
                        r.w / double(sheet.width()), r.h / double(sheet.height()));

  Form6->Button2->click();
  EXPECT_FALSE(Form6->isVisible());
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
  const QStringList pages = FinishedPages(queue_);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(PageCount(pages[0]), 1);
  const QImage sheetImage = Rasterise(pages[0]);
  ASSERT_FALSE(sheetImage.isNull());
  // A landscape page comes out turned a quarter on the queue's upright sheet, as on paper.
  ASSERT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
  ASSERT_LT(sheetImage.width(), sheetImage.height());
  // A point (x, y) of the landscape page lands at (y, 1 - x), so its left edge becomes the bottom
  // edge and width and height change places. A picture with left 0.1 and width 0.6 gets the top 1
  // - 0.1 - 0.6 = 0.3.
  const QRectF turned(expected.top(), 1 - expected.left() - expected.width(), expected.height(), expected.width());
  const QRectF ink = InkFraction(sheetImage);
  // One and a half pixels of the raster in each direction, as rounding can move an edge of the
  // ink.
  const double across = 1.5 / sheetImage.width(), down = 1.5 / sheetImage.height();
  EXPECT_NEAR(ink.left(), turned.left(), across);
  EXPECT_NEAR(ink.width(), turned.width(), across);
  EXPECT_NEAR(ink.top(), turned.top(), down);
  EXPECT_NEAR(ink.height(), turned.height(), down);
  // The job carries the picture's name.
  const auto jobs = Jobs(queue_);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].first, QStringLiteral("harbour at dusk.jpg"));
}

TEST_F(PrintQueues, ARefusingStoppedOrVanishedQueueIsSaid) {
  START_OR_SKIP();
  struct Case {
    const char* what;
    std::function<void(testing::PrintScheduler&, const QString&)> make;
    const char* said;
  };
  // The order matters: each case works on the queue as the one before left it. The second must
  // accept jobs again before it disables the queue, and the stopped scheduler comes last since no
  // queue command could reach it afterwards.
  const Case cases[] = {
      {"rejecting", [](auto&, const QString& q) { testing::PrintScheduler::Tool(QStringLiteral("cupsreject"), {q}); }, "does not accept jobs"},
      {"disabled", [](auto&, const QString& q) {
         testing::PrintScheduler::Tool(QStringLiteral("cupsaccept"), {q});
         testing::PrintScheduler::Tool(QStringLiteral("cupsdisable"), {q});
       }, "is stopped"},
      {"scheduler stopped", [](auto& s, const QString&) { s.Stop(); }, "does not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ShownMessages().clear();
    Form1->Imprimer1Click();
    ASSERT_EQ(Form6->Memo1->text(), queue_);
    // The queue is spoiled only after the window has opened on it, so it is the print button that
    // has to notice.
    c.make(scheduler_, queue_);
    Form6->Button2->click();
    EXPECT_TRUE(Form6->isVisible());
    ASSERT_EQ(testing::ShownMessages().size(), 1);
    EXPECT_TRUE(testing::ShownMessages()[0].contains(QStringLiteral("not printed")));
    EXPECT_TRUE(testing::ShownMessages()[0].contains(QString::fromLatin1(c.said))) << testing::ShownMessages()[0].toStdString();
    Form6->hide();
  }
  // None of the three refused attempts may have produced a page.
  EXPECT_TRUE(QDir(scheduler_.OutputFolder(queue_)).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

TEST_F(PrintQueues, CancelInTheSetUpChangesNothing) {
  START_OR_SKIP();
  const QString other = testing::PrintScheduler::QueueName("other");
  // Added with false, so queue_ stays the default queue.
  ASSERT_TRUE(scheduler_.AddPdfQueue(other, false).isEmpty());
  Form1->Imprimer1Click();
  ASSERT_EQ(Form6->Memo1->text(), queue_);
  const QPageLayout::Orientation orientation = Form6->Printer().pageLayout().orientation();
  // The answerer changes the printer it is given and then returns false, as a user does who picks
  // another queue and cancels. Neither change may reach the window's printer.
  TForm6::SetPrinterSetupAnswerer([&](QPrinter& p) {
    p.setPrinterName(other);
    p.setPageOrientation(QPageLayout::Portrait);
    return false;
  });
  Form6->BitBtn1->click();
  EXPECT_EQ(Form6->Memo1->text(), queue_);
  EXPECT_EQ(Form6->Printer().printerName(), queue_);
  EXPECT_EQ(Form6->Printer().pageLayout().orientation(), orientation);
  Form6->Button2->click();
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
  EXPECT_EQ(FinishedPages(queue_).size(), 1);

  // Accepted, the other queue is used, also the next time the window is shown...
  TForm6::SetPrinterSetupAnswerer([&](QPrinter& p) {
    p.setPrinterName(other);
    return true;
  });
  Form1->Imprimer1Click();
  Form6->BitBtn1->click();
  EXPECT_EQ(Form6->Memo1->text(), other);
  Form6->hide();
  Form1->Imprimer1Click();
  EXPECT_EQ(Form6->Memo1->text(), other);
  Form6->hide();
  // ...until it no longer exists.
  ASSERT_TRUE(testing::PrintScheduler::Tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), other}));
  // With the chosen queue deleted, opening the window falls back to the default one.
  Form1->Imprimer1Click();
  EXPECT_EQ(Form6->Memo1->text(), queue_);
}

TEST_F(PrintQueues, AQueueThatAppearsLaterIsUsed) {
  // No scheduler yet: the page would go to the PDF file, and the field says so.
  Form1->Imprimer1Click();
  EXPECT_TRUE(Form6->PrintsToFile());
  EXPECT_EQ(Form6->Memo1->text(), QDir(testing::DocumentsFolderOfTests()).filePath(QStringLiteral("Limnara.pdf")));
  Form6->hide();
  START_OR_SKIP();
  Form1->Imprimer1Click();
  EXPECT_FALSE(Form6->PrintsToFile());
  EXPECT_EQ(Form6->Memo1->text(), queue_);
}

// Outside the fixture, so no scheduler is started and the page goes to the file. What
// PrintQueues::SetUp would prepare is set here by hand.
TEST(PrintToFile, AnExistingFileIsReplacedOnlyAfterTheQuestion) {
  testing::EnsureProgramStarted();
  testing::ShownMessages().clear();
  Form1->ResultImage().Picture = Bitmap(40, 30);
  Form1->ResultWidth = 40;
  Form1->ResultHeight = 30;
  // Without a print queue and without a documents folder: the folder is made.
  QDir(testing::DocumentsFolderOfTests()).removeRecursively();
  const QString pdf = QDir(testing::DocumentsFolderOfTests()).filePath(QStringLiteral("Limnara.pdf"));
  Form1->Imprimer1Click();
  ASSERT_EQ(Form6->Memo1->text(), pdf);
  Form6->Button2->click();
  EXPECT_FALSE(Form6->isVisible());
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
  ASSERT_TRUE(QFile::exists(pdf));

  // A file of the user's under that name: Cancel keeps it byte for byte, OK replaces it.
  QFile mine(pdf);
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
  mine.write("my own notes");
  mine.close();
  testing::NextAnswer() = MsgResult::Cancel;
  Form1->Imprimer1Click();
  Form6->Button2->click();
  EXPECT_TRUE(Form6->isVisible());
  ASSERT_EQ(testing::ShownMessages().size(), 1);
  // Rules out that the next comparison succeeds on two empty texts.
  EXPECT_FALSE(LangMsgFileExists.isEmpty());
  EXPECT_EQ(testing::ShownMessages()[0], LangMsgFileExists);
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("my own notes"));
  mine.close();
  testing::NextAnswer() = MsgResult::Ok;
  // The window stayed open after Cancel, so the same button asks again without reopening it.
  Form6->Button2->click();
  EXPECT_FALSE(Form6->isVisible());
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_TRUE(mine.readAll().startsWith("%PDF"));
  // Nothing is left beside it.
  EXPECT_EQ(QDir(testing::DocumentsFolderOfTests()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace limnara
