#pragma once
// "Draw!" at full size: the run timer that starts the chosen effect once no cancel request and
// no live preview stand in the way, the panes and the zoom around the run, the result kept in
// the history under the effect's name, and the commands of a run in progress: cancel (also
// reached from the stop-at-percentage marker) and save what is drawn so far. The main window
// owns one and forwards its handlers of these names to it.
#include "effects/effect_context.h"

namespace limnara {

class MainWindowHost;
class TTimer;

class RunDispatcher {
 public:
  explicit RunDispatcher(MainWindowHost& main);
  ~RunDispatcher();
  RunDispatcher(const RunDispatcher&) = delete;
  RunDispatcher& operator=(const RunDispatcher&) = delete;

  // The run timer: "Draw!" arms it with 400 ms, a batch with 100 ms for each file.
  TTimer* Timer1 = nullptr;
  // The zoom before the run, restored when it ends.
  int SavedZoom = 100;
  // Counts the stops the user confirmed (the cancel command, Esc), so that a script can tell a
  // stopped step from one that ended on its own after the cancel flag was cleared again.
  int StopsConfirmed = 0;

  // The timer's tick: starts the chosen effect once nothing stands in the way.
  void Timer1Timer();
  // Stops the run (asking first unless a batch runs).
  void Canceloperation1Click();
  // The stop-at-percentage marker's check.
  void PercentTimerTimer();
  // Saves the result as it stands at this moment of the run.
  void Saveinprogress1Click();
  // A tick is running a routine or closing its run.
  bool Dispatching() const { return dispatching_; }

 private:
  void RunChosenEffect(EffectContext& ctx, int effect);
  void CloseFinishedRun();
  void CloseFailedRun(EffectContext& ctx);

  MainWindowHost& main_;
  // A tick that comes while a run is still unwinding waits for it.
  bool dispatching_ = false;
};

// The main window's dispatcher (null before the main window exists).
extern RunDispatcher* Runs;

}  // namespace limnara
