// limnara-window-bench: the windows' own times, on the offscreen platform.
//
//   limnara-window-bench draw    [--effects 15,23] [--in PICTURE] [--megapixels M] [--threads T] [--repeat R]
//                                [--pairs 1] [--rest MS]
//   limnara-window-bench preview [--effects 4,7] [--in PICTURE] [--megapixels M] [--threads T]
//   limnara-window-bench cancel  [--effects 4,7] [--in PICTURE] [--megapixels M] [--threads T]
//   limnara-window-bench poll    [--effects 4,7] [--in PICTURE] [--megapixels M] [--threads T] [--budget S]
//
// draw: "Draw!" through the drawing-parameters window, from the run timer's tick to the result
//   shown and stored in the history (its snapshot may still be encoding beside the window,
//   which is not counted), beside the same run on the headless host (the run of limnara-bench);
//   also the extra CPU time of the main thread (steadier than the wall clock on a shared
//   machine), the repaints of the panes and of the preview during the run, and whether both runs
//   gave the same pixels. With --repeat the two runs take turns R times and the medians count,
//   with the median of the pairs' ratios; --pairs 1 also prints each pair on the error stream.
//   The Draw! run starts after the main loop has waited for the run timer (400 ms); the
//   headless run waits as long after it by default (--rest MS, 0 for none), so that both start
//   from a machine that has rested: right after the Draw! run, with its cores and caches still
//   warm, a short headless run came out up to a fifth faster.
// preview: from a slider move by one step to the end of the preview tick that shows it, and the
//   part of it the tick spends computing, at preview zoom 100 % and 25 %.
// cancel: from the cancel command, handled a second into a full run, to the run stored.
// poll: the longest stretch between two polls of the message loop in a headless full run, and
//   the time from the poll that finds a cancel request (raised a second in) to the run's return.
//
// Every effect when --effects is not given; building.jpg at 12 MP by default.
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/program_windows.h"
#include "drawing/run_dispatcher.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "tools/batch_window.h"
#include "tools/wait_window.h"

namespace {

using namespace limnara;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the calling thread and of the whole process, in ms: steadier than the wall clock
// on a shared machine, since a thread that waits for a core does not count.
// Also the page faults of the whole process (fresh memory costs a fault and a clearing a page).
struct CpuTimes {
  double thread = 0, process = 0;
  long faults = 0;
};
CpuTimes CpuNow() {
  const auto ms = [](clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_PROCESS_CPUTIME_ID), usage.ru_minflt + usage.ru_majflt};
}
CpuTimes operator-(const CpuTimes& a, const CpuTimes& b) {
  return {a.thread - b.thread, a.process - b.process, a.faults - b.faults};
}

struct Options {
  std::string command;
  std::vector<int> effects;
  std::string in = std::string(LIMNARA_PHOTOS_DIR) + "/building.jpg";
  double megapixels = 12;
  int threads = 0;
  double budgetS = 30;
  int repeat = 1;
  bool pairs = false;
  int restMs = 400;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: limnara-window-bench draw|preview|cancel|poll [--effects E,E...] [--in PICTURE] "
               "[--megapixels M] [--threads T] [--repeat R] [--pairs 1] [--rest MS] [--budget S]\n");
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  if (argc < 2) Usage();
  Options o;
  o.command = argv[1];
  if (o.command != "draw" && o.command != "preview" && o.command != "cancel" && o.command != "poll") Usage();
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) Usage();
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--effects") {
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) o.effects.push_back(std::atoi(item.c_str()));
    } else if (flag == "--in") {
      o.in = value;
    } else if (flag == "--megapixels") {
      o.megapixels = std::atof(value.c_str());
    } else if (flag == "--threads") {
      o.threads = std::atoi(value.c_str());
    } else if (flag == "--repeat") {
      o.repeat = std::max(1, std::atoi(value.c_str()));
    } else if (flag == "--rest") {
      o.restMs = std::max(0, std::atoi(value.c_str()));
    } else if (flag == "--pairs") {
      o.pairs = std::atoi(value.c_str()) != 0;
    } else if (flag == "--budget") {
      o.budgetS = std::atof(value.c_str());
    } else {
      Usage();
    }
  }
  if (o.effects.empty())
    for (int e = 0; e < kEffectCount; ++e) o.effects.push_back(e);
  return o;
}

