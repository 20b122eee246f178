// Boxes raised over each window that is modal or stays on top come above every window of the
// program with the focus, and the program takes input again once the box is answered and the
// window closed.
#include <sys/mount.h>

#include <cctype>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "desktop/program_windows.h"
#include "desktop/test_files.h"
#include "drawing/drawing_parameters_window.h"
#include "platform/dialogs.h"
#include "support/print_scheduler.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"

namespace limnara::desktop {
namespace {

struct Case {
  std::string window;
  ClosePath path;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const ProgramWindow& w : ProgramWindows())
    for (ClosePath path : {ClosePath::Ok, ClosePath::Esc, ClosePath::CloseBox, ClosePath::AltF4})
      if (path != ClosePath::Ok || w.button) cases.push_back({w.name, path});
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.window << " closed by " << Name(c.path); }

class BoxesOverWindows : public DesktopTest, public ::testing::WithParamInterface<Case> {};

// The script window's "Load script", its file dialog answered with the path.
void LoadScript(const QString& path) {
  SetFileDialogAnswerer([path](const FileDialogRequest&) {
    FileDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = path;
    return answer;
  });
  Form14->Loadscript1->trigger();
  SetFileDialogAnswerer(nullptr);
}

TEST_P(BoxesOverWindows, BoxComesOnTopAndTheProgramTakesInputAfterwards) {
  const ProgramWindow& w = ProgramWindowNamed(GetParam().window);
  const ClosePath path = GetParam().path;
  Script script;
  OpenWindow(script, w);
  script.Then([] { ShowMessage(QStringLiteral("A message.")); });
  ExpectBoxOnTop(script, QStringLiteral("a message box"));
  script.Then([] { ShowErrorBox(QStringLiteral("An error.")); });
  ExpectBoxOnTop(script, QStringLiteral("an error box"));
  script.Then([] { MessageBox({QStringLiteral("A question?"), QString(), MsgButtons::OkCancel, MsgIcon::Question, true}); });
  ExpectBoxOnTop(script, QStringLiteral("a top-most question"));
  script.WaitFor(QStringLiteral("the window back with the focus"), [&w] { return HasFocus(w.window()); });
  CloseWindow(script, w, path);
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
  EXPECT_FALSE(Form1->RetouchMode);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, BoxesOverWindows, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string path = Name(info.param.path);
                           std::string clean;
                           for (char c : path)
                             if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
                           return info.param.window + "_" + clean;
                         });

}  // namespace
}  // namespace limnara::desktop

