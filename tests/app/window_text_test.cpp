// Captions of every window, measured as a user sees them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "program_fixture.h"

namespace limnara {
namespace {

// A window that paints a fixed light background of its own takes dark text, whichever style
// the palette comes from (the default style is dark, with near-white text).
TEST(WindowText, LightBackgroundsTakeDarkText) {
  testing::EnsureProgramStarted();
  int lightWindows = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->autoFillBackground() || window->palette().color(QPalette::Window).lightness() < 200) continue;
    ++lightWindows;
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->autoFillBackground() || label->text().isEmpty()) continue;  // no caption on the ground
      const QColor text = label->palette().color(QPalette::Active, QPalette::WindowText);
      EXPECT_LT(text.lightness(), 128) << window->objectName().toStdString() << " "
                                      << label->text().toStdString();
    }
  }
  EXPECT_GE(lightWindows, 1);  // the frames window at least
}

}  // namespace
}  // namespace limnara
