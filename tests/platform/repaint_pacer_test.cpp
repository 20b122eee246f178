/*
 * Counts the paint events of a small visible widget to check when a RepaintPacer paints: at once
 * when due, later for a request inside the interval, and not at all once another paint has served
 * it. Each test starts from a fresh Shown, whose count is zero after the window's first paints, so
 * the totals compared are those made through the pacer.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>

#include "platform/repaint_pacer.h"

namespace limnara {
namespace {

class CountedWidget : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

struct Shown {
  Shown() {
    widget.resize(20, 20);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Paints still queued from showing the window run here; one arriving after the reset would be
    // counted as the pacer's.
    QCoreApplication::processEvents();
    widget.paints = 0;
  }
  CountedWidget widget;
};

TEST(RepaintPacer, PaintsAtOnceWhenDueAndKeepsOnePaintPendingOtherwise) {
  Shown shown;
  // An interval no test run reaches: every request after the first falls inside it.
  RepaintPacer pacer(&shown.widget, 600000);
  EXPECT_TRUE(pacer.Due());
  pacer.Request();
  EXPECT_EQ(shown.widget.paints, 1);
  EXPECT_FALSE(pacer.Due());
  for (int i = 0; i < 100; ++i) pacer.Request();
  // A repaint posted to the event queue would be delivered here and raise the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown.widget.paints, 1) << "requests inside the interval wait";
  pacer.Flush();
  EXPECT_EQ(shown.widget.paints, 2) << "the hundred waiting requests give one paint";
  pacer.Flush();
  EXPECT_EQ(shown.widget.paints, 2) << "nothing was pending any more";
}

TEST(RepaintPacer, ThePendingPaintComesAtTheEndOfTheInterval) {
  Shown shown;
  RepaintPacer pacer(&shown.widget, 30);
  pacer.Request();
  pacer.Request();
  EXPECT_EQ(shown.widget.paints, 1);
  // The last request is never lost, even when no further request comes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.widget.paints == 2; }, 5000));
}

TEST(RepaintPacer, APaintMadeElsewhereDropsThePendingOne) {
  Shown shown;
  RepaintPacer pacer(&shown.widget, 600000);
  pacer.Request();
  pacer.Request();
  pacer.PaintedNow();
  // PaintedNow only reports a paint, so a count still at 1 shows that Flush found nothing to do.
  pacer.Flush();
  EXPECT_EQ(shown.widget.paints, 1);
}

}  // namespace
}  // namespace limnara
