#pragma once
// The retouch-brush window: the brush's size and strength, "X 2", and the brush shown on white.
// It also holds the brush state a stroke shares between the press, the dabs and the release.
#include <QDialog>
#include <memory>

#include "drawing/runs/manual_brush.h"
#include "platform/trackbar.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWheelEvent;

namespace limnara {

class TPicture;

class TForm13 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm13(QWidget* parent = nullptr);

  TTrackBar* TrackBar1 = nullptr;  // size, 5..199
  TTrackBar* TrackBar2 = nullptr;  // strength in percent, 5..100
  QCheckBox* CheckBox1 = nullptr;  // "X 2"
  TPicture* Image1 = nullptr;      // the brush on white
  QLabel* Image2 = nullptr;        // symbols beside the sliders
  QLabel* Image3 = nullptr;
  QLabel* Shape1 = nullptr;        // the frame around the brush
  Bitmap Image4;                   // the brush shape
  QPushButton* Button1 = nullptr;  // "Dummy": where the focus goes
  QPushButton* Button2 = nullptr;

  int BrushSize() const;
  int Strength() const;
  bool Doubled() const;

  void FormCreate();
  void FormShow();
  void FormClose();
  void FormMouseWheel(int delta);
  void TrackBar1Change();
  void CheckBox1Click();
  void TBMouseUp();
  void TrackBar1Enter();
  void TrackBar2Enter();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FirstRun = false;
  bool closed_ = true;
};

extern TForm13* Form13;

// The stroke's mask over the result, and the brush picture made at the press (null outside a
// stroke).
extern TManualBrushMask ManualBrushMask;
extern std::unique_ptr<Bitmap> ManualBrushBitmap;

}  // namespace limnara
