// How quickly each effect's full run answers a cancel on a 12-megapixel photograph: the longest
// stretch between two polls of the message loop, and the time a run takes from the poll that
// finds the request to its return. A measurement, not a check: disabled, run by hand in a
// release build with
//   test_drawing_runs --gtest_also_run_disabled_tests --gtest_filter='*RunPolling*'
// (LIMNARA_POLL_EFFECTS="4,7" limits the effects, LIMNARA_POLL_BUDGET_S caps each run).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "support/run_fixture.h"

using namespace limnara;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The message loop of a run, as the run sees it: each poll is timed, and the cancel request is
// raised at the first poll after a chosen moment.
class TimedApplication : public ApplicationServices {
 public:
  explicit TimedApplication(BatchServices& batch) : batch_(batch) {}
  Clock::time_point start, last, cancelAt = Clock::time_point::max(), cancelledAt{};
  double longestGapMs = 0;
  double longestGapAtMs = 0;
  int polls = 0;

  void Begin(double cancelAfterMs) {
    start = last = Clock::now();
    cancelAt = cancelAfterMs < 0 ? Clock::time_point::max()
                                 : start + std::chrono::microseconds(static_cast<long long>(cancelAfterMs * 1000));
    cancelledAt = {};
    longestGapMs = longestGapAtMs = 0;
    polls = 0;
  }
  void ProcessMessages() override {
    const Clock::time_point now = Clock::now();
    ++polls;
    const double gap = Ms(now - last);
    if (gap > longestGapMs && !batch_.CancelRequested) {
      longestGapMs = gap;
      longestGapAtMs = Ms(now - start);
    }
    last = now;
    if (now >= cancelAt && !batch_.CancelRequested) {
      batch_.CancelRequested = true;
      cancelledAt = now;
    }
  }
  void ShowMessage(const std::string&) override {}

 private:
  BatchServices& batch_;
};

}  // namespace

TEST(RunPolling, DISABLED_CancelLatencyAtTwelveMegapixels) {
  const double budgetS = std::getenv("LIMNARA_POLL_BUDGET_S") ? std::atof(std::getenv("LIMNARA_POLL_BUDGET_S")) : 30;
  const Bitmap big = test::TwelveMegapixels();
  std::printf("source %d x %d\n", big.Width(), big.Height());
  std::printf("| # | effect | run s | polls | longest gap ms (at s) | cancel at 1 s: return after ms |\n");
  for (const int effect : test::EffectsFromEnvironment("LIMNARA_POLL_EFFECTS")) {
    if (!EffectAvailable(effect)) continue;
    HeadlessHost host;
    TimedApplication app(host.form2);
    EffectContext ctx{host.form1, host.form4, host.form2, host.repository, app};
    const auto run = [&](double cancelAfterMs) {
      host.form1.source = big;
      host.form1.result = big;
      host.form4.visible = false;
      host.form4.EffectIndex = effect;
      host.form4.SetSlots(ParamDefaults(effect));
      host.form2.CancelRequested = false;
      RandSeed = 1;
      app.Begin(cancelAfterMs);
      RunEffectWrapper(ctx, effect);
      return Clock::now();
    };
    const Clock::time_point end = run(budgetS * 1000);
    const double runS = Ms(end - app.start) / 1000;
    const bool capped = app.cancelledAt != Clock::time_point{};
    const int polls = app.polls;
    const double gap = app.longestGapMs, gapAt = app.longestGapAtMs / 1000;
    const double tailMs = Ms(end - app.last);
    const Clock::time_point cancelledEnd = run(1000);
    const double returnMs = app.cancelledAt != Clock::time_point{} ? Ms(cancelledEnd - app.cancelledAt) : -1;
    std::printf("| %d | %s | %.1f%s | %d | %.0f (%.1f); last poll to end %.0f | %.0f |\n", effect,
                std::string(EffectName(effect)).c_str(), runS, capped ? " (cancelled at the cap)" : "", polls, gap,
                gapAt, tailMs, returnMs);
    std::fflush(stdout);
  }
}
