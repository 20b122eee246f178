#pragma once
// The resize window, shown modally: the source's new width and height in pixels or in per cent
// of its size, with the proportions kept or the desktop's size, then the resample as one step
// of the undo history.
#include <QDialog>
#include <QSize>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace limnara {

class LanguageTable;

class TForm10 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm10(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  QLineEdit* Edit1 = nullptr;  // width in pixels
  QLineEdit* Edit2 = nullptr;  // height in pixels
  QLineEdit* Edit3 = nullptr;  // width in per cent
  QLineEdit* Edit4 = nullptr;  // height in per cent
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QScrollBar* ScrollBar1 = nullptr;  // width
  QScrollBar* ScrollBar2 = nullptr;  // height
  QCheckBox* CheckBox1 = nullptr;    // keep the proportions
  QCheckBox* CheckBox2 = nullptr;    // the desktop's size
  QPushButton* Button1 = nullptr;    // OK
  QPushButton* Button2 = nullptr;    // Cancel

  // --- handlers ---
  void FormActivate();
  void FormShow();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void Edit1KeyUp();
  void Edit2KeyUp();
  void Edit3KeyUp();
  void Edit4KeyUp();
  void ScrollBar1Change();
  void ScrollBar2Change();
  void CheckBox1Click();
  void CheckBox2Click();
  // Direction 1: the width from the height; 2: the height from the width.
  void Synchronize(int direction);

  // The whole desktop's size (tests replace it).
  static std::function<QSize()>& DesktopSize();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One side of the window: its pixel and per-cent edits, its bar and the source's size.
  struct Side {
    QLineEdit* pixels;
    QLineEdit* percent;
    QScrollBar* bar;
    int source;
    int direction;  // the proportional update that follows a change of this side
  };
  Side Width() const;
  Side Height() const;
  void PixelsKeyUp(const Side& side);
  void PercentKeyUp(const Side& side);
  void BarChange(const Side& side);
  // A bar's position set by the window itself, which its change handler does not follow.
  void SetBar(QScrollBar* bar, int position);

  bool settingBar_ = false;
  bool closed_ = true;
};

extern TForm10* Form10;

// The other side of a picture of sourceThis x sourceOther kept in proportion to `value`, through
// a ratio held to three decimals and truncated; 0 where the source side is 0.
int ProportionalSide(int value, int sourceThis, int sourceOther);
// The value of a typed number: digits only; a number too long for an int reads as the largest
// int so that it is capped like any other too large value. -1 for empty text or a non-digit.
int TypedNumber(const QString& text);

}  // namespace limnara
