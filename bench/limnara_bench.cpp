// limnara-bench: runs an effect or a toolkit routine headless on a picture, as "Draw!" or the
// live preview would, prints how long it took and can write the result.
//
//   limnara-bench effect N --in PICTURE [--out FILE] [--mode full|preview] [--zoom Z]
//                 [--sliders A,B,C,D,E] [--soften] [--texture K] [--strength 0|1|2]
//                 [--megapixels M] [--repeat R] [--random-seed S] [--threads T]
//                 [--frame STYLE[,MARGIN[,PICTURE]]]  (finishes with that frame, style 0..5)
//   limnara-bench stroke N --in PICTURE [--sliders A,B,C,D,E] [--megapixels M] [--repeat R] [--threads T]
//                 (a retouch stroke of effect N: the default brush dragged 100 pixels across the
//                 middle, timed from the release to the result being ready to show)
//   limnara-bench op NAME --in PICTURE [--out FILE] [--args V,...] [--megapixels M] [--repeat R] [--threads T]
//
// --threads sets the worker threads, the calling one included (default: every core).
// --zoom sets the preview's zoom in per cent, 25 to 100 as the window sets it (default 100: a
// 200 x 200 crop; 25: 800 x 800), its crop taken from the middle of the picture.
//
// One line per run on standard output: name, width, height, milliseconds, tab-separated.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_ops.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/finalize.h"
#include "drawing/runs/manual_brush.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/trial_tally.h"
#include "imageio/picture_files.h"

namespace {

using namespace limnara;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string command;
  std::string target;
  std::string in, out;
  std::string mode = "full";
  std::optional<SliderValues> sliders;
  bool soften = false;
  int texture = -1;
  int strength = 0;
  double megapixels = 0;
  int repeat = 1;
  std::uint32_t seed = 0;
  std::vector<double> args;
  std::optional<FrameSettings> frame;
  int threads = 0;
  int zoom = 100;
};

std::vector<double> ParseNumbers(const std::string& text) {
  std::vector<double> values;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || *end != '\0') throw UsageError("not a number: '" + item + "'");
    values.push_back(v);
  }
  return values;
}

int ParseInt(const std::string& text, const char* what) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') throw UsageError(std::string("bad ") + what + ": '" + text + "'");
  return static_cast<int>(v);
}

Options Parse(int argc, char** argv) {
  if (argc < 3) throw UsageError("usage: limnara-bench effect N|stroke N|op NAME --in PICTURE [options]");
  Options o;
  o.command = argv[1];
  o.target = argv[2];
  if (o.command != "effect" && o.command != "op" && o.command != "stroke") throw UsageError("unknown command '" + o.command + "'");
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    if (a == "--in") o.in = value();
    else if (a == "--out") o.out = value();
    else if (a == "--mode") o.mode = value();
    else if (a == "--sliders") {
      const auto v = ParseNumbers(value());
      if (v.size() != 5) throw UsageError("--sliders needs five values");
      SliderValues s{};
      for (int k = 0; k < 5; ++k) s[k] = static_cast<int>(v[k]);
      o.sliders = s;
    } else if (a == "--soften") o.soften = true;
    else if (a == "--texture") o.texture = ParseInt(value(), "texture");
    else if (a == "--strength") o.strength = ParseInt(value(), "strength");
    else if (a == "--megapixels") o.megapixels = ParseNumbers(value()).at(0);
    else if (a == "--repeat") o.repeat = ParseInt(value(), "repeat");
    else if (a == "--random-seed") o.seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--args") o.args = ParseNumbers(value());
    else if (a == "--threads") o.threads = ParseInt(value(), "threads");
    else if (a == "--zoom") o.zoom = ParseInt(value(), "zoom");
    else if (a == "--frame") {
      const auto v = ParseNumbers(value());
      FrameSettings f;
      f.addFrame = true;
      f.style = static_cast<int>(v.at(0));
      if (v.size() > 1) f.margin = static_cast<int>(v[1]);
      if (v.size() > 2) f.realisticPicture = f.colouredPicture = static_cast<int>(v[2]);
      if (f.style < 0 || f.style > 5 || f.margin < 0 || f.margin > 1000) throw UsageError("--frame is 0..5[,0..1000[,N]]");
      o.frame = f;
    }
    else throw UsageError("unknown option '" + a + "'");
  }
  if (o.in.empty()) throw UsageError("--in PICTURE is required");
  if (o.mode != "full" && o.mode != "preview") throw UsageError("--mode is full or preview");
  if (o.texture > 9) throw UsageError("--texture is 0 to 9");
  if (o.strength < 0 || o.strength > 2) throw UsageError("--strength is 0, 1 or 2");
  if (o.repeat < 1) throw UsageError("--repeat must be at least 1");
  if (o.threads < 0) throw UsageError("--threads must be 0 (every core) or more");
  if (o.zoom < 25 || o.zoom > 100) throw UsageError("--zoom is 25 to 100");
  return o;
}

