/*
 * Adds two things to Qt's event handling: exceptions become error boxes, and an idle handler runs
 * before a loop waits. The dispatcher's aboutToBlock signal reaches OnAboutToBlock, which passes
 * over blocks inside ProcessMessages, and then RunIdleHandler, which checks for blockers and for a
 * run already under way. The counters and flags are plain globals without locks, so these calls
 * belong on the application's thread.
 */
#include "platform/event_loop.h"

#include "platform/window_helpers.h"

#include <cxxabi.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/dialogs.h"
#include "platform/vector_state.h"

namespace limnara {

namespace {

std::function<void()> idleHandler;
int idleBlockDepth = 0;
int processDepth = 0;
bool inIdle = false;
QMetaObject::Connection idleConnection;

void OnAboutToBlock() {
  // processEvents without waiting does not announce a block, but a handler that spins a loop
  // of its own from inside ProcessMessages must not run the idle work either.
  if (processDepth > 0) return;
  RunIdleHandler();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KeepWindowPlaces();
  KeepWindowsWithTheirOwners();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ReportException(e);
  } catch (...) {
    ReportUnknownException();
  }
  return false;
}

void ProcessMessages() {
  ++processDepth;
  try {
    QCoreApplication::processEvents();
  } catch (...) {
    // Without this the depth would stay above zero after an exception, and no waiting loop would
    // run the idle handler again.
    --processDepth;
    throw;
  }
  --processDepth;
  ClearUpperVectorState();
}

bool InsideProcessMessages() { return processDepth > 0; }

void SetIdleHandler(std::function<void()> handler) {
  idleHandler = std::move(handler);
  // The signal is connected once, and a later call only swaps the handler. If no dispatcher was
  // found, the next call tries again.
  if (idleConnection) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  if (!dispatcher) return;
  idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, OnAboutToBlock);
}

void RunIdleHandler() {
  // inIdle stops a second run when the handler itself opens a loop that waits.
  if (!idleHandler || inIdle || idleBlockDepth > 0) return;
  inIdle = true;
  // Guarded takes the exception, so the flag is reset after a failed run too.
  Guarded([] { idleHandler(); });
  inIdle = false;
}

IdleBlocker::IdleBlocker() { ++idleBlockDepth; }
IdleBlocker::~IdleBlocker() { --idleBlockDepth; }
bool IdleBlocked() { return idleBlockDepth > 0; }

void Sleep(int ms) {
  if (ms <= 0) return;
  QThread::msleep(static_cast<unsigned long>(ms));
}

std::int64_t TickCount() {
  // The clock starts at the first call, which therefore returns about 0.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  // __cxa_demangle returns malloc'ed memory, hence std::free.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

void ReportException(const std::exception& e) { ShowErrorBox(QString::fromStdString(e.what())); }

void ReportUnknownException() { ShowErrorBox(QStringLiteral("An unknown error ended the operation.")); }

}  // namespace limnara
