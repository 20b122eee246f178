#pragma once
// The invisible window a script waits in while a run goes on: its modal loop is where the run
// executes, and it ends once the run has really ended (or a cap has passed).
#include <QDialog>
#include <cstdint>
#include <functional>

namespace limnara {

class TTimer;

class TForm15 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm15(QWidget* parent = nullptr);

  TTimer* Timer1 = nullptr;
  // Shows the window modally until done() holds, looking every few milliseconds and sleeping
  // in the loop in between; false when capMs passed first.
  bool WaitUntil(const std::function<bool()>& done, int capMs);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<bool()> done_;
  std::int64_t deadline_ = 0;
};

extern TForm15* Form15;

// The run "Draw!" or a batch asked for has started and ended: the run timer stopped and the
// main window no longer busy.
bool RunHasEnded();
// Waits in the event loop (never spinning) until done() holds; false when capMs passed first.
bool WaitInLoop(const std::function<bool()>& done, int capMs);
// The longest a script step or a batch file waits for its run.
constexpr int kRunWaitCapMs = 60 * 60 * 1000;

}  // namespace limnara
