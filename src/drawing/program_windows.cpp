#include "drawing/program_windows.h"

#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/run_dispatcher.h"
#include "effects/headless_host.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"

namespace limnara {

MainWindowHost* MainForm = nullptr;

namespace {

BatchServices* batchWindow = nullptr;
RepositoryServices* repository = nullptr;
QPointer<QWidget> scriptWindow;

class QtApplicationServices : public ApplicationServices {
 public:
  // Routines poll the message loop as often as once per stroke attempt, and one pass of the
  // loop costs a system call even when nothing waits: the loop runs at most once every 2 ms, so
  // a click or a cancel is still seen within a few milliseconds.
  void ProcessMessages() override {
    if (sinceLastPass_.isValid() && sinceLastPass_.nsecsElapsed() < kPassIntervalNs) return;
    limnara::ProcessMessages();
    sinceLastPass_.start();
  }
  void ShowMessage(const std::string& text) override { limnara::ShowMessage(QString::fromStdString(text)); }

 private:
  static constexpr qint64 kPassIntervalNs = 2'000'000;
  QElapsedTimer sinceLastPass_;
};

HeadlessHost& FallbackHost() {
  static HeadlessHost host;
  return host;
}

// The windows a context was built over.
struct ContextWindows {
  MainWindowHost* form1 = nullptr;
  TForm4* form4 = nullptr;
  BatchServices* form2 = nullptr;
  RepositoryServices* repository = nullptr;
  bool operator==(const ContextWindows&) const = default;
};

// A context built over windows that have gone may still be referred to by a routine that is
// unwinding; old contexts are kept until the program ends instead of being freed at once.
struct ContextStore {
  QtApplicationServices application;
  std::vector<std::unique_ptr<EffectContext>> built;
  ContextWindows windows;
};

ContextStore& Store() {
  static ContextStore store;
  return store;
}

}  // namespace

void RegisterMainWindow(MainWindowHost* window) { MainForm = window; }
void ForgetMainWindow(MainWindowHost* window) {
  if (MainForm == window) MainForm = nullptr;
}
void RegisterBatchWindow(BatchServices* window) { batchWindow = window; }
void ForgetBatchWindow(BatchServices* window) {
  if (batchWindow == window) batchWindow = nullptr;
}
void RegisterRepository(RepositoryServices* window) { repository = window; }
void ForgetRepository(RepositoryServices* window) {
  if (repository == window) repository = nullptr;
}

void RegisterScriptWindow(QWidget* window) { scriptWindow = window; }

QWidget* ScriptWindow() { return scriptWindow.data(); }

EffectContext& ProgramContext() {
  ContextStore& store = Store();
  const ContextWindows now{MainForm, Form4, batchWindow, repository};
  if (store.built.empty() || !(now == store.windows)) {
    HeadlessHost& fallback = FallbackHost();
    store.built.push_back(std::make_unique<EffectContext>(EffectContext{
        MainForm ? static_cast<MainWindowServices&>(*MainForm) : fallback.form1,
        Form4 ? static_cast<ParamsWindowServices&>(*Form4) : fallback.form4,
        batchWindow ? *batchWindow : static_cast<BatchServices&>(fallback.form2),
        repository ? *repository : static_cast<RepositoryServices&>(fallback.repository), store.application}));
    store.windows = now;
  }
  return *store.built.back();
}

TTimer* RunTimer() { return Runs ? Runs->Timer1 : nullptr; }

}  // namespace limnara
