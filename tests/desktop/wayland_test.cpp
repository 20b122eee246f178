// The program on a Wayland session (weston with XWayland, nested in the test's X server), as a
// user starts it there: by default on XWayland, with X11 windows that stay above the main window
// and a main window where the program puts it;
// natively when asked, where a box and the drawing-parameters window stay above the main window
// that a click brought forward, and nothing warns about opacity. (Without an X server or the
// Wayland plugin it ends with a message: tests/app/display_start_test.cpp.)
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "desktop/nested_wayland.h"
#include "desktop/program_probe.h"
#include "desktop/x_desktop.h"
#include "platform/display_platform.h"

namespace limnara::desktop {
namespace {

const QString kPicture = QStringLiteral(LIMNARA_PHOTOS_DIR "/coffee.png");

std::string Text(QRect r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

std::string Describe(const std::vector<CompositorView>& views) {
  std::string text = "the compositor shows, the topmost first:";
  for (const CompositorView& v : views) text += "\n  '" + v.title.toStdString() + "' at " + Text(v.rect);
  return text;
}

class OnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    bool missing = false;
    const QString why = session_.Start(&missing);
    if (missing) GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(why.isEmpty()) << qPrintable(why);
  }

  // Starts the program, natively or not, and waits until the compositor shows its main window.
  void StartOnSession(bool native) {
    native_ = native;
    QStringList extra;
    if (native) {
      // Qt's Wayland client leaves blocks behind at exit, some inside Mesa's driver, which is
      // unloaded by then: traced in full, they reach the library the suppressions name.
      const QString leaks = qEnvironmentVariable("LSAN_OPTIONS");
      extra << QStringLiteral("QT_QPA_PLATFORM=wayland")
            << QStringLiteral("LSAN_OPTIONS=") + leaks + (leaks.isEmpty() ? "" : ":") + "fast_unwind_on_malloc=0";
    }
    ASSERT_TRUE(program_.Start(session_, extra, {kPicture})) << program_.Errors().constData();
    ASSERT_EQ(program_.Ask("platform").value(0), native ? "wayland" : "xcb");
    x_ = std::make_unique<XServer>(session_.XDisplay());
    ASSERT_TRUE(x_->Open());
    main_ = AskWindow(program_, "Form1");
    ASSERT_TRUE(WaitUntil([this] { return session_.View(main_.title).rect.isValid(); }, 30000))
        << Describe(session_.Views());
  }

  // The corner of the window's client area on the compositor's screen: an X11 window's on
  // XWayland's screen (once the compositor's window manager has told the X server where the
  // compositor put it), a native one's within its surface's decorations.
  QPoint ClientOrigin(const ProbedWindow& w) {
    if (native_) return session_.View(w.title).rect.topLeft() + AskWindow(program_, w.name).margins;
    QRect client;
    WaitUntil(
        [&] {
          client = x_->Client(w.id);
          return client.isValid() && session_.View(w.title).rect.contains(client);
        },
        10000);
    return client.topLeft();
  }

  // A point of a window (see program_probe.h) on the compositor's screen.
  QPoint At(const ProbedWindow& w, const QByteArray& point) {
    const QList<QByteArray> words = program_.Ask("point " + point);
    EXPECT_EQ(words.size(), 2) << point.constData();
    return words.size() == 2 ? ClientOrigin(w) + QPoint(words[0].toInt(), words[1].toInt()) : QPoint();
  }

