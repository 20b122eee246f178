#pragma once
// The script window: a grid of steps (effects with their slider values, picture steps), saved
// to and loaded from script files, and the runner that replays them through the
// drawing-parameters window and the full runs.
#include <QDialog>
#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"
#include "tools/script_file.h"

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableWidget;

namespace limnara {

class LanguageTable;

class TTimer;

class TForm14 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm14(QWidget* parent = nullptr);
  ~TForm14() override;
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  QTableWidget* StringGrid1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction *Newscript1 = nullptr, *Loadscript1 = nullptr, *Savescript1 = nullptr;
  QAction *Addcurrenteffect1 = nullptr, *Storeleftpanelimage1 = nullptr, *Storerightpanelimage1 = nullptr;
  QAction *Retrievestoredimagetoleftpanel1 = nullptr, *Retrievestoredimagetorightpanel1 = nullptr;
  QAction *Swapleftandrightimages1 = nullptr, *Restoresourceimage1 = nullptr, *Automaticcontrast1 = nullptr;
  QAction *Invertcolors1 = nullptr, *Resizesourceimage1 = nullptr, *Resizerightpanelimage1 = nullptr;
  QAction *Deleteline1 = nullptr, *Insertline1 = nullptr;
  TTimer* Timer1 = nullptr;  // mouse guard of the grid
  TTimer* Timer2 = nullptr;  // one-shot start of the runner
  std::unique_ptr<Bitmap> StoredBitmap;
  QString NewScriptMsg;
  // A run of the script is under way (from Run until the closing sequence has ended).
  bool ScriptRunning = false;

  // --- script files ---
  static void SaveStringGrid(QTableWidget* StringGrid, const QString& FileName);
  static void LoadStringGrid(QTableWidget* StringGrid, const QString& FileName);
  static ScriptCells GridCells(const QTableWidget* StringGrid);
  static void SetGridCells(QTableWidget* StringGrid, const ScriptCells& cells);
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);

  // --- the program's waits and picture steps ---
  static void Delay(std::uint32_t AMSecs);
  void resizeleftimage(int w, int h);
  void resizerightimage(int w, int h);
  void Storeimage(const Bitmap& BmpToStore);
  void Retrieveimage(const QString& side);
  static void swapimages();
  void RestoreSourceBitmap(const Bitmap& SourceBmp);
  // The effect list row that holds effect cmd, -1 for a number no row holds.
  static int getitemnumber(int cmd);

  // --- handlers ---
  void SpeedButton1Click();
  void Timer2Timer();
  void StringGrid1MouseUp(Qt::MouseButton button);
  void Addcurrenteffect1Click();
  void PictureStepClick(QAction* entry, int code);
  void ResizeStepClick(QAction* entry, int code);
  void Deleteline1Click();
  void Insertline1Click();
  void Newscript1Click();
  void Loadscript1Click();
  void Savescript1Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void RunSteps(const Bitmap& initialSource, bool& stopped);
  bool RunStep(int row, const Bitmap& initialSource);
  void RunPictureStep(int code, int row, const Bitmap& initialSource);
  void FinishingRun();
  void ClosingSequence(const Bitmap& initialSource);
  void DockParamsWindow();
};

extern TForm14* Form14;

}  // namespace limnara
