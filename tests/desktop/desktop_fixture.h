#pragma once
// The program started once on the test desktop, with its real boxes and dialogs, and what the
// tests ask of the desktop about its windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "app/main_window.h"
#include "app/startup.h"
#include "desktop/script.h"
#include "desktop/x_desktop.h"
#include "platform/dialogs.h"
#include "platform/settings_file.h"

namespace limnara::desktop {

// The shown windows from the bottom of the stacking order up, and which has the focus.
inline std::string DescribeDesktop() {
  std::string text = "stacking, bottom first:";
  const unsigned long active = ActiveWindow();
  for (unsigned long id : Stacking()) {
    std::string name = "(not the program's)";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() && WindowId(w) == id)
        name = (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
               (w->isVisible() ? "" : " hidden") + (w->isMinimized() ? " minimised" : "");
    text += "\n  " + name + (id == active ? "  <- focus" : "");
  }
  if (QWidget* modal = QApplication::activeModalWidget()) text += "\nmodal: " + std::string(modal->metaObject()->className());
  return text;
}

inline void EnsureProgramOnDesktop() {
  if (!FailureNotes()) FailureNotes() = DescribeDesktop;
  if (Form1) return;
  SetTerminateHandler([] {});
  QFile::remove(SettingsFilePath());
  StartProgram({});
  WaitUntil([] { return Form1 && Form1->isVisible() && FrameRect(Form1).isValid(); }, 20000);
  Pause(300);
}

// The program's windows the window manager shows (mapped, not minimised).
inline std::vector<QWidget*> ShownWindows() {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->isMinimized() && w->windowHandle() && w->windowType() != Qt::ToolTip &&
        w->windowType() != Qt::Popup)
      shown.push_back(w);
  return shown;
}

// Whether the window lies above every other shown window of the program in the stacking order.
inline bool AboveTheOthers(const QWidget* window) {
  const std::vector<unsigned long> order = Stacking();
  const auto at = [&order](const QWidget* w) {
    const auto it = std::find(order.begin(), order.end(), WindowId(w));
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  const int mine = at(window);
  if (mine < 0) return false;
  for (QWidget* other : ShownWindows())
    if (other != window && at(other) > mine) return false;
  return true;
}

inline bool HasFocus(const QWidget* window) { return ActiveWindow() == WindowId(window); }

// The dialog of that kind the program shows now, if any.
template <typename Dialog>
Dialog* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}
inline QMessageBox* ShownBox() { return Shown<QMessageBox>(); }

inline bool BoxOnTopWithFocus() {
  QMessageBox* box = ShownBox();
  return box && AboveTheOthers(box) && HasFocus(box);
}

// The box comes above every window of the program with the focus and, when saying is given,
// says it; a click on its button answers it.
inline void ExpectBoxOnTop(Script& script, const QString& what, const QString& saying = {}) {
  script.WaitFor(what + QStringLiteral(" above every window with the focus"), [] { return BoxOnTopWithFocus(); })
      .Then([what, saying] {
        if (!saying.isEmpty()) {
          EXPECT_TRUE(ShownBox()->text().contains(saying))
              << what.toStdString() << " says: " << ShownBox()->text().toStdString();
        }
      })
      .Then([] {
        // A click on its button: a key could still reach the window below while the focus moves.
        QMessageBox* box = ShownBox();
        QAbstractButton* button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                       : box->buttons().value(0);
        ClickCentre(button);
      })
      .WaitFor(what + QStringLiteral(" answered"), [] { return ShownBox() == nullptr; });
}

// Counts the presses of buttons and keys that reach a window's widgets from the server.
class InputCounter : public QObject {
 public:
  explicit InputCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~InputCounter() override { qApp->removeEventFilter(this); }
  int clicks = 0, keys = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!e->spontaneous() || !watched->isWidgetType()) return false;
    if (static_cast<QWidget*>(watched)->window() != window_) return false;
    if (e->type() == QEvent::MouseButtonPress) ++clicks;
    if (e->type() == QEvent::KeyPress) ++keys;
    return false;
  }

 private:
  QWidget* window_;
};

// Steps that show the main window takes a click and a key: a click on its status line (which
// does nothing) and the Shift key. As a person would, they are given again each second until
// they arrive: after a box or window closes, the window manager hands the focus back in its
// own time, and a loaded machine may take longer than one try.
inline void ExpectMainTakesInput(Script& script, std::shared_ptr<InputCounter>& counter) {
  auto lastTry = std::make_shared<QElapsedTimer>();
  const auto give = [lastTry] {
    QWidget* main = Form1;
    Click(main->mapToGlobal(QPoint(main->width() / 2, main->height() - 4)));
    Key("Shift_L");
    lastTry->start();
  };
  script.Then([&counter, give] {
    counter = std::make_shared<InputCounter>(Form1);
    give();
  });
  script.WaitFor(QStringLiteral("the main window to take a click and a key"), [&counter, give, lastTry] {
    if (counter && counter->clicks > 0 && counter->keys > 0) return true;
    if (lastTry->elapsed() > 1000) give();
    return false;
  });
  script.Then([&counter] { counter.reset(); });
}

// The ways a person closes a window.
enum class ClosePath { Ok, Esc, CloseBox, AltF4 };
inline const char* Name(ClosePath p) {
  switch (p) {
    case ClosePath::Ok: return "OK";
    case ClosePath::Esc: return "Esc";
    case ClosePath::CloseBox: return "the close box";
    case ClosePath::AltF4: return "Alt+F4";
  }
  return "";
}

// Closes the window by the path; ok is its OK button, if it has one.
inline void CloseBy(ClosePath path, QWidget* window, QWidget* ok) {
  switch (path) {
    case ClosePath::Ok: ClickCentre(ok); break;
    case ClosePath::Esc: Key("Escape"); break;
    case ClosePath::CloseBox: ClickCloseBox(window); break;
    case ClosePath::AltF4: Key("F4", true); break;
  }
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureProgramOnDesktop();
    ASSERT_TRUE(Form1 && Form1->isVisible());
  }
  std::shared_ptr<InputCounter> counter_;
};

}  // namespace limnara::desktop
