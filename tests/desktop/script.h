#pragma once
// A test's steps, run one after the other from short timers, so that they go on inside
// whichever loop is running: the main loop, or the loop of a modal window or box that an
// earlier step opened and that a later step answers.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace limnara::desktop {

// What a failed wait adds to its message (the fixture tells how the desktop stood).
std::function<std::string()>& FailureNotes();

class Script {
 public:
  // A step that runs once; it may open a modal window and so return only much later.
  Script& Then(std::function<void()> act);
  // Waits until the condition holds; after ms the test fails with what and the script ends,
  // every modal window still open being rejected.
  Script& WaitFor(QString what, std::function<bool()> condition, int ms = 30000);
  // Lets the program handle events for a while.
  Script& Settle(int ms = 150);
  // Runs the steps; says whether every one was reached.
  bool Run();

 private:
  struct Step {
    std::function<void()> act;
    std::function<bool()> condition;
    QString what;
    int ms = 0;
  };
  // Shared with the armed ticks, which may outlive a script that failed.
  struct State {
    std::vector<Step> steps;
    size_t next = 0;
    qint64 waitingSince = -1;
    bool failed = false;
    bool done = false;
  };
  static void Tick(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace limnara::desktop
