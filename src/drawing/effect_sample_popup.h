#pragma once
// The borderless popup beside the open effect list that shows a sample of the effect under
// the mouse: it appears transparent and fades in after a moment, and goes with the list.
#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "effects/effect_kind.h"
#include "gfx/bitmap.h"
#include "platform/timer.h"

namespace limnara {

class TPicture;

// One sample for each effect, in the order of their rows in the effect list.
constexpr int kEffectSampleCount = kEffectCount;
constexpr int kEffectSampleSide = 195;

// The sample number of an effect-list row (headings skipped), -1 for a heading.
int SampleNumberOfRow(int row);
int RowOfSampleNumber(int sample);

class TForm16 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm16(QWidget* parent = nullptr);

  // Whether the popup is shown at all (a setting).
  bool ShowPreview = true;

  TPicture* Image1 = nullptr;  // inside the white frame, 195 x 195
  TTimer* Timer1 = nullptr;    // the fade-in

  // Puts sample n into Image1 and repaints it. A sample not drawn yet is drawn first.
  void ShowSample(int n);
  int ShownSample() const { return shownSample_; }
  // 0 (invisible) to 225 as the popup fades in.
  int Opacity() const { return opacity_; }
  // The samples, drawn on first need; tests and the start-up may put others in.
  std::array<std::optional<Bitmap>, kEffectSampleCount> ImageList1;
  // Draws sample n (195 x 195, 24 bits). By default: the effect applied at its default
  // values to a part of the program's start picture.
  std::function<Bitmap(int n)> SampleRenderer;

  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawSample(int n);

  int shownSample_ = -1;
  int opacity_ = 0;
};

extern TForm16* Form16;

// The default sample: effect of sample n at its defaults on the middle of the start picture.
Bitmap RenderEffectSample(int n);

}  // namespace limnara