Bitmap Photograph(const Options& o) {
  const Bitmap photo = ReadPicture24(o.in);
  if (o.megapixels <= 0) return photo;
  const double scale = std::sqrt(o.megapixels * 1e6 / (double(photo.Width()) * photo.Height()));
  Bitmap big(std::max(1, int(photo.Width() * scale)), std::max(1, int(photo.Height() * scale)));
  ResizeBilinear(photo, big);
  return big;
}

// Runs the main loop, waiting in between so that the idle work runs, until done() holds.
void WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return;
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Both panes at 100 % with the picture, its average colour kept as a stored picture's is.
void InstallPicture(const Bitmap& picture) {
  Form1->TrackBar3()->SetPosition(100);
  Form1->Image1() = picture;
  Form1->Image2() = picture;
  Form1->ResultWidth = picture.Width();
  Form1->ResultHeight = picture.Height();
  Form1->SetSourceSize(Form1->ResultWidth, Form1->ResultHeight);
  Form1->FitImagesToPictures();
  Form1->CenterImages();
  ComputeAverageColor(ProgramContext(), picture);
}

void ChooseEffect(int effect) {
  const int row = EffectToRow(effect);
  Form4->ListBox1->SetItemIndex(row);
  Form4->Edit1->setText(Form4->ListBox1->Items[row]);
  Form4->Edit1Change();
  const SliderValues sliders = ParamDefaults(effect);
  for (int slot = 0; slot < 5; ++slot) Form4->SlotSlider(slot)->SetPosition(sliders[slot]);
}

void WaitForQuietPreview() {
  WaitUntil([] { return Form4->Timer1->Interval() == 0 && Form4->PreviewEffect == 0 && !Form1->Running; }, 120000);
}

// The same full run on the headless host: the run limnara-bench times.
double HeadlessRun(int effect, const Bitmap& picture, std::uint32_t seed, Bitmap& result, CpuTimes& cpu) {
  HeadlessHost host;
  host.form1.partialResultDue = false;
  host.form1.source = picture;
  host.form1.result = picture;
  host.form1.AverageRed = Form1->AverageRed;
  host.form1.AverageGreen = Form1->AverageGreen;
  host.form1.AverageBlue = Form1->AverageBlue;
  host.form4.visible = false;
  host.form4.EffectIndex = effect;
  host.form4.SetSlots(ParamDefaults(effect));
  RandSeed = seed;
  const CpuTimes cpuStart = CpuNow();
  const Clock::time_point start = Clock::now();
  RunEffectWrapper(host.Context(), effect);
  const double ms = Ms(Clock::now() - start);
  cpu = CpuNow() - cpuStart;
  result = host.form1.result;
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Draw(const Options& o, const Bitmap& picture) {
  std::printf(
      "| # | effect | Draw! s | headless s | ratio | Draw! - headless ms | main thread's CPU, Draw! - headless ms | "
      "pane repaints | preview repaints | same pixels |\n");
  PaintCounter pane(Form1->PaintBox2()), preview(Form4->Image2_);
  for (const int effect : o.effects) {
    if (!EffectAvailable(effect)) continue;
    std::vector<double> draws, headlessRuns, ratios, extras, cpuExtras;
    int paneRepaints = 0, previewRepaints = 0;
    bool same = true;
    for (int turn = 0; turn < o.repeat; ++turn) {
      InstallPicture(picture);
      Form4->Show();
      ChooseEffect(effect);
      WaitForQuietPreview();
      const int steps = Form1->HistoryCount();
      const std::uint32_t seed = 1;
      Clock::time_point tickStart{}, tickEnd{};
      CpuTimes drawCpu;
      Runs->Timer1->OnTimer = [&] {
        const bool armed = Runs->Timer1->Interval() != 0;
        const CpuTimes cpuStart = CpuNow();
        const Clock::time_point start = Clock::now();
        if (armed) RandSeed = seed;
        Runs->Timer1Timer();
        // The tick that started the run is the one that stopped the timer.
        if (armed && Runs->Timer1->Interval() == 0) {
          tickStart = start;
          tickEnd = Clock::now();
          drawCpu = CpuNow() - cpuStart;
        }
      };
      pane.count = preview.count = 0;
      Form4->SpeedButton1Click();
      WaitUntil([steps] { return Form1->HistoryCount() > steps && !Form1->Running; }, 3600000);
      Runs->Timer1->OnTimer = [] { Runs->Timer1Timer(); };
      // The history's snapshot is encoded beside the window: finished before the headless run
      // starts, so that the two do not share the cores.
      (void)Form1->ResultHistory()[static_cast<std::size_t>(Form1->ResultTop())].Bytes();
      paneRepaints = pane.count;
      previewRepaints = preview.count;
      const Bitmap drawn = Form1->Image2();
      Bitmap headless;
      draws.push_back(Ms(tickEnd - tickStart) / 1000);
      CpuTimes headlessCpu;
      if (o.restMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.restMs));
      headlessRuns.push_back(HeadlessRun(effect, picture, seed, headless, headlessCpu) / 1000);
      ratios.push_back(draws.back() / headlessRuns.back());
      extras.push_back((draws.back() - headlessRuns.back()) * 1000);
      cpuExtras.push_back(drawCpu.thread - headlessCpu.thread);
      same = same && drawn.SamePixels(headless);
      if (o.pairs)
        std::fprintf(stderr,
                     "pair %d %d: Draw! %.1f ms (CPU: main thread %.1f, process %.1f; %ld page faults), headless "
                     "%.1f ms (%.1f, %.1f; %ld), %d pane repaints\n",
                     effect, turn, draws.back() * 1000, drawCpu.thread, drawCpu.process, drawCpu.faults,
                     headlessRuns.back() * 1000, headlessCpu.thread, headlessCpu.process, headlessCpu.faults,
                     paneRepaints);
    }
    std::printf("| %d | %s | %.3f | %.3f | %.2f | %.1f | %.1f | %d | %d | %s |\n", effect,
                std::string(EffectName(effect)).c_str(), Median(draws), Median(headlessRuns), Median(ratios),
                Median(extras), Median(cpuExtras), paneRepaints, previewRepaints, same ? "yes" : "no");
    std::fflush(stdout);
  }
  Form4->hide();
}

