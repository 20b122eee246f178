// While a run (or a long command) is busy, every command of the main window but Quit does
// nothing: no menu entry, shortcut, language or look, no press on a toolbar icon and no key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
#include <functional>

#include "drawing/drawing_parameters_window.h"
#include "platform/visual_styles.h"
#include "program_fixture.h"

namespace limnara {
namespace {

using testing::ShownMessages;

void CollectActions(QMenu* menu, QList<QAction*>& actions) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    if (action->menu())
      CollectActions(action->menu(), actions);
    else
      actions << action;
  }
}

// Returned as a set so that two calls compare equal whatever order Qt lists the windows in.
QSet<QWidget*> VisibleWindows() {
  QSet<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) shown << w;
  return shown;
}

TEST(BusyRefusal, EveryCommandButQuitDoesNothingWhileBusy) {
  testing::EnsureProgramStarted();
  // The update check would ask a port where nothing listens, and fail at once.
  QTcpServer closed;
  // Without a port argument the system picks a free one. Its number must be read before close(),
  // as a server that no longer listens reports port 0.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  qputenv("LIMNARA_UPDATE_ADDRESS", QStringLiteral("http://127.0.0.1:%1/currentversion.txt").arg(port).toUtf8());
  int dialogs = 0, inputs = 0;
  SetFileDialogAnswerer([&](const FileDialogRequest&) {
    ++dialogs;
    return FileDialogAnswer{};
  });
  SetInputBoxAnswerer([&](const InputBoxRequest&) {
    ++inputs;
    return InputBoxAnswer{};
  });
  // A window a command shows modally would hold the test: it is noted and closed.
  QStringList modal;
  QTimer closer;
  // A modal window runs its own event loop, and the timer fires inside that loop too, so the
  // window closes and the command can return.
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&modal] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      modal << w->objectName();
      w->close();
    }
  });
  closer.start();

  QList<QAction*> commands;
  CollectActions(Form1->ActionMainMenuBar1()->actions().value(0)->menu(), commands);
  CollectActions(Form1->ActionMainMenuBar1()->actions().value(1)->menu(), commands);
  CollectActions(Form1->ActionMainMenuBar1()->actions().value(2)->menu(), commands);
  commands << Form1->Cancel1() << Form1->Retablir1() << Form1->Carbon1() << Form1->Slate1() << Form1->Obsidian1();
  if (Form1->PopupActionBar1()) CollectActions(Form1->PopupActionBar1(), commands);
  // Guards against menus that come back nearly empty, with which the loop below would pass without
  // testing much.
  ASSERT_GT(commands.size(), 40);

  const QString language = Form1->LanguageName();
  const auto ticked = [] {
    QStringList names;
    for (QAction* action : Form1->LanguageActions())
      if (action->isChecked()) names << action->objectName();
    for (QAction* action : {Form1->Carbon1(), Form1->Slate1(), Form1->Obsidian1(), Form1->Carbon2(), Form1->Slate2(),
                            Form1->Obsidian2()})
      if (action->isChecked()) names << action->text();
    return names;
  };
  const QStringList marks = ticked();
  const VisualStyle style = Form1->Style();
  const int steps = Form1->HistoryCount();
  const Bitmap source = Form1->Image1(), result = Form1->Image2();
  const int zoom = Form1->TrackBar3()->Position();
  // Hidden before the windows are recorded, so that a command that brings it up shows as a
  // difference.
  Form4->hide();
  const QSet<QWidget*> windows = VisibleWindows();
  ShownMessages().clear();
  const auto unchanged = [&](const QString& what) {
    SCOPED_TRACE(what.toStdString());
    EXPECT_TRUE(Form1->Running);
    EXPECT_EQ(Form1->LanguageName(), language);
    EXPECT_EQ(ticked(), marks);
    EXPECT_EQ(Form1->Style(), style);
    EXPECT_EQ(Form1->HistoryCount(), steps);
    EXPECT_TRUE(Form1->Image1().SamePixels(source));
    EXPECT_TRUE(Form1->Image2().SamePixels(result));
    EXPECT_EQ(Form1->TrackBar3()->Position(), zoom);
    EXPECT_EQ(VisibleWindows(), windows);
    EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(modal.isEmpty()) << modal.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(dialogs + inputs, 0);
  };
  const QKeySequence quit(Qt::CTRL | Qt::Key_Q);
  for (QAction* command : commands) {
    // Quit is known by its shortcut, not its caption, and is left out because it is meant to work
    // while busy.
    if (command->shortcut() == quit) continue;
    // Raised again for each attempt, so a command that lowered the flag fails its own check
    // without spoiling the next one.
    Form1->Running = true;
    command->trigger();
    unchanged(command->text());
  }
  for (int icon = 1; icon <= 17; ++icon) {
    Form1->Running = true;
    // The press is given by its x position alone; 2 pixels in from the left edge falls on the
    // icon.
    Form1->highlightMouseDown(Form1->icon()[icon]->x() + 2, Qt::LeftButton);
    unchanged(QStringLiteral("icon %1").arg(icon));
  }
  // The first pair spells out its type because the braced list takes its element type from it; the
  // second is converted to match.
  for (const auto& [key, modifiers] : {std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Insert, Qt::NoModifier},
                                       {Qt::Key_Plus, Qt::KeypadModifier}}) {
    Form1->Running = true;
    Form1->FormKeyDown(key, modifiers);
    Form1->FormKeyUp(key, modifiers);
    unchanged(QStringLiteral("key %1").arg(key));
  }
  Form1->Running = false;
  closer.stop();
  qunsetenv("LIMNARA_UPDATE_ADDRESS");
  // The answerers hold references to the counters of this function, so they must be gone before it
  // returns.
  SetFileDialogAnswerer({});
  SetInputBoxAnswerer({});
}

}  // namespace
}  // namespace limnara
