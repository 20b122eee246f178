#pragma once
// The source-modifications window: brightness, contrast, saturation, blur or sharpening and a
// median simplification, tried on a 150 x 150 part of the source that the user drags, then
// applied to the whole source as one undo step.
#include <QDialog>

#include "drawing/runs/source_modifications.h"
#include "gfx/bitmap.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace limnara {

class LanguageTable;

class TPicture;
class TTimer;
class TTrackBar;

class TForm11 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPreviewSide = 150;

  explicit TForm11(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  // --- controls ---
  TTrackBar* TrackBar1 = nullptr;  // brightness
  TTrackBar* TrackBar2 = nullptr;  // contrast
  TTrackBar* TrackBar3 = nullptr;  // saturation
  TTrackBar* TrackBar4 = nullptr;  // blur (negative) or sharpen (positive)
  TTrackBar* TrackBar5 = nullptr;  // median simplification
  TTrackBar* TrackBar6 = nullptr;  // outside the client area; only "Reset values" touches it
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  TPicture* Image1 = nullptr;  // the preview
  QPushButton* Button1 = nullptr;  // Cancel
  QPushButton* Button2 = nullptr;  // Apply changes
  QPushButton* Button3 = nullptr;  // Reset values
  QCheckBox* CheckBox1 = nullptr;  // ticked only while "Apply changes" works on the source
  TTimer* Timer1 = nullptr;        // the preview's one-shot delay

  // --- state ---
  // -1: nothing to apply; 1..5: the last slider changed with the mouse button up.
  int ChangedSlider = -1;
  bool PreviewPanning = false;
  int PanLastX = 0, PanLastY = 0;
  // Top left of the source area the preview shows, in source pixels.
  int PreviewCropX = 110, PreviewCropY = 0;

  // The sliders as the chain takes them.
  SourceModifications Settings() const;
  // Runs the chain on the preview, or on the whole source while the apply box is ticked.
  // Returns false when a cancel request stopped the apply (the source is then unchanged).
  bool Proceed();
  // A chain (preview or apply) is under way.
  bool Busy() const { return proceeding_; }

  // --- handlers ---
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
  void SliderChange(int number);
  void TBMouseUp();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Image1MouseDown(int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp();
  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  // The source area at the crop, unadjusted, framed.
  void ShowSourceArea();
  bool Applying() const;

  bool proceeding_ = false;
  bool closed_ = true;
  // The slider dragged with the button held, reported when the button is released.
  int movedWhileDown_ = 0;
};

extern TForm11* Form11;

}  // namespace limnara