void Preview(const Options& o, const Bitmap& picture) {
  InstallPicture(picture);
  Form4->Show();
  QElapsedTimer clock;
  clock.start();
  qint64 tickStart = -1, tickEnd = -1;
  Form4->Timer1->OnTimer = [&] {
    tickStart = clock.nsecsElapsed();
    Form4->Timer1Timer();
    tickEnd = clock.nsecsElapsed();
  };
  PaintCounter preview(Form4->Image2_);
  std::printf(
      "| # | effect | 100 %%: change to shown ms | computing ms | repaints | 25 %%: change to shown ms | computing ms "
      "| repaints |\n");
  for (const int effect : o.effects) {
    if (!EffectAvailable(effect)) continue;
    ChooseEffect(effect);
    double shown[2] = {0, 0}, computing[2] = {0, 0};
    int repaints[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      const int zoom = pass == 0 ? 100 : 25;
      Form4->PreviewZoom = zoom;
      Form4->PreviewCropX = std::max(0, picture.Width() / 2 - 10000 / zoom);
      Form4->PreviewCropY = std::max(0, picture.Height() / 2 - 10000 / zoom);
      // The preview the choice armed runs first, out of the measurement.
      WaitForQuietPreview();
      TTrackBar* slider = Form4->TrackBar1;
      const int to = slider->Position() < slider->Max() ? slider->Position() + 1 : slider->Position() - 1;
      tickEnd = -1;
      preview.count = 0;
      const qint64 change = clock.nsecsElapsed();
      slider->SetPosition(to);
      // A tick that finds the change's cancel request still set is dropped; the one that
      // computes is the one that ends with the timer stopped and nothing pending.
      WaitUntil([&] { return tickEnd > change && Form4->Timer1->Interval() == 0 && !Form2->CancelRequested; },
                120000);
      shown[pass] = (tickEnd - change) / 1e6;
      computing[pass] = (tickEnd - tickStart) / 1e6;
      repaints[pass] = preview.count;
    }
    std::printf("| %d | %s | %.0f | %.0f | %d | %.0f | %.0f | %d |\n", effect, std::string(EffectName(effect)).c_str(),
                shown[0], computing[0], repaints[0], shown[1], computing[1], repaints[1]);
    std::fflush(stdout);
  }
  Form4->Timer1->OnTimer = [] { Form4->Timer1Timer(); };
  Form4->hide();
}

