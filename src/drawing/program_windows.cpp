#include "drawing/program_windows.h"

#include <cstdint>
#include <ctime>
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
  // a click or a cancel is still seen within a few milliseconds. A routine may poll a million
  // times a run, so the time is read from the system's coarse clock, a read of memory (6 ns
  // here, against 30 for the precise clock on this virtual machine); it moves in the system's
  // ticks (1 to 4 ms), so on a slower tick the loop runs once a tick.
  void ProcessMessages() override {
    if (lastPassNs_ >= 0 && CoarseNowNs() - lastPassNs_ < kPassIntervalNs) return;
    limnara::ProcessMessages();
    lastPassNs_ = CoarseNowNs();
  }
  void ShowMessage(const std::string& text) override { limnara::ShowMessage(QString::fromStdString(text)); }

 private:
  static std::int64_t CoarseNowNs() {
    timespec now{};
#if defined(CLOCK_MONOTONIC_COARSE)
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }
  static constexpr std::int64_t kPassIntervalNs = 2'000'000;
  std::int64_t lastPassNs_ = -1;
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

RunDisplay* MainRunDisplay() { return MainForm; }
PictureCommands* MainPictures() { return MainForm; }
DialogFolders* MainFolders() { return MainForm; }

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
