// The batch window: drops take only pictures, output names, the refusal without an output
// folder, a conversion of three files (one output already there) equal to the headless runs
// of the same effect, a result that cannot be written, and a cancel in the middle.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>


#include "drawing/frames_window.h"
#include "platform/language_table.h"
#include "tools/tools_fixture.h"

namespace limnara {
namespace {

using testing::ShownMessages;

std::vector<std::uint8_t> Bytes(const QString& path) { return ReadWholeFile(QFile::encodeName(path).toStdString()); }

class BatchWindowTest : public testing::ToolsWindowTest {
 protected:
  void SetUp() override {
    ToolsWindowTest::SetUp();
    ASSERT_TRUE(in_.isValid() && out_.isValid());
    ASSERT_NE(Form2, nullptr);
    Form2->ListBox1->clear();
    Form2->Edit1->clear();
    Form2->CheckBox1->setChecked(false);
    Form2->BatchCancelled = false;
    Form2->show();
  }
  void TearDown() override {
    Form2->Timer1->SetInterval(0);
    Form2->close();
    Form4->hide();
    ToolsWindowTest::TearDown();
  }
  // The picture error Process ends with, empty when it ends without one.
  static QString ErrorOfProcess() {
    try {
      Form2->Button5Click();
    } catch (const PictureError& e) {
      return QString::fromStdString(e.what());
    }
    return QString();
  }
  QString In(const char* name) const { return in_.filePath(QLatin1String(name)); }
  QString Out(const char* name) const { return out_.filePath(QLatin1String(name)); }
  // "Draw!" in the parameters window that Process opens, once it is up.
  static void DrawWhenChoosing(int effect) { DrawWhenChoosing(effect, ParamDefaults(effect)); }
  static void DrawWhenChoosing(int effect, const SliderValues& sliders) {
    auto* look = new QTimer;
    look->setInterval(5);
    QObject::connect(look, &QTimer::timeout, [look, effect, sliders] {
      if (!Form4->isVisible()) return;
      look->stop();
      look->deleteLater();
      Form4->ListBox1->SetItemIndex(EffectToRow(effect));
      Form4->ListBox1Click();
      for (int slot = 0; slot < 5; ++slot) Form4->SlotSlider(slot)->SetPosition(sliders[slot]);
      Form4->SpeedButton1Click();
    });
    look->start();
  }
  QTemporaryDir in_, out_;
};

TEST(BatchNames, OutputNameTakesTheDotOfTheFileNameOnly) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"/photos/beach.jpg", "beach_Limnara.jpg"},
      {"/photos/beach.jpeg", "beach_Limnara.jpeg"},
      {"/photos/my.trip/beach.PNG", "beach_Limnara.PNG"},
      {"/photos/my.trip/beach", "beach_Limnara"},
      {"/photos/a.b.bmp", "a.b_Limnara.bmp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TForm2::OutputFileName(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
  EXPECT_TRUE(TForm2::IsPictureFile(QStringLiteral("/x/A.JpEg")));
  EXPECT_FALSE(TForm2::IsPictureFile(QStringLiteral("/x.jpg/notes.txt")));
  EXPECT_FALSE(TForm2::IsPictureFile(QStringLiteral("/x/picture")));
}

TEST_F(BatchWindowTest, DropTakesOnlyPicturesWithTheirWholePathsAndSetsTheFolder) {
  const QString longFolder = in_.path() + QLatin1Char('/') + QString(200, QLatin1Char('d'));
  ASSERT_TRUE(QDir().mkpath(longFolder));
  const QString longPath = longFolder + QStringLiteral("/") + QString(80, QLatin1Char('p')) + QStringLiteral(".JPG");
  // The drop as the desktop delivers it: file addresses on the list's viewport.
  const auto drop = [](const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = Form2->ListBox1->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    EXPECT_TRUE(event.isAccepted());
  };
  drop({In("notes.txt"), longPath, In("b.png"), In("c.Bmp"), In("d.jpeg"), In("e.gif"), In("f.jpg.txt"),
        In("noextension")});
  const QStringList expected = {longPath, In("b.png"), In("c.Bmp"), In("d.jpeg")};
  ASSERT_EQ(Form2->ListBox1->count(), expected.size());
  for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(Form2->ListBox1->item(i)->text(), expected[i]) << i;
  ASSERT_GT(longPath.size(), 254);
  EXPECT_EQ(Form2->Edit1->text(), longFolder + QLatin1Char('/'));

  // A later drop appends, and the folder stays the one of the first listed file.
  drop({In("g.PNG"), In("readme")});
  ASSERT_EQ(Form2->ListBox1->count(), expected.size() + 1);
  EXPECT_EQ(Form2->ListBox1->item(expected.size())->text(), In("g.PNG"));
  EXPECT_EQ(Form2->Edit1->text(), longFolder + QLatin1Char('/'));
  // With an emptied folder, the next drop takes the first listed file's folder again.
  Form2->Edit1->clear();
  drop({In("h.jpg")});
  EXPECT_EQ(Form2->Edit1->text(), longFolder + QLatin1Char('/'));
}

TEST_F(BatchWindowTest, ProcessRefusesWithoutAnExistingOutputFolder) {
  Form2->ListBox1->addItem(In("a.jpg"));
  for (const QString& folder : {QString(), In("missing")}) {
    Form2->Edit1->setText(folder);
    ShownMessages().clear();
    Form2->Button5Click();
    EXPECT_EQ(ShownMessages().size(), 1) << folder.toStdString();
    EXPECT_EQ(Form2->ListBox1->count(), 1);
    EXPECT_TRUE(Form2->isVisible());
  }
}

TEST_F(BatchWindowTest, ThreeFilesGiveTheHeadlessResultsAndTheExistingOneIsSkipped) {
  const Bitmap a = testing::PhotoCrop(0, 0, 96, 72), b = testing::PhotoCrop(50, 40, 80, 64),
               c = testing::PhotoCrop(100, 20, 64, 90);
  WriteJpeg(QFile::encodeName(In("a.jpg")).toStdString(), a);
  WritePng(QFile::encodeName(In("b.png")).toStdString(), b);
  WriteBmp(QFile::encodeName(In("c.bmp")).toStdString(), c);
  const std::vector<std::uint8_t> existing = {'k', 'e', 'e', 'p'};
  WriteFileAtomically(QFile::encodeName(Out("b_Limnara.png")).toStdString(), existing);
  for (const char* name : {"a.jpg", "b.png", "c.bmp"}) Form2->ListBox1->addItem(In(name));
  Form2->Edit1->setText(out_.path());  // without its closing slash
  const SliderValues sliders = ParamDefaults(EffectNumber(TEffectKind::VivifyPhoto));
  DrawWhenChoosing(EffectNumber(TEffectKind::VivifyPhoto), sliders);
  Form2->Button5Click();

  const Bitmap aIn = ReadPicture24(QFile::encodeName(In("a.jpg")).toStdString());
  const Bitmap cIn = ReadPicture24(QFile::encodeName(In("c.bmp")).toStdString());
  EXPECT_EQ(Bytes(Out("a_Limnara.jpg")), EncodeJpeg(HeadlessRun(EffectNumber(TEffectKind::VivifyPhoto), aIn, aIn, sliders)));
  EXPECT_EQ(Bytes(Out("c_Limnara.bmp")), EncodeBmp(HeadlessRun(EffectNumber(TEffectKind::VivifyPhoto), cIn, cIn, sliders)));
  EXPECT_EQ(Bytes(Out("b_Limnara.png")), existing);
  EXPECT_EQ(ReadJpegDensity(QFile::encodeName(Out("a_Limnara.jpg")).toStdString()),
            ReadJpegDensity(QFile::encodeName(In("a.jpg")).toStdString()));
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages().first().startsWith(QStringLiteral("2 file(s) written")));
  EXPECT_TRUE(ShownMessages().first().contains(QStringLiteral("b_Limnara.png")));
  EXPECT_EQ(Form2->ListBox1->count(), 0);
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_FALSE(Form1->Running);
  // The last result was written from a copy: the pane still shows it.
  EXPECT_TRUE(Form1->Image2().SamePixels(HeadlessRun(EffectNumber(TEffectKind::VivifyPhoto), cIn, cIn, sliders)));

