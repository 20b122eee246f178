#pragma once
// The add-text window: one line of text laid over the result picture, live, over a saved copy
// of the pixels beneath it, so that every change of text, font, colour, shadow or position
// erases the old drawing and draws the new one. "OK" draws it for good and records the result
// for undo; "Cancel" or closing the window erases it. The finishing step of a run uses the
// same window, unseen, to stamp the text on the result.
#include <QDialog>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace limnara {

class LanguageTable;

struct SettingsValues;

// Draws text on the canvas with the canvas's font, anti-aliased: drawn at twice the size over
// a doubled copy of the pixels and averaged down, so it blends with any picture.
void WriteAntiAlias(Canvas& canvas, int x, int y, const std::string& text);
// The text's width and height with the canvas's font.
int TextWidthOn(const Canvas& canvas, const std::string& text);
int TextHeightOn(const Canvas& canvas, const std::string& text);

// A scroll bar's position as a plain number: reading gives it, assigning moves the bar (which
// runs its change handler when the value is new).
class ScrollPosition {
 public:
  explicit ScrollPosition(QScrollBar* const& bar) : bar_(bar) {}
  ScrollPosition& operator=(int position);
  operator int() const;

 private:
  QScrollBar* const& bar_;
};

class TForm9 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm9(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  // --- controls ---
  QLabel* Label1 = nullptr;  // "Enter text"
  QLabel* Label2 = nullptr;  // "x ="
  QLabel* Label3 = nullptr;  // "y ="
  QLineEdit* Edit1 = nullptr;  // the text
  QLineEdit* Edit2 = nullptr;  // x
  QLineEdit* Edit3 = nullptr;  // y
  QScrollBar* ScrollBar1 = nullptr;
  QScrollBar* ScrollBar2 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // font
  QPushButton* BitBtn2 = nullptr;  // colour
  QComboBox* ComboBox1 = nullptr;  // position preset
  QCheckBox* CheckBox1 = nullptr;  // shadow
  QPushButton* Button1 = nullptr;  // OK
  QPushButton* Button2 = nullptr;  // hidden cancel
  QPushButton* Button3 = nullptr;  // cancel
  ScrollPosition ScrollBar1Position{ScrollBar1};
  ScrollPosition ScrollBar2Position{ScrollBar2};
  // The font dialog's font (its colour included) and the colour dialog's colour.
  TFont FontDialog1Font;
  TColor ColorDialog1Color = clWhite;

  // --- state ---
  Bitmap BackupBitmap;
  bool TextDrawn = false;
  bool Activated = false;
  int TextX = 0, TextY = 0;
  int FontColor = -1;
  int PositionPreset = -1;
  int FontSize = -1;
  int UserX = -1, UserY = -1;

  // --- handlers ---
  // Places and draws the text; also called without the window being shown.
  void FormActivate();
  void FormShow();
  void FormClose();
  // Draws the text for good, records the result for undo and closes the window.
  void Button1Click();
  void Button3Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void CheckBox1Click();
  void ComboBox1Change();
  void ScrollBar1Change();
  void ScrollBar2Change();
  void Edit1Change();
  void Edit2Change();
  void Edit3Change();
  // Preset "User defined": the mouse over a scroll bar, the focus in a number box.
  void ChooseUserDefined();
  void EraseText();
  void WriteText();
  void SetPos();

  // The text the window draws: the box's text and one blank.
  std::string DrawnText() const;
  // The text's size without the blank, with the result picture's font (for hit tests).
  int TextWidth() const;
  int TextHeight() const;

  // The settings file: the window's values into v, and back (read = lines read).
  void SaveSettings(SettingsValues& v) const;
  void LoadSettings(const SettingsValues& v, int read);
  // The window's own values as defaults before the file is read.
  void SettingsDefaults(SettingsValues& v) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  Canvas& ResultCanvas();
  void PrepareFont();
  void DrawTextAt(int x, int y);
  void CopyBox(Bitmap& into) const;
  void SetScrollMinimums();
  void RepaintResult();
  void RemoveMenuShortcuts(bool remove);

  // What the result showed in the saved rectangle right after the text was drawn: erasing
  // pastes the backup only while the result still shows exactly that, so a result replaced
  // meanwhile (a new run, undo, another picture) never gets another picture's pixels.
  Bitmap drawnBox_;
  bool activating_ = false;
  bool closed_ = true;
  bool letterSeen_ = false;
};

extern TForm9* Form9;

}  // namespace limnara
