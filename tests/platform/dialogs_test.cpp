/*
 * Covers the filter text handed to Qt's file dialogs, the hooks that answer dialogs without a
 * user, and window flags and opacity. An installed answerer receives the request in place of a
 * real dialog, and its return value travels back to the caller. Answerers are global and capture
 * local variables by reference, so each test removes its own before those variables go away.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {
namespace {

// Descriptions and patterns alternate between bars. Each pattern comes out in lower and then upper
// case, whatever case it had, so *.BMP gives "*.bmp *.BMP"; *.* has no letters and appears once.
TEST(QtFileFilter, EachPatternInBothLetterCases) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  const Case cases[] = {
      {"Limnara parameter files (*.lnp)|*.lnp", "Limnara parameter files (*.lnp) (*.lnp *.LNP)"},
      {"Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG",
       "Image files (*.bmp, *.jpg, *.jpeg, *.png) (*.bmp *.BMP *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG)"},
      {"JPEG|*.jpg|PNG|*.png", "JPEG (*.jpg *.JPG);;PNG (*.png *.PNG)"},
      {"All|*.*", "All (*.*)"},
      // A description without its pattern is no entry.
      {"Lonely", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

TEST(Dialogs, AnswerersSeeTheRequestAndKeepTheIdleWorkOut) {
  MessageBoxRequest seen;
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    seen = r;
    EXPECT_TRUE(IdleBlocked());
    return MsgResult::Cancel;
  });
  EXPECT_EQ(MessageBox({"Stop?", "Title", MsgButtons::OkCancel, MsgIcon::Question, true}), MsgResult::Cancel);
  EXPECT_EQ(seen.text, QStringLiteral("Stop?"));
  EXPECT_EQ(seen.caption, QStringLiteral("Title"));
  EXPECT_TRUE(seen.topMost);
  SetMessageBoxAnswerer(nullptr);

  FileDialogRequest asked;
  SetFileDialogAnswerer([&](const FileDialogRequest& r) {
    asked = r;
    EXPECT_TRUE(IdleBlocked());
    return FileDialogAnswer{true, QStringLiteral("/tmp/a.png"), 2};
  });
  // The request asks for filter 1 and the answerer returns 2, so the check below shows that the
  // result comes from the answer.
  const FileDialogAnswer answer = FileDialog(nullptr, {true, "Save", "/tmp", "a", "JPEG|*.jpg|PNG|*.png", 1});
  SetFileDialogAnswerer(nullptr);
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(answer.fileName, QStringLiteral("/tmp/a.png"));
  EXPECT_EQ(answer.filterIndex, 2);
  EXPECT_FALSE(IdleBlocked());
}

// A TopMostPause takes the flag off topmost windows and its end restores them, without hiding them
// or raising windows that were plain before.
TEST(WindowHelpers, TopMostWindowsStepBackAndReturn) {
  QWidget onTop, plain;
  SetStayOnTop(&onTop, true);
  onTop.show();
  plain.show();
  EXPECT_TRUE(StaysOnTop(&onTop));
  {
    TopMostPause outer;
    EXPECT_FALSE(StaysOnTop(&onTop));
    {
      TopMostPause inner;
      EXPECT_FALSE(StaysOnTop(&onTop));
    }
    // The inner pause has ended, but the outer one still holds: the flag returns when the last
    // pause ends.
    EXPECT_FALSE(StaysOnTop(&onTop));
  }
  EXPECT_TRUE(StaysOnTop(&onTop));
  EXPECT_TRUE(onTop.isVisible());
  EXPECT_FALSE(StaysOnTop(&plain));
}

TEST(WindowHelpers, OpacityInSteps) {
  QWidget w;
  // Each step must read back exactly, including both ends of the range, 0 and 255.
  for (int alpha : {255, 128, 10, 0}) {
    SetOpacity(&w, alpha);
    EXPECT_EQ(Opacity(&w), alpha);
  }
  // Values above the range are cut to 255 instead of wrapping round.
  SetOpacity(&w, 400);
  EXPECT_EQ(Opacity(&w), 255);
}

}  // namespace
}  // namespace limnara
