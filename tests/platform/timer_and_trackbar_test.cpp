/*
 * Drives TTimer and TTrackBar through their public calls and reads back state, remaining time and
 * handler runs. The timer tests that depend on elapsed time wait in QTest::qWait, which keeps the
 * event loop running so that ticks can arrive.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/timer.h"
#include "platform/trackbar.h"

namespace limnara {
namespace {

TEST(TTimer, SettingAnIntervalArmsItAndZeroStopsIt) {
  TTimer timer;
  EXPECT_FALSE(timer.Active());
  timer.SetInterval(400);
  EXPECT_TRUE(timer.Active());
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Active());
  EXPECT_EQ(timer.Interval(), 0);
}

TEST(TTimer, TheSameIntervalDoesNotRestartTheCountdown) {
  TTimer timer;
  timer.SetInterval(600);
  QTest::qWait(150);
  // After the 150 ms wait about 450 ms remain, and setting 600 again must leave that alone.
  timer.SetInterval(600);
  // Restarted, it would have close to 600 ms left again.
  EXPECT_LT(timer.RemainingTime(), 500);
  timer.SetInterval(700);
  // A changed interval does start afresh: carried on, the old countdown would leave about 450 ms.
  EXPECT_GT(timer.RemainingTime(), 600);
}

TEST(TTimer, DisabledItKeepsItsIntervalAndResumesWhenEnabled) {
  TTimer timer(nullptr, 25, false);
  EXPECT_FALSE(timer.Active());
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Active());
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Active());
  EXPECT_EQ(timer.Interval(), 25);
}

TEST(TTimer, AOneShotStopsItselfAndAThrowingHandlerEndsInAnErrorBox) {
  QStringList shown;
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    shown << r.text;
    return MsgResult::Ok;
  });
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&] {
    // The timer is stopped before the throw; at 5 ms, the 80 ms wait would otherwise leave room
    // for many ticks.
    timer.SetInterval(0);
    ++ticks;
    throw std::runtime_error("tick failed");
  };
  timer.SetInterval(5);
  QTest::qWait(80);
  // The answerer refers to a local list, so it is removed before that list goes.
  SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(shown, QStringList{"tick failed"});
}

TEST(TTrackBar, ANewPositionRunsTheHandlerAtOnceTheSameOneRunsNothing) {
  TTrackBar bar;
  bar.SetRange(5, 1000);
  bar.SetPosition(100);
  std::vector<int> seen;
  bar.OnChange = [&] { seen.push_back(bar.Position()); };
  bar.SetPosition(100);
  EXPECT_TRUE(seen.empty());
  bar.SetPosition(250);
  EXPECT_EQ(seen, std::vector<int>{250});
  // Beyond the range the position stops at its end, once.
  bar.SetPosition(5000);
  // Cut to 1000, this equals the position 5000 already gave, so the handler stays silent; 1 then
  // becomes 5 and is reported.
  bar.SetPosition(2000);
  bar.SetPosition(1);
  EXPECT_EQ(seen, (std::vector<int>{250, 1000, 5}));
}

}  // namespace
}  // namespace limnara
