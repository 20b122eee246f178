#pragma once
// The frames window: style, fill and line colours, margin, the picture frame and its tint, the
// triptych's panel distance, and a 200 x 200 preview of the top-left corner of the framed
// source. Its controls hold the live frame settings the finishing step reads.
#include <QDialog>
#include <QLabel>
#include <functional>

#include "drawing/runs/frames.h"
#include "gfx/bitmap.h"
#include "gfx/colour.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace limnara {

class LanguageTable;

class TTimer;
class TTrackBar;
class TUpDown;
struct SettingsValues;

// A colour swatch: a framed square of one colour that reports a press.
class TShape : public QWidget {
  Q_OBJECT
 public:
  explicit TShape(QWidget* parent = nullptr);
  TColor BrushColor() const { return colour_; }
  void SetBrushColor(TColor colour);
  std::function<void()> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TColor colour_ = clBlack;
};

// A picture on a window that shows a Bitmap and reports a click.
class TPictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureBox(QWidget* parent = nullptr);
  Bitmap Picture;
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  // --- controls ---
  QLabel* Label1 = nullptr;  // "Frame style "
  QLabel* Label2 = nullptr;  // "Margin size"
  QLabel* Label3 = nullptr;  // "Fill color"
  QLabel* Label4 = nullptr;  // "Line color"
  QLabel* Label5 = nullptr;  // "Panel spacing"
  QComboBox* ComboBox1 = nullptr;
  TShape* Shape1 = nullptr;  // fill colour
  TShape* Shape2 = nullptr;  // line colour
  TShape* Shape3 = nullptr;  // marks of the three offset sliders
  TShape* Shape4 = nullptr;
  TShape* Shape5 = nullptr;
  TPictureBox* Image1 = nullptr;  // the preview
  TPictureBox* Image2 = nullptr;  // the exchange arrow
  QLineEdit* Edit1 = nullptr;     // margin
  QLineEdit* Edit2 = nullptr;     // panel distance
  TUpDown* UpDown1 = nullptr;     // margin 0..1000
  TUpDown* UpDown2 = nullptr;     // realistic frame 1..12
  TUpDown* UpDown3 = nullptr;     // coloured frame 1..5
  TUpDown* UpDown4 = nullptr;     // spare number, never shown
  TUpDown* UpDown5 = nullptr;     // panel distance 0..500
  TTrackBar* TrackBar1 = nullptr;  // red, green, blue offsets -255..255
  TTrackBar* TrackBar2 = nullptr;
  TTrackBar* TrackBar3 = nullptr;
  QPushButton* Button1 = nullptr;  // OK
  TTimer* Timer1 = nullptr;        // the preview, one-shot
  TColor ColorDialog1Color = clWhite;
  // Set while the window closes: the brushstroke preview stops at its next band.
  bool Closing = false;

  // --- handlers ---
  void FormCreate();
  void FormShow();
  // Brings the style list in line with the stored style (also called without showing).
  void FormActivate();
  void FormClose();
  void FormHide();
  void ComboBox1Change();
  void Shape1MouseDown();
  void Shape2MouseDown();
  void Image2Click();
  void UpDown1Changing();
  void UpDown1MouseUp();
  void UpDown2Changing();
  void UpDown2MouseUp();
  void UpDown3Changing();
  void UpDown3MouseUp();
  void UpDown4Click();
  void UpDown5Changing();
  // Enter closes the window; every key asks for a preview.
  bool Edit1KeyPress(int key);
  void TrackBarChange(TTrackBar* bar);
  void Button1Click();
  void Timer1Timer();
  // Asks for the preview in ms milliseconds; a later request replaces an earlier one.
  void PreviewIn(int ms);
  // Sizes the two colour captions to their texts and puts each in its place: the fill colour's
  // from the left edge, the line colour's ending at its swatch's right edge.
  void LayOutColourCaptions();

  // The settings as the finishing step and the preview read them ("Add frame" from the
  // drawing-parameters window).
  FrameSettings Settings() const;
  // The settings file: the window's values into v, and back (read = lines read).
  void SaveSettings(SettingsValues& v) const;
  void LoadSettings(const SettingsValues& v, int read);
  // The window's own values as defaults before the file is read (the style's default is 1).
  void SettingsDefaults(SettingsValues& v) const;

 protected:
  static constexpr int kFillCaptionTop = 56;
  static constexpr int kLineCaptionTop = 73;

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void ApplyVisibility(int style);
  void ChooseColour(TShape* swatch, TColor& stored);
};

extern TForm5* Form5;

// Whether every character is a digit "0" to "9" (true for the empty text too).
bool IsNumber(const QString& text);

}  // namespace limnara