  // With overwrite on, the existing one is replaced by the run's result.
  Form2->show();
  Form2->CheckBox1->setChecked(true);
  Form2->ListBox1->addItem(In("b.png"));
  Form2->Edit1->setText(out_.path());
  DrawWhenChoosing(EffectNumber(TEffectKind::VivifyPhoto));
  Form2->Button5Click();
  const Bitmap bIn = ReadPicture24(QFile::encodeName(In("b.png")).toStdString());
  EXPECT_EQ(Bytes(Out("b_Limnara.png")), EncodePng(HeadlessRun(EffectNumber(TEffectKind::VivifyPhoto), bIn, bIn, sliders)));
}

// The results are written while the next file is opened and its run timer counts down: a
// result that cannot be written still ends the conversion before another run, keeping the
// list and the window.
TEST_F(BatchWindowTest, AResultThatCannotBeWrittenEndsTheConversionBeforeTheNextRun) {
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    WritePng(QFile::encodeName(In(name)).toStdString(), testing::PhotoCrop(0, 0, 64, 48));
    Form2->ListBox1->addItem(In(name));
  }
  // A folder where the first output goes: it exists, so it is overwritten, and cannot be.
  ASSERT_TRUE(QDir(out_.path()).mkdir(QStringLiteral("a_Limnara.png")));
  Form2->CheckBox1->setChecked(true);
  Form2->Edit1->setText(out_.path());
  DrawWhenChoosing(EffectNumber(TEffectKind::VivifyPhoto));
  EXPECT_TRUE(ErrorOfProcess().contains(Out("a_Limnara.png")));
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList());
  EXPECT_EQ(Form2->ListBox1->count(), 3);
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_FALSE(Form1->Running);
  EXPECT_EQ(RunTimer()->Interval(), 0);
  // Nothing runs later on its own.
  testing::RunLoopUntil([] { return false; }, 300);
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList());
}

