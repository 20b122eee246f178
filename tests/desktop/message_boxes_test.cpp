// Boxes raised over each window that is modal or stays on top come above every window of the
// program with the focus, and the program takes input again once the box is answered and the
// window closed.
#include <cctype>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "desktop/program_windows.h"
#include "platform/dialogs.h"
#include "tools/batch_window.h"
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

void ExpectBoxOnTop(Script& script, const QString& what) {
  script.WaitFor(what + QStringLiteral(" above every window with the focus"), [] { return BoxOnTopWithFocus(); })
      .Then([] {
        // A click on its button: a key could still reach the window below while the focus moves.
        QMessageBox* box = ShownBox();
        QAbstractButton* button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                       : box->buttons().value(0);
        ClickCentre(button);
      })
      .WaitFor(what + QStringLiteral(" answered"), [] { return ShownBox() == nullptr; });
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
  script.Then([badScript] {
    SetFileDialogAnswerer([badScript](const FileDialogRequest&) {
      FileDialogAnswer answer;
      answer.accepted = true;
      answer.fileName = badScript;
      return answer;
    });
    Form14->Loadscript1->trigger();
  });
  ExpectBoxOnTop(script, QStringLiteral("the script window's load error"));
  script.Then([] { SetFileDialogAnswerer(nullptr); });
  CloseWindow(script, ProgramWindowNamed("Script"), ClosePath::AltF4);
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
