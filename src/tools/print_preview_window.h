#pragma once
// The print-preview window: a small picture of the printer's page with the result placed on it,
// the printer, the page orientation, the position (full page, centred or moved by X and Y) and
// the scale in percent; OK prints the result on one page.
#include <QDialog>
#include <functional>
#include <memory>

#include "tools/print_layout.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace limnara {

class LanguageTable;

class TPictureBox;
class TTimer;
class TUpDown;

class TForm6 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);
  ~TForm6() override;
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  // --- controls ---
  QLabel* Label6 = nullptr;  // "Printer "
  QLineEdit* Memo1 = nullptr;  // the printer's name
  QPushButton* BitBtn1 = nullptr;  // "..."
  QGroupBox* RadioGroup1 = nullptr;  // "Orientation"
  QRadioButton* RadioButton4 = nullptr;  // portrait
  QRadioButton* RadioButton5 = nullptr;  // landscape
  QGroupBox* GroupBox1 = nullptr;  // "Position and size of image "
  QRadioButton* RadioButton1 = nullptr;  // full page
  QRadioButton* RadioButton2 = nullptr;  // centre
  QRadioButton* RadioButton3 = nullptr;  // user-defined position
  QLabel* Label3 = nullptr;  // X
  QLabel* Label4 = nullptr;  // Y
  TUpDown* UpDown2 = nullptr;  // X, -200..200
  TUpDown* UpDown3 = nullptr;  // Y, -200..200
  QLabel* Label1 = nullptr;  // "Image scale "
  QLineEdit* Edit1 = nullptr;  // the scale, "100%"
  TUpDown* UpDown1 = nullptr;  // the scale S, 5..1000
  TPictureBox* Image1 = nullptr;  // the page picture
  QWidget* Shape1 = nullptr;  // its shadow
  QPushButton* Button2 = nullptr;  // OK: prints
  QPushButton* Button3 = nullptr;  // "Cancel"
  TTimer* Timer1 = nullptr;  // refreshes the page picture while the window is shown

  // No printer could be selected when the window was made.
  bool NoPrinter = false;
  // Where the page goes: a print queue, or a PDF file when there is none. Its orientation
  // persists between showings; the queue is the default one each time the window is shown,
  // unless the user chose another in the set-up and it still exists.
  QPrinter& Printer() { return *printer_; }
  bool PrintsToFile() const;

  // --- handlers ---
  void FormCreate();
  void FormShow();
  // Draws the page picture.
  void FormActivate();
  void Timer1Timer();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton4Click();
  void RadioButton5Click();
  void UpDown1Click();
  void UpDown2Click();
  void UpDown3Click();
  void Edit1Change();
  void BitBtn1Click();
  void Memo1Click();
  void Memo1KeyDown();
  void Button2Click();
  void Button3Click();

  // The page and the result as the formulas see them now.
  PrintPage Page() const;
  PrintPicture Picture() const;
  int Scale() const;
  int OffsetX() const;
  int OffsetY() const;
  // The window's pixels per inch (the screen's).
  int ScreenDpi() const;

  // Stands in for the printer set-up dialog in tests: gets the printer, answers whether the
  // user accepted. Null shows the real dialog.
  using PrinterSetupAnswerer = std::function<bool(QPrinter&)>;
  static void SetPrinterSetupAnswerer(PrinterSetupAnswerer answerer);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void ShowPrinterName();
  void SetOrientation(bool landscape);
  void ResetOffsets();
  void RunPrinterSetup();
  void ChooseTarget();
  // Each says why when the page did not reach its target.
  bool PrintOnQueue(const PrintPage& page, const PrintedRect& r);
  bool PrintToFile(const PrintPage& page, const PrintedRect& r);
  bool RenderPage(QPrinter& device, const PrintPage& page, const PrintedRect& r) const;
  QString DocumentName() const;

  std::unique_ptr<QPrinter> printer_;
  // The target came from the set-up, not from the default choice.
  bool chosenByUser_ = false;
};

extern TForm6* Form6;

}  // namespace limnara