// A result goes to its writer when the next file's picture replaces it: a next file that cannot
// be read ends the conversion with its error, and the result before it is written all the same.
TEST_F(BatchWindowTest, AFileThatCannotBeReadStillLeavesTheResultBeforeItWritten) {
  const Bitmap a = testing::PhotoCrop(0, 0, 96, 72);
  WritePng(QFile::encodeName(In("a.png")).toStdString(), a);
  const std::vector<std::uint8_t> broken = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  WriteFileAtomically(QFile::encodeName(In("b.png")).toStdString(), broken);
  for (const char* name : {"a.png", "b.png"}) Form2->ListBox1->addItem(In(name));
  Form2->Edit1->setText(out_.path());
  const SliderValues sliders = ParamDefaults(EffectNumber(TEffectKind::VivifyPhoto));
  DrawWhenChoosing(EffectNumber(TEffectKind::VivifyPhoto), sliders);
  EXPECT_TRUE(ErrorOfProcess().contains(In("b.png")));
  const Bitmap aIn = ReadPicture24(QFile::encodeName(In("a.png")).toStdString());
  const Bitmap aOut = HeadlessRun(EffectNumber(TEffectKind::VivifyPhoto), aIn, aIn, sliders);
  EXPECT_EQ(Bytes(Out("a_Limnara.png")), EncodePng(aOut));
  EXPECT_TRUE(Form1->Image2().SamePixels(aOut));
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList{QStringLiteral("a_Limnara.png")});
  EXPECT_FALSE(Form1->Running);
}

TEST_F(BatchWindowTest, CancelDuringTheFirstRunSavesNothingAndClosesTheWindow) {
  for (const char* name : {"a.png", "b.png"}) {
    WritePng(QFile::encodeName(In(name)).toStdString(), testing::PhotoCrop(0, 0, 160, 120));
    Form2->ListBox1->addItem(In(name));
  }
  Form2->Edit1->setText(out_.path());
  DrawWhenChoosing(EffectNumber(TEffectKind::Painting1));
  testing::AtFirstPoll cancel([] { Form2->Button4Click(); });
  Form2->Button5Click();
  EXPECT_TRUE(cancel.Fired());
  EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files).isEmpty()) << QDir(out_.path()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(Form2->ListBox1->count(), 0);
  EXPECT_TRUE(testing::RunLoopUntil([] { return !Form2->isVisible(); }, 5000));
  EXPECT_FALSE(Form1->Running);
}

