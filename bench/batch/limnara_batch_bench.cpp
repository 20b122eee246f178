// limnara-batch-bench: the batch window converting ten photographs with one effect, on the
// offscreen platform, against the same effect's headless runs on the same pictures.
//
//   limnara-batch-bench [--files N] [--megapixels M] [--effect E]
//
// Prints the batch's wall and processor time, the headless runs' wall and processor time, the
// share of the batch spent beyond the runs (opening, saving, window work) by each, and the
// processor time a wait of one second uses.
#include <sys/resource.h>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "tools/batch_window.h"
#include "tools/wait_window.h"

namespace {

using namespace limnara;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Bitmap Photograph(const std::string& file, double megapixels) {
  const Bitmap photo = ReadPicture24(file);
  const double scale = std::sqrt(megapixels * 1e6 / (double(photo.Width()) * photo.Height()));
  Bitmap big(int(std::lround(photo.Width() * scale)), int(std::lround(photo.Height() * scale)));
  ResizeBilinear(photo, big);
  return big;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 10, effect = EffectNumber(TEffectKind::VivifyPhoto);
  double megapixels = 12;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::atoi(argv[i + 1]);
    else if (flag == "--megapixels") megapixels = std::atof(argv[i + 1]);
    else if (flag == "--effect") effect = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: limnara-batch-bench [--files N] [--megapixels M] [--effect E]\n");
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config, in, out;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  TApplication app(argc, argv);
  QStringList messages;
  SetMessageBoxAnswerer([&messages](const MessageBoxRequest& r) {
    messages << r.text;
    return MsgResult::Ok;
  });
  StartProgram({});
  WaitInLoop([] { return false; }, 50);

  const char* photos[] = {"building.jpg", "rocket.jpg", "coffee.png", "astronaut.png"};
  std::vector<QString> paths;
  for (int i = 0; i < files; ++i) {
    const Bitmap picture = Photograph(std::string(LIMNARA_PHOTOS_DIR) + "/" + photos[i % 4], megapixels);
    paths.push_back(in.filePath(QStringLiteral("photo%1.jpg").arg(i)));
    WriteJpeg(QFile::encodeName(paths.back()).toStdString(), picture);
  }
  Form2->show();
  for (const QString& path : paths) Form2->ListBox1->addItem(path);
  Form2->Edit1->setText(out.path());
  const SliderValues sliders = ParamDefaults(effect);
  // "Draw!" once Process has opened the drawing-parameters window on the first picture.
  QTimer choose;
  choose.setInterval(5);
  QObject::connect(&choose, &QTimer::timeout, [&choose, effect, &sliders] {
    if (!Form4->isVisible()) return;
    choose.stop();
    Form4->ListBox1->SetItemIndex(EffectToRow(effect));
    Form4->ListBox1Click();
    for (int slot = 0; slot < 5; ++slot) Form4->SlotSlider(slot)->SetPosition(sliders[slot]);
    Form4->SpeedButton1Click();
  });
  choose.start();
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  Guarded([] { Form2->Button5Click(); });
  const double batch = Seconds(Clock::now() - start);
  const double batchCpu = CpuSeconds() - cpuStart;

  double runs = 0;
  const double runsCpuStart = CpuSeconds();
  for (const QString& path : paths) {
    const Bitmap source = ReadPicture24(QFile::encodeName(path).toStdString());
    HeadlessHost host;
    host.form1.partialResultDue = false;  // as limnara-bench runs it
    host.form1.source = source;
    host.form1.result = source;
    ComputeAverageColor(host.Context(), source);
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(sliders);
    const auto runStart = Clock::now();
    RunEffectWrapper(host.Context(), effect);
    runs += Seconds(Clock::now() - runStart);
  }

  const double runsCpu = CpuSeconds() - runsCpuStart;
  const double waitCpuStart = CpuSeconds();
  WaitInLoop([] { return false; }, 1000);
  const double waitCpu = CpuSeconds() - waitCpuStart;

  std::printf("files\t%d\nmegapixels\t%.1f\neffect\t%d\n", files, megapixels, effect);
  std::printf("batch_s\t%.3f\nheadless_runs_s\t%.3f\nbeyond_runs_share\t%.1f%%\n", batch, runs,
              100.0 * (batch - runs) / batch);
  // On a machine shared with other work the wall times stretch with the load; the processor
  // times show the same comparison without it.
  std::printf("batch_cpu_s\t%.3f\nheadless_runs_cpu_s\t%.3f\nbeyond_runs_cpu_share\t%.1f%%\n", batchCpu, runsCpu,
              100.0 * (batchCpu - runsCpu) / batchCpu);
  std::printf("idle_wait_1s_cpu_s\t%.3f\n", waitCpu);
  std::printf("outputs\t%lld\nreport\t%s\n", static_cast<long long>(QDir(out.path()).entryList(QDir::Files).size()),
              messages.isEmpty() ? "" : messages.last().toUtf8().constData());
  ShutDownProgram();
  return 0;
}