Bitmap Enlarge(const Bitmap& src, double megapixels) {
  const double scale = std::sqrt(megapixels * 1e6 / (static_cast<double>(src.Width()) * src.Height()));
  Bitmap big(std::max(1, static_cast<int>(src.Width() * scale)), std::max(1, static_cast<int>(src.Height() * scale)));
  ResizeBilinear(src, big);
  return big;
}

void Print(const std::string& name, const Bitmap& bmp, double ms) {
  std::printf("%s\t%d\t%d\t%.1f\n", name.c_str(), bmp.Width(), bmp.Height(), ms);
  std::fflush(stdout);
}

// What the batched searches of the last run threw away of their trials evaluated ahead, on the
// error stream (nothing for effects without them, or on one thread).
void PrintTrials() {
  TrialTally& t = ThisThreadsTrials();
  if (t.evaluated > 0)
    std::fprintf(stderr, "trials evaluated ahead %lld, thrown away %lld (%.1f %%), scored again %lld (%.1f %%)\n",
                 static_cast<long long>(t.evaluated), static_cast<long long>(t.thrown), 100.0 * t.thrown / t.evaluated,
                 static_cast<long long>(t.scoredAgain), 100.0 * t.scoredAgain / t.evaluated);
  t = {};
}

int RunEffect(const Options& o, const Bitmap& picture) {
  const int effect = ParseInt(o.target, "effect number");
  if (effect < 0 || effect >= kEffectCount)
    throw UsageError("effect number is 0 to " + std::to_string(kEffectCount - 1));
  if (!EffectAvailable(effect)) {
    std::fprintf(stderr, "effect %d (%s) is not available yet\n", effect, std::string(EffectName(effect)).c_str());
    return 2;
  }
  HeadlessHost host;
  // Nothing is shown before the run ends: the routines skip the steps that only feed a display.
  host.form1.partialResultDue = false;
  host.form4.previewPaintDue = false;
  EffectContext& ctx = host.Context();
  if (o.frame) host.form1.finalizeHook = [&o](EffectContext& c) { Finalize(c, *o.frame, {}); };
  // The program takes the source's mean colour as it stores the picture in the history.
  ComputeAverageColor(ctx, picture);
  const Bitmap* shown = nullptr;
  for (int run = 0; run < o.repeat; ++run) {
    host.form1.source = picture;
    host.form1.result = picture;
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(o.sliders.value_or(ParamDefaults(effect)));
    host.form4.sliderMoves.clear();
    host.form4.softenEdges = o.soften;
    host.form4.texture = o.texture >= 0;
    host.form4.textureStrength = o.strength;
    if (o.texture >= 0) host.ChoosePaperTile(o.texture);
    host.form2.CancelRequested = false;
    RandSeed = o.seed;
    const auto start = std::chrono::steady_clock::now();
    if (o.mode == "full") {
      host.form4.visible = false;
      RunEffectWrapper(ctx, effect);
      shown = &host.form1.result;
    } else {
      host.form4.visible = true;
      const int crop = 20000 / o.zoom;
      host.form4.PreviewZoom = o.zoom;
      host.form4.PreviewCropX = std::max(0, (picture.Width() - crop) / 2);
      host.form4.PreviewCropY = std::max(0, (picture.Height() - crop) / 2);
      ComputePreview(ctx);
      shown = &host.form4.preview;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Print("effect " + std::to_string(effect) + " " + o.mode, *shown, ms);
    PrintTrials();
  }
  if (!o.out.empty() && shown) WritePictureByExtension(o.out, *shown);
  return 0;
}

int RunStroke(const Options& o, const Bitmap& picture) {
  const int effect = ParseInt(o.target, "effect number");
  if (effect < 0 || effect >= kEffectCount)
    throw UsageError("effect number is 0 to " + std::to_string(kEffectCount - 1));
  HeadlessHost host;
  EffectContext& ctx = host.Context();
  ComputeAverageColor(ctx, picture);
  host.form1.RetouchMode = true;
  host.form4.visible = false;
  const Bitmap brush = MakeManualBrushBitmap(ManualBrushShape(), kManualBrushDefaultSize, false);
  TManualBrushMask mask;
  mask.Allocate(picture.Width(), picture.Height());
  const int cx = picture.Width() / 2, cy = picture.Height() / 2;
  for (int run = 0; run < o.repeat; ++run) {
    host.form1.source = picture;
    host.form1.result = picture;
    Bitmap& result = host.form1.result;
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(o.sliders.value_or(ParamDefaults(effect)));
    host.form2.CancelRequested = false;
    for (int x = cx - 50; x <= cx + 50; x += 5) ManualBrushDab(result, mask, brush, x, cy, 100);
    RandSeed = o.seed;
    const auto start = std::chrono::steady_clock::now();
    // The release: the tint taken off under the patch, the patch rendered and blended in.
    const TRect patch = ManualStrokePatch(mask);
    result.canvas().BitBlt(patch.left, patch.top, patch.Width(), patch.Height(), picture, patch.left, patch.top);
    RenderManualStroke(ctx, result, picture, mask, 0, 0);
    mask.Refill();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Print("stroke " + std::to_string(effect), result, ms);
  }
  if (!o.out.empty()) WritePictureByExtension(o.out, host.form1.result);
  return 0;
}

int RunOperation(const Options& o, const Bitmap& picture) {
  const auto& ops = bench::Operations();
  const auto it = ops.find(o.target);
  if (it == ops.end()) throw UsageError("unknown routine '" + o.target + "'");
  HeadlessHost host;
  host.form1.Running = true;
  host.form4.softenEdges = o.soften;
  host.form4.texture = o.texture >= 0;
  host.form4.textureStrength = o.strength;
  if (o.texture >= 0) host.ChoosePaperTile(o.texture);
  Bitmap dst;
  for (int run = 0; run < o.repeat; ++run) {
    host.form1.source = picture;
    host.form2.CancelRequested = false;
    bench::TimedPartBegins() = std::chrono::steady_clock::now();
    it->second(host.Context(), picture, dst, o.args);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bench::TimedPartBegins()).count();
    Print(o.target, dst, ms);
  }
  if (!o.out.empty()) WritePictureByExtension(o.out, dst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = Parse(argc, argv);
    bench::InputFile() = o.in;
    SetThreadCount(o.threads);
    Bitmap picture;
    try {
      picture = ReadPicture24(o.in);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot read %s: %s\n", o.in.c_str(), e.what());
      return 1;
    }
    if (o.megapixels > 0) picture = Enlarge(picture, o.megapixels);
    if (o.command == "stroke") return RunStroke(o, picture);
    return o.command == "effect" ? RunEffect(o, picture) : RunOperation(o, picture);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "limnara-bench: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "limnara-bench: %s\n", e.what());
    return 1;
  }
}