// A file whose contents break off is reported with its path, whichever of the list's files it is.
TEST_F(BatchWindowTest, AFileThatBreaksOffIsNamedInItsError) {
  WritePng(QFile::encodeName(In("whole.png")).toStdString(), testing::PhotoCrop(0, 0, 96, 72));
  std::vector<std::uint8_t> png = EncodePng(testing::PhotoCrop(0, 0, 96, 72), 3);
  png.resize(png.size() / 2);
  WriteFileAtomically(QFile::encodeName(In("cut.png")).toStdString(), png);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first file" : "the second file");
    Form2->show();
    Form2->ListBox1->clear();
    if (!first) Form2->ListBox1->addItem(In("whole.png"));
    Form2->ListBox1->addItem(In("cut.png"));
    Form2->Edit1->setText(out_.path());
    if (!first) DrawWhenChoosing(EffectNumber(TEffectKind::VivifyPhoto));
    const QString error = ErrorOfProcess();
    EXPECT_TRUE(error.contains(In("cut.png"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("PNG"))) << error.toStdString();
    EXPECT_FALSE(Form1->Running);
  }
}

// However a conversion is ended in the middle of a file's run (Cancel, the window's close box,
// the program's end), nothing is written for that file; the file finished before it stays.
TEST_F(BatchWindowTest, AConversionEndedDuringARunWritesNothingForThatFile) {
  const struct {
    const char* name;
    std::function<void()> stop;
  } ways[] = {
      {"Cancel", [] { Form2->Button4Click(); }},
      {"the window's close", [] { Form2->close(); }},
      {"the program's end", [] { Form1->FormClose(); }},
  };
  for (const char* name : {"a.png", "b.png", "c.png"})
    WritePng(QFile::encodeName(In(name)).toStdString(), testing::PhotoCrop(0, 0, 160, 120));
  const Bitmap aIn = ReadPicture24(QFile::encodeName(In("a.png")).toStdString());
  const SliderValues sliders = ParamDefaults(EffectNumber(TEffectKind::Painting1));
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    for (const QString& file : QDir(out_.path()).entryList(QDir::Files)) QFile::remove(out_.filePath(file));
    Form2->show();
    for (const char* name : {"a.png", "b.png", "c.png"}) Form2->ListBox1->addItem(In(name));
    Form2->Edit1->setText(out_.path());
    DrawWhenChoosing(EffectNumber(TEffectKind::Painting1), sliders);
    // Once the second file's run is drawing.
    bool stopped = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (stopped || !Form1->Running || RunTimer()->Active() || Form2->ListBox1->currentRow() != 1) return;
      stopped = true;
      way.stop();
    });
    poll.start();
    ShownMessages().clear();
    Form2->Button5Click();
    poll.stop();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList{QStringLiteral("a_Limnara.png")});
    const Bitmap written = ReadPicture24(QFile::encodeName(Out("a_Limnara.png")).toStdString());
    EXPECT_EQ(written.Width(), aIn.Width());
    EXPECT_EQ(written.Height(), aIn.Height());
    EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Form2->ListBox1->count(), 0);
    EXPECT_TRUE(testing::RunLoopUntil([] { return !Form2->isVisible() && !Form1->Running; }, 5000));
    Form2->Timer1->SetInterval(0);
    Form2->BatchCancelled = false;
  }
}

