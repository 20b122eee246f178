#pragma once
// The message loop as the windows expect it: ProcessMessages handles what is pending and
// returns; the idle handler runs when a loop (the main one or a modal window's) is about to
// wait, never inside ProcessMessages and never while one of our message boxes or file dialogs
// is open, so that the busy and cancel flags it clears stay set under a running effect.
#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace limnara {

// The application object: turns an exception that escaped an event handler into an error
// box instead of letting it cross Qt's event loop.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

void ProcessMessages();
// Whether the caller runs inside ProcessMessages, that is, nested in a computation that lets
// events through.
bool InsideProcessMessages();

// The idle handler of the application; installed once the application object exists.
void SetIdleHandler(std::function<void()> handler);
// Runs the idle handler as a waiting loop would (used where a loop is driven by hand).
void RunIdleHandler();

// While one exists, the idle handler does not run.
class IdleBlocker {
 public:
  IdleBlocker();
  ~IdleBlocker();
  IdleBlocker(const IdleBlocker&) = delete;
  IdleBlocker& operator=(const IdleBlocker&) = delete;
};
bool IdleBlocked();

// Waits ms milliseconds without handling anything, as the start-up animations do.
void Sleep(int ms);
// Milliseconds since an arbitrary start, monotonic.
std::int64_t TickCount();

// The class name of an exception as a person reads it ("std::bad_alloc").
std::string ExceptionClassName(const std::exception& e);
// Shows an error that ended a handler in the error box.
void ReportException(const std::exception& e);
void ReportUnknownException();

// Runs an event handler; an exception ends it with an error box and never reaches Qt.
template <typename F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportException(e);
  } catch (...) {
    ReportUnknownException();
  }
}

}  // namespace limnara
