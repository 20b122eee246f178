#pragma once
// What the effect routines see of the windows. The routines read sliders, options, flags and
// pictures at the moment they need them; here that access goes through one object, the run's
// context, made of one small interface per window. The Qt windows implement these interfaces
// over their real widgets; tests and the benchmark use HeadlessHost.
//
// The program-wide random generator is not part of the context: it is the one state in
// gfx/random.h. Helpers that take no context draw from it as well (strokes, stamps, the
// paintings' grain), the sequence runs on from one run or preview to the next, and only the
// calling thread moves it (workers replay draws on copies of a state).
#include <cstdint>
#include <string>

#include "effects/effect_kind.h"
#include "gfx/bitmap.h"

namespace limnara {

// The five sliders of the drawing-parameters window, named as the routines name them.
// Their slot order (TB1, TB2, TB5, TB3, TB4) is the order routines take slider values in.
enum class TrackBar { TB1 = 1, TB2 = 2, TB3 = 3, TB4 = 4, TB5 = 5 };
constexpr TrackBar kSlotOrder[5] = {TrackBar::TB1, TrackBar::TB2, TrackBar::TB5, TrackBar::TB3, TrackBar::TB4};

// The main window: its busy flags, its pictures and its progress display.
class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  bool Running = false;
  bool QuietRun = false;
  bool RetouchMode = false;
  std::int64_t AverageRed = 116;
  std::int64_t AverageGreen = 149;
  std::int64_t AverageBlue = 69;

  // The source (left pane) and the result (right pane).
  virtual Bitmap& Image1() = 0;
  virtual Bitmap& Image2() = 0;
  // The displayed size of the source, its size times the zoom; equal to it during a full run.
  virtual int Image1Width() { return Image1().Width(); }
  virtual int Image1Height() { return Image1().Height(); }
  // Shows what a routine drew into Image2 so far.
  virtual void RefreshImage2() {}
  // Whether RefreshImage2 called now would paint at once; the windows paint at a bounded rate.
  // A routine that has work of its own to do before showing (strokes waiting to be laid) skips
  // that work and the showing while this is false.
  virtual bool PartialResultDue() const { return true; }
  // Shows `working`, a routine's picture in progress of at least Image2's size (its top-left
  // part counts), as Image2 so far: the result pane may show it straight from there, with no copy
  // of the whole picture at each display, until EndWorkingDisplay; elsewhere it is copied into
  // Image2 and shown.
  virtual void ShowWorking(const Bitmap& working) {
    Image2().canvas().Draw(0, 0, working);
    RefreshImage2();
  }
  // The working picture shown goes away: Image2 takes what it holds.
  virtual void EndWorkingDisplay() {}
  virtual void SetImage2Visible(bool) {}

  // Hidden pictures: pencil texture (512 x 166), paper tile (256 x 256), the paint textures
  // (1024 x 768 grey), the pastel stroke (500 x 500) and the working copy of the brush.
  virtual Bitmap& Image3() = 0;
  virtual Bitmap& Image4() = 0;
  virtual Bitmap& WatercolorTexture() = 0;
  virtual Bitmap& ImpastoTexture() = 0;
  virtual Bitmap& PencilImage() = 0;
  virtual Bitmap& BrushImage() = 0;

  // The progress display. ProgressBegin and ProgressEnd switch between the idle and the
  // running display; ProgressShow sets the bar (which keeps it within 0..100), the label
  // "<position>%" and the taskbar button.
  virtual void ProgressBegin() {}
  virtual void ProgressEnd() {}
  virtual void ProgressShow(int position) { shownPercent_ = position < 0 ? 0 : (position > 100 ? 100 : position); }
  // The percentage label without its "%", and the stop marker's percentage.
  virtual int ShownPercent() const { return shownPercent_; }
  virtual int StopPercent() const { return 100; }
  // The stop-at-percentage handler, called from ReportProgress.
  virtual void PercentTimerTimer() {}

  virtual void SetCaption(const std::string&) {}
  virtual void ClearSVGMemo() {}
  virtual void AddSVGMemoLine(const std::string&) {}

  // Services of the run wrappers.
  virtual void CenterImages() {}
  virtual int Zoom() const { return 100; }
  virtual void SetZoom(int) {}
  // Frame and text on the finished result, the size cut back to the source's.
  virtual void Finalize() = 0;
  int ResultWidth = 0;
  int ResultHeight = 0;
  bool ShowParamsAgain = false;

 protected:
  int shownPercent_ = 100;
};

// The drawing-parameters window: sliders, options, the live preview.
class ParamsWindowServices {
 public:
  virtual ~ParamsWindowServices() = default;

  // Visible means preview mode for the routines.
  virtual bool Visible() const = 0;
  // Makes the window visible and brings it to the front.
  virtual void Show() = 0;