namespace limnara::desktop {
namespace {

using BoxesOfCommands = DesktopTest;

// Boxes the windows raise themselves, over the window that raised them.
TEST_F(BoxesOfCommands, RefusalsAndErrorsComeAboveTheWindowThatRaisedThem) {
  const QString badScript = QStringLiteral(LIMNARA_TEST_TMP "/bad.lns");
  QDir().mkpath(QStringLiteral(LIMNARA_TEST_TMP));
  {
    QFile file(badScript);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a count\r\n");
  }
  Script script;
  // The batch window refuses to start without an output folder.
  OpenWindow(script, ProgramWindowNamed("Batch"));
  script.Then([] {
    Form2->ListBox1->addItem(QStringLiteral(LIMNARA_PHOTOS_DIR "/coffee.png"));
    Form2->Edit1->clear();
    ClickCentre(Form2->Button5);
  });
  ExpectBoxOnTop(script, QStringLiteral("the batch window's refusal"));
  script.Then([] { Form2->ListBox1->clear(); });
  CloseWindow(script, ProgramWindowNamed("Batch"), ClosePath::AltF4);
  // The resize window refuses a picture too large to make.
  OpenWindow(script, ProgramWindowNamed("Resize"));
  script.Then([] {
    Form10->Edit1->setText(QStringLiteral("90000"));
    Form10->Edit2->setText(QStringLiteral("90000"));
    ClickCentre(Form10->Button1);
  });
  ExpectBoxOnTop(script, QStringLiteral("the resize window's refusal"));
  script.Then([] {
    if (Form10->isVisible()) Form10->reject();
  });
  script.WaitFor(QStringLiteral("the resize window closed"), [] { return !Form10->isVisible(); });
  // The script window cannot read a script.
  OpenWindow(script, ProgramWindowNamed("Script"));
  script.Then([badScript] { LoadScript(badScript); });
  ExpectBoxOnTop(script, QStringLiteral("the script window's load error"));
  CloseWindow(script, ProgramWindowNamed("Script"), ClosePath::AltF4);
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop

namespace limnara::desktop {
namespace {

// A folder that takes no file, whoever writes: a file system of its own mounted read-only.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder() {
    mounted_ = dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                         MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool Mounted() const { return mounted_; }
  QString Path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
};

// A picture cut off in its middle.
QString CutPicture() {
  QFile whole(SmallPicture());
  if (!whole.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = whole.readAll();
  const QString path = Scratch(QStringLiteral("cut.png"));
  QFile cut(path);
  if (!cut.open(QIODevice::WriteOnly)) return {};
  cut.write(bytes.left(bytes.size() / 2));
  return path;
}

// A script whose only step has a code that is no number.
QString BrokenScript() {
  const QString path = Scratch(QStringLiteral("broken.lns"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  const QStringList cells = {QStringLiteral("Action"), QStringLiteral("Broken step"), QStringLiteral("1"), QString(),
                             QStringLiteral("2"),      QString(),                    QStringLiteral("3"), QString(),
                             QStringLiteral("4"),      QString(),                    QStringLiteral("5"), QString(),
                             QString(),                QStringLiteral("x")};
  file.write("7\r\n2\r\n");
  for (const QString& cell : cells) file.write(cell.toUtf8() + "\r\n");
  return path;
}

// The batch window converts the file into the folder; the effect is the one the
// drawing-parameters window shows, taken with its Draw! button.
void ConvertInBatch(Script& script, const QString& input, const QString& folder, bool choosesEffect) {
  StartBatch(script, input, folder);
  if (choosesEffect)
    script.WaitFor(QStringLiteral("the effect's choice"), [] { return Form4->isVisible() && HasFocus(Form4); })
        .Then([] { ClickCentre(Form4->SpeedButton1); });
}

// The window, if the box left it open, closed as a person would once it has the focus again.
void CloseIfShown(Script& script, QWidget* (*window)()) {
  script.WaitFor(QStringLiteral("the window closed or back with the focus"),
                 [window] { return !window()->isVisible() || HasFocus(window()); })
      .Then([window] {
        if (window()->isVisible()) Key("F4", true);
      })
      .WaitFor(QStringLiteral("the window closed"), [window] { return !window()->isVisible(); });
}

struct RaisedBox {
  std::string name;
  // Sets up what the box needs; empty when it can, else why it cannot here.
  std::function<std::string(Script&)> raise;
  QString saying;
  // The window that raised it, closed after the box if it is still there.
  QWidget* (*window)();
};

// What the boxes need beyond the script's own life.
struct Fixtures {
  ReadOnlyFolder readOnly;
  testing::PrintScheduler printing;
};
Fixtures* fixtures = nullptr;

std::vector<RaisedBox> RaisedBoxes() {
  return {
      {"BatchReport",
       [](Script& script) {
         QDir().mkpath(Scratch(QStringLiteral("out")));
         QFile::remove(Scratch(QStringLiteral("out/harbour_Limnara.png")));
         ConvertInBatch(script, SmallPicture(), Scratch(QStringLiteral("out")), true);
         return std::string();
       },
       QStringLiteral("1 file(s) written"), []() -> QWidget* { return Form2; }},
      {"BatchReadError",
       [](Script& script) {
         ConvertInBatch(script, CutPicture(), Scratch(QString()), false);
         return std::string();
       },
       QStringLiteral("cut.png"), []() -> QWidget* { return Form2; }},
      {"BatchWriteError",
       [](Script& script) {
         if (!fixtures->readOnly.Mounted()) return std::string("no read-only file system can be mounted here");
         ConvertInBatch(script, SmallPicture(), fixtures->readOnly.Path(), true);
         return std::string();
       },
       QStringLiteral("harbour_Limnara.png"), []() -> QWidget* { return Form2; }},
      {"ScriptRunError",
       [](Script& script) {
         const QString broken = BrokenScript();
         script.Settle(1200);  // the grid's guard after the window's creation has run out
         OpenWindow(script, ProgramWindowNamed("Script"));
         script.Then([broken] { LoadScript(broken); });
         script.WaitFor(QStringLiteral("the script window back with the focus"), [] { return HasFocus(Form14); })
             .Then([] { ClickCentre(Form14->SpeedButton1); });
         return std::string();
       },
       QStringLiteral("The script stopped at row 1"), []() -> QWidget* { return Form14; }},
      {"PrinterRefusal",
       [](Script& script) {
         testing::PrintScheduler& printing = fixtures->printing;
         QString why = printing.Start();
         const QString queue = testing::PrintScheduler::QueueName("refusing");
         if (why.isEmpty()) why = printing.AddPdfQueue(queue, true);
         if (why.isEmpty() && !testing::PrintScheduler::Tool(QStringLiteral("cupsreject"), {queue}))
           why = QStringLiteral("the queue cannot be made to refuse");
         if (!why.isEmpty()) return why.toStdString();
         OpenWindow(script, ProgramWindowNamed("Print"));
         script.Then([queue] { EXPECT_EQ(Form6->Memo1->text(), queue); }).Then([] { ClickCentre(Form6->Button2); });
         return std::string();
       },
       QStringLiteral("does not accept jobs"), []() -> QWidget* { return Form6; }},
  };
}

class BoxesOfWindows : public DesktopTest, public ::testing::WithParamInterface<RaisedBox> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    fixtures = new Fixtures;
  }
  void TearDown() override {
    delete fixtures;
    fixtures = nullptr;
  }
};

void PrintTo(const RaisedBox& c, std::ostream* os) { *os << c.name; }

// The reports and errors of the batch, script and print windows come above every window of the
// program with the focus; answered, they leave the program taking input.
TEST_P(BoxesOfWindows, BoxComesOnTopAndTheProgramTakesInputAfterwards) {
  const RaisedBox& c = GetParam();
  Script script;
  const std::string cannot = c.raise(script);
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  ExpectBoxOnTop(script, QString::fromStdString(c.name), c.saying);
  CloseIfShown(script, c.window);
  script.Then([] {
    if (Form4->isVisible()) Form4->hide();
  });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

INSTANTIATE_TEST_SUITE_P(BatchScriptPrint, BoxesOfWindows, ::testing::ValuesIn(RaisedBoxes()),
                         [](const ::testing::TestParamInfo<RaisedBox>& info) { return info.param.name; });

}  // namespace
}  // namespace limnara::desktop