// Process shows the drawing-parameters window modally: the batch window takes nothing meanwhile,
// not even Process again; a box opened from the parameters window leaves the choice open, and the
// caption says what is asked.
TEST_F(BatchWindowTest, TheEffectIsChosenInAModalWindowAndProcessIsNotTakenTwice) {
  WritePng(QFile::encodeName(In("a.png")).toStdString(), testing::PhotoCrop(0, 0, 96, 72));
  Form2->ListBox1->addItem(In("a.png"));
  Form2->Edit1->setText(out_.path());
  const QString caption = Form4->windowTitle();
  struct Seen {
    QWidget* modal = nullptr;
    QString caption;
    bool secondProcessRan = false;
    bool stillChoosingAfterFrames = false;
  } seen;
  int step = 0;
  QTimer steps;
  steps.setInterval(20);
  QObject::connect(&steps, &QTimer::timeout, [&] {
    // The steps wait for the choice itself: the window shown for it with its modality, and on
    // the screen (its show handlers let events through before the window is mapped).
    const bool choosing = Form4->isVisible() && Form4->windowModality() == Qt::ApplicationModal &&
                          Form4->windowHandle() && Form4->windowHandle()->isVisible();
    if (!choosing && step != 2) return;
    switch (step++) {
      case 0:
        seen.modal = QApplication::activeModalWidget();
        seen.caption = Form4->windowTitle();
        ShownMessages().clear();
        Form2->Button5Click();
        seen.secondProcessRan = !ShownMessages().isEmpty() || Form1->Running;
        // The frames window, opened from the parameters window, is closed again at once.
        QTimer::singleShot(50, [] {
          if (Form5->isVisible()) Form5->reject();
        });
        Form4->Button2Click();
        break;
      case 1:
        break;  // a look later: still choosing, no run started
      case 2:
        seen.stillChoosingAfterFrames = Form4->isVisible() && !Form1->Running && !RunTimer()->Active();
        Form4->CheckBox1->setChecked(false);
        Form4->SpeedButton1Click();
        break;
      default:
        break;
    }
  });
  steps.start();
  ShownMessages().clear();
  Form2->Button5Click();
  steps.stop();
  EXPECT_EQ(seen.modal, static_cast<QWidget*>(Form4));
  EXPECT_TRUE(seen.caption.contains(EnglishText(80).trimmed())) << seen.caption.toStdString();
  EXPECT_FALSE(seen.secondProcessRan);
  EXPECT_TRUE(seen.stillChoosingAfterFrames);
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList{QStringLiteral("a_Limnara.png")});
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages().first().startsWith(QStringLiteral("1 file(s) written")));
  EXPECT_EQ(Form4->windowModality(), Qt::NonModal);
  EXPECT_EQ(Form4->windowTitle(), caption);
}

// Closing the batch window while the effect is chosen ends the conversion: nothing runs.
TEST_F(BatchWindowTest, ClosingTheWindowWhileTheEffectIsChosenConvertsNothing) {
  WritePng(QFile::encodeName(In("a.png")).toStdString(), testing::PhotoCrop(0, 0, 96, 72));
  Form2->ListBox1->addItem(In("a.png"));
  Form2->Edit1->setText(out_.path());
  QTimer close;
  close.setInterval(20);
  QObject::connect(&close, &QTimer::timeout, [&close] {
    if (!Form4->isVisible()) return;
    close.stop();
    Form2->close();
  });
  close.start();
  ShownMessages().clear();
  Form2->Button5Click();
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_TRUE(ShownMessages().isEmpty());
  EXPECT_FALSE(Form1->Running);
  EXPECT_FALSE(RunTimer()->Active());
  EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files).isEmpty());
  // Draw! afterwards is an ordinary run again, not a conversion.
  testing::RunLoopUntil([] { return !Form2->Timer1->Active(); }, 3000);
  EXPECT_FALSE(Form2->BatchCancelled);
}

// The window keeps its size: one border, no maximising; Esc neither stops nor closes anything.
TEST_F(BatchWindowTest, FixedSingleBorderAndEscDoesNothing) {
  EXPECT_EQ(Form2->size(), QSize(394, 378));
  EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
  const Qt::WindowFlags flags = Form2->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  Form2->resize(800, 700);
  EXPECT_EQ(Form2->size(), QSize(394, 378));
  QTest::keyClick(Form2, Qt::Key_Escape);
  EXPECT_TRUE(Form2->isVisible());
}

}  // namespace
}  // namespace limnara