  virtual int Position(TrackBar bar) const = 0;
  // Setting a new position runs the slider's change handler at once; the same one, nothing.
  virtual void SetPosition(TrackBar bar, int position) = 0;
  int TB(int n) const { return Position(static_cast<TrackBar>(n)); }

  // Value labels of TrackBar2 and TrackBar5, which can read "MAX".
  virtual std::string Label6Caption() const = 0;
  virtual std::string Label7Caption() const = 0;

  // "Soften edges", "Texture", custom brush, the two "X 2" boxes.
  virtual bool CheckBox2() const = 0;
  virtual bool CheckBox3() const = 0;
  virtual bool CheckBox5() const = 0;
  virtual bool CheckBox6() const = 0;
  virtual bool CheckBox8() const = 0;
  // Texture strength: 0 light, 1 normal, 2 accentuated.
  virtual int ComboBox2() const = 0;

  // The 200 x 200 preview picture.
  virtual Bitmap& Image2() = 0;
  virtual void RefreshImage2() {}
  // Whether RefreshImage2 called now would paint at once; the preview paints at a bounded rate.
  // A routine that shows its work as it goes skips a showing, and the work it does only for it,
  // while this is false: what it would have drawn into Image2 is drawn over before it is seen.
  virtual bool PreviewPaintDue() const { return true; }

  // The current effect's number; PreviewEffect holds the number of the effect whose preview is
  // computing, 0 when none is. Pencil sketch 1 is effect 0 as well, so a preview of it leaves
  // PreviewEffect at 0: PreviewComputing says that a preview, of whatever effect, is under way.
  int EffectIndex = 0;
  int PreviewEffect = 0;
  bool PreviewComputing = false;
  bool PreviewUnderWay() const { return PreviewComputing || PreviewEffect != 0; }
  TEffectKind Effect() const { return EffectOfNumber(EffectIndex); }
  void SetEffect(TEffectKind kind) { EffectIndex = EffectNumber(kind); }
  TColor FrameFillColor = clBlack;
  TColor FrameLineColor = clWhite;
  bool Painting4CustomBrush = false;
  Bitmap PreviewResult;
  int PreviewZoom = 100;
  int PreviewCropX = 0;
  int PreviewCropY = 0;
  int PreviewCropWidth = 200;
  int PreviewCropHeight = 200;
};

// The batch window's flags, which the whole program uses to stop a run.
class BatchServices {
 public:
  virtual ~BatchServices() = default;
  bool CancelRequested = false;
  bool BatchCancelled = false;
  virtual bool Visible() const { return false; }
};

// Pictures of the never-shown data window.
enum class RepositoryPicture {
  Form4ImageList1,            // paper tiles, 1280 x 512, 5 x 2 cells of 256 x 256
  Form1ImageList1,            // hatch tiles, 300 x 600, 3 x 3 cells of 100 x 200
  Form1ImageList2,            // brush cells, 1250 x 2000, 5 x 8 cells of 250 x 250
  CustomBrush,                // the user's brush, square, 24-bit
  PencilStroke,               // 100 x 100
  PencilStroke2,              // 100 x 100
  RepositoryPencilImageList,  // pencil shadings, 1280 x 410, 5 x 2 cells of 256 x 205
  Image1,                     // old paper, 1452 x 1032
  PaintBrushSim,              // 80 x 80, 32-bit
  PaintBrushSim2,             // 54 x 56, 32-bit
  PaintBrushSim3,             // 38 x 39, 32-bit
  Painting4Brush,             // 255 x 180, 32-bit
  Painting4Brush1,            // 255 x 180, 32-bit
  Painting4Brush2,            // 167 x 81, 32-bit
  Painting4Brush3,            // 255 x 145, 32-bit
  PaintBrush3D,               // 94 x 95, 32-bit
  StandardPaintBrush3D,       // 94 x 95, 32-bit
  Count
};

class RepositoryServices {
 public:
  virtual ~RepositoryServices() = default;
  virtual Bitmap& Picture(RepositoryPicture which) = 0;
};

// The application: the message loop and the few boxes the routines show themselves.
class ApplicationServices {
 public:
  virtual ~ApplicationServices() = default;
  virtual void ProcessMessages() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

struct EffectContext {
  MainWindowServices& Form1;
  ParamsWindowServices& Form4;
  BatchServices& Form2;
  RepositoryServices& Repository;
  ApplicationServices& Application;

  void ProcessMessages() { Application.ProcessMessages(); }
  bool CancelRequested() const { return Form2.CancelRequested; }
  bool PreviewMode() const { return Form4.Visible(); }
  int TB(int n) const { return Form4.TB(n); }
  Bitmap& Picture(RepositoryPicture which) { return Repository.Picture(which); }
};

constexpr const char* kNotEnoughMemory =
    "Sorry, not enough memory to proceed. Try decreasing the size of the source image.";

}  // namespace limnara