  // A click on the main window's status line (where it does nothing), where no window of the
  // program given in covering lies over it.
  ::testing::AssertionResult ClickMainWindow(const std::vector<QString>& covering = {}) {
    const QPoint centre = At(main_, "Form1.status");
    const int step = session_.View(main_.title).rect.width() * 3 / 8;
    for (int dx : {0, -step, step}) {
      const QPoint at = centre + QPoint(dx, 0);
      bool covered = false;
      for (const QString& title : covering) covered |= session_.View(title).rect.contains(at);
      if (covered) continue;
      session_.Click(at);
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no free spot on the main window's status line\n"
                                         << Describe(session_.Views());
  }

  // Waits up to 30 s until done holds. The step, taken at once, is taken again each second
  // until then, as a person would: the first click after a window came up may go to the
  // compositor's focus change, and after a window closes the compositor hands the keys back
  // to the main window in its own time.
  static bool WaitTakingAgain(const std::function<bool()>& done, const std::function<void()>& step) {
    QElapsedTimer lastTry;
    return WaitUntil(
        [&] {
          if (done()) return true;
          if (!lastTry.isValid() || lastTry.elapsed() > 1000) {
            step();
            lastTry.start();
          }
          return false;
        },
        30000);
  }

  ::testing::AssertionResult MainWindowTakesAClick() {
    if (WaitTakingAgain([this] { return program_.Ask("clicks Form1").value(0).toInt() > 0; },
                        [this] { ClickMainWindow(); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no click reached the main window at " << At(main_, "Form1.status").x()
                                         << "," << At(main_, "Form1.status").y() << "\n"
                                         << Describe(session_.Views());
  }

  // Waits until the window is shown above the main window; bring, when given, is the step
  // that brings it.
  ::testing::AssertionResult UpAboveMainWindow(const QByteArray& name, ProbedWindow& w,
                                               const std::function<void()>& bring = {}) {
    const bool up = WaitTakingAgain(
        [&] {
          w = AskWindow(program_, name);
          return w.shown && (native_ || x_->Viewable(w.id)) && session_.Over(w.title, main_.title);
        },
        [&] {
          if (bring && !w.shown) bring();
        });
    if (up) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name.constData() << " did not come up above the main window\n"
                                         << Describe(session_.Views()) << "\nthe keys go to "
                                         << program_.Ask("focus").join(' ').constData();
  }

  // F10 opens the drawing-parameters window.
  ::testing::AssertionResult OpenParameters(ProbedWindow& params) {
    return UpAboveMainWindow("Form4", params, [] { Key("F10"); });
  }

  NestedWayland session_;
  ProbedProgram program_;
  std::unique_ptr<XServer> x_;
  bool native_ = false;
  ProbedWindow main_;
};

TEST_F(OnWayland, ByDefaultItRunsOnXWaylandWithItsMainWindowPlacedAndItsParametersWindowAboveIt) {
  ASSERT_NO_FATAL_FAILURE(StartOnSession(false));
  // The main window's client area lies where the settings put its frame, inside that frame's
  // border and title bar, and the compositor shows it there.
  const QRect client(ClientOrigin(main_), x_->Client(main_.id).size());
  ASSERT_TRUE(x_->Client(main_.id).isValid()) << "the main window is not an X11 window shown on XWayland";
  EXPECT_TRUE(session_.View(main_.title).rect.contains(client)) << "client " << Text(client) << "\n"
                                                                << Describe(session_.Views());
  const QPoint inset = client.topLeft() - QPoint(kProbeMainLeft, kProbeMainTop);
  EXPECT_TRUE(inset.x() >= 0 && inset.x() <= 20 && inset.y() >= 0 && inset.y() <= 60)
      << "client " << Text(client) << ", the settings' place " << kProbeMainLeft << "," << kProbeMainTop;
  // The windows made ahead at start-up stay out of sight: shown and hidden at once, one would
  // be left mapped by weston's window manager. (The splash goes in the compositor's time.)
  std::vector<CompositorView> views;
  WaitUntil(
      [&] {
        views = session_.Views();
        return views.size() == 1;
      },
      10000);
  EXPECT_EQ(views.size(), 1u) << Describe(views);

  ASSERT_TRUE(MainWindowTakesAClick());
  ProbedWindow params;
  ASSERT_TRUE(OpenParameters(params));
  EXPECT_TRUE(x_->Client(params.id).isValid()) << "the drawing-parameters window is not an X11 window on XWayland";
  ASSERT_TRUE(ClickMainWindow({params.title}));
  Pause(700);
  EXPECT_TRUE(session_.Over(params.title, main_.title)) << "a click on the main window buried the parameters window\n"
                                                        << Describe(session_.Views());

  // Draw!: the window goes while the run draws and comes back above the main window. (Where:
  // weston's window manager places an X11 window that belongs to another one itself, anew at
  // each showing, whatever the program asks; the X11 suite checks the place on openbox.)
  session_.Click(At(params, "Form4.draw"));
  ASSERT_TRUE(WaitUntil([&] { return !AskWindow(program_, "Form4").shown; }, 30000)) << "Draw! did not start a run";
  ProbedWindow back;
  EXPECT_TRUE(UpAboveMainWindow("Form4", back)) << "after Draw!";

  EXPECT_TRUE(program_.Quit()) << program_.Errors().constData();
}

TEST_F(OnWayland, NativelyBoxesAndWindowsStayAboveTheMainWindowAfterAClickOnIt) {
  if (!CurrentDisplaySession().waylandPluginInstalled)
    GTEST_SKIP() << "Qt's Wayland plugin (qt6-wayland) is not installed";
  ASSERT_NO_FATAL_FAILURE(StartOnSession(true));
  ASSERT_TRUE(MainWindowTakesAClick());
  // The batch window (Ctrl+B), which has no parent of its own, comes up above the main window
  // and a click there does not bury it. (While a window of its own is up, weston keeps the keys
  // there: the batch window comes first.)
  ProbedWindow batch;
  ASSERT_TRUE(UpAboveMainWindow("Form2", batch, [] { Key("b", false, true); }));
  ASSERT_TRUE(ClickMainWindow({batch.title}));
  Pause(700);
  EXPECT_TRUE(session_.Over(batch.title, main_.title)) << "the click on the main window buried the batch window\n"
                                                       << Describe(session_.Views());
  program_.Ask("close Form2");

  ProbedWindow params;
  ASSERT_TRUE(OpenParameters(params));

  program_.Ask("box A message.");
  ProbedWindow box;
  ASSERT_TRUE(UpAboveMainWindow("box", box));
  ASSERT_TRUE(ClickMainWindow({box.title, params.title}));
  Pause(700);
  EXPECT_TRUE(session_.Over(box.title, main_.title)) << "the click on the main window buried the box\n"
                                                     << Describe(session_.Views());
  EXPECT_TRUE(session_.Over(params.title, main_.title)) << "the click on the main window buried the parameters window";
  // Still on top, the box takes the click on its button.
  session_.Click(At(box, "box.ok"));
  EXPECT_TRUE(WaitUntil([&] { return !AskWindow(program_, "box").shown; }, 30000)) << "the box did not take the click";

  // Faded out, a window leaves the screen for real, though for the program it stays shown;
  // faded in, it comes back above the main window.
  program_.Ask("opacity Form4 0");
  EXPECT_TRUE(WaitUntil([&] { return !session_.View(params.title).rect.isValid(); }, 30000))
      << "the parameters window faded out is still on the screen";
  EXPECT_TRUE(AskWindow(program_, "Form4").shown);
  program_.Ask("opacity Form4 255");
  EXPECT_TRUE(WaitUntil([&] { return session_.Over(params.title, main_.title); }, 30000))
      << "the parameters window faded in did not come back";

  EXPECT_FALSE(program_.Errors().contains("does not support setting window opacity")) << program_.Errors().constData();
  EXPECT_TRUE(program_.Quit()) << program_.Errors().constData();
}

}  // namespace
}  // namespace limnara::desktop