void Cancel(const Options& o, const Bitmap& picture) {
  QElapsedTimer clock;
  clock.start();
  std::printf("| # | effect | cancel handled after run start ms | cancel handled to run stored ms |\n");
  for (const int effect : o.effects) {
    if (!EffectAvailable(effect)) continue;
    InstallPicture(picture);
    Form4->Show();
    ChooseEffect(effect);
    WaitForQuietPreview();
    const int steps = Form1->HistoryCount();
    qint64 started = -1, handled = -1;
    // Inside the run, at the first message processing a second after it began: the user's click.
    QTimer click;
    click.setInterval(0);
    QObject::connect(&click, &QTimer::timeout, [&] {
      if (!Form1->Running || handled >= 0) return;
      if (started < 0) started = clock.nsecsElapsed();
      if (clock.nsecsElapsed() - started < 1000000000) return;
      handled = clock.nsecsElapsed();
      Form1->Canceloperation1Click();
    });
    click.start();
    Form4->SpeedButton1Click();
    WaitUntil([steps] { return Form1->HistoryCount() > steps && !Form1->Running; }, 3600000);
    const qint64 stored = clock.nsecsElapsed();
    click.stop();
    if (handled < 0)
      std::printf("| %d | %s | ended before a second | |\n", effect, std::string(EffectName(effect)).c_str());
    else
      std::printf("| %d | %s | %.0f | %.0f |\n", effect, std::string(EffectName(effect)).c_str(),
                  (handled - started) / 1e6, (stored - handled) / 1e6);
    std::fflush(stdout);
  }
  Form4->hide();
}

// The message loop of a headless run as the run sees it: each poll timed, the cancel request
// raised at the first poll after a chosen moment.
class TimedApplication : public ApplicationServices {
 public:
  explicit TimedApplication(BatchServices& batch) : batch_(batch) {}
  Clock::time_point start, last, cancelAt = Clock::time_point::max(), cancelledAt{};
  double longestGapMs = 0, longestGapAtMs = 0;
  int polls = 0;

  void Begin(double cancelAfterMs) {
    start = last = Clock::now();
    cancelAt = start + std::chrono::microseconds(static_cast<long long>(cancelAfterMs * 1000));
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

void Poll(const Options& o, const Bitmap& picture) {
  std::printf("| # | effect | run s | polls | longest gap ms (at s) | last poll to end ms | cancel at 1 s: return after ms |\n");
  for (const int effect : o.effects) {
    if (!EffectAvailable(effect)) continue;
    HeadlessHost host;
    TimedApplication app(host.form2);
    EffectContext ctx{host.form1, host.form4, host.form2, host.repository, app};
    const auto run = [&](double cancelAfterMs) {
      host.form1.source = picture;
      host.form1.result = picture;
      host.form4.visible = false;
      host.form4.EffectIndex = effect;
      host.form4.SetSlots(ParamDefaults(effect));
      host.form2.CancelRequested = false;
      RandSeed = 1;
      app.Begin(cancelAfterMs);
      RunEffectWrapper(ctx, effect);
      return Clock::now();
    };
    const Clock::time_point end = run(o.budgetS * 1000);
    const double runS = Ms(end - app.start) / 1000;
    const bool capped = app.cancelledAt != Clock::time_point{};
    const int polls = app.polls;
    const double gap = app.longestGapMs, gapAt = app.longestGapAtMs / 1000, tailMs = Ms(end - app.last);
    const Clock::time_point cancelledEnd = run(1000);
    const double returnMs = app.cancelledAt != Clock::time_point{} ? Ms(cancelledEnd - app.cancelledAt) : -1;
    std::printf("| %d | %s | %.1f%s | %d | %.0f (%.1f) | %.0f | %.0f |\n", effect,
                std::string(EffectName(effect)).c_str(), runS, capped ? " (cancelled at the cap)" : "", polls, gap,
                gapAt, tailMs, returnMs);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  SetThreadCount(o.threads);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  TApplication app(argc, argv);
  SetMessageBoxAnswerer([](const MessageBoxRequest&) { return MsgResult::Ok; });
  StartProgram({});
  WaitInLoop([] { return false; }, 50);
  // The drawing-parameters window's first activation (it reads the parameter file) comes
  // before any measurement.
  Form4->Show();
  WaitInLoop([] { return false; }, 50);
  Form4->hide();

  const Bitmap picture = Photograph(o);
  std::printf("source %d x %d, %d threads\n", picture.Width(), picture.Height(), ThreadCount());
  if (o.command == "draw") Draw(o, picture);
  else if (o.command == "preview") Preview(o, picture);
  else if (o.command == "cancel") Cancel(o, picture);
  else Poll(o, picture);
  ShutDownProgram();
  return 0;
}
