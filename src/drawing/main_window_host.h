#pragma once
// What the drawing windows, the runs and the tool windows see of the main window: its pictures,
// flags and natural sizes, its folders, the status line, the zoom and the panes, the history,
// and the few commands they start there, with the run display (drawing/run_display.h) for what
// needs only that. TForm1 implements it.
#include <QString>

#include "drawing/run_display.h"
#include "effects/effect_context.h"
#include "platform/visual_styles.h"
#include "platform/window_helpers.h"

class QAction;
class QWidget;

namespace limnara {

class MainWindowHost : public MainWindowServices, public RunDisplay {
 public:
  // The pictures' own sizes (the panes may show them zoomed), the density saved with them,
  // the name of the picture opened and the label of the effect drawn last.
  int SourceWidth = 0, SourceHeight = 0;
  int Dpi = 300;
  QString ImageName = QStringLiteral("Limnara image");
  // The result has not been drawn since the source was opened.
  bool NewImageLoaded = true;
  int FrameStyle = 0;
  QString OpenDir, BrushDir, SaveDir;
  // What the save dialog keeps between calls.
  struct TFileDialogState {
    QString FileName;
    QString Filter;
  };
  TFileDialogState SavePictureDialog1;
  // The interface language's internal name ("English", "Hangul", ...), or "void" while no
  // language was ever chosen.
  QString Language = QStringLiteral("void");
  // A retouch stroke is being rendered: the dispatcher, the live preview and further dabs wait.
  bool StrokeRendering = false;
  TFileDialogState OpenPictureDialog1;

  // The window itself: the parent of dialogs, what other windows place themselves by.
  virtual QWidget* Window() = 0;
  // Started with "-silent".
  virtual bool Silent() const = 0;
  virtual void SaveToHistory(int kind) = 0;
  // The "Draw" command: shows the drawing-parameters window unless something stands against it.
  virtual void Sketchit1Click() = 0;
  virtual VisualStyle Style() const = 0;
  virtual void SetStyle(VisualStyle style) = 0;
  // The keyboard focus to the toolbar, away from every other window's controls.
  virtual void FocusToolbar() = 0;
  // Resamples the source (and the result with it) to width x height; nothing when either is
  // below 2.
  virtual void resizesource(int Width, int Height) = 0;
  // The status line's whole text.
  virtual void SetStatusText(const QString& text) = 0;
  // The cursor over the result picture (the hand, or the retouch brush).
  virtual void SetResultCursor(ScreenCursor which) = 0;

  // The print command, greyed out when there is no printer.
  virtual QAction* PrintCommand() const = 0;

  // --- what the script and batch windows do to the pictures ---
  // Source and result exchanged with their sizes, labels and snapshots (nothing while busy).
  virtual void swapimages() = 0;
  virtual void NegativeImages() = 0;
  virtual void Rotateleft1Click() = 0;
  virtual void Rotateright1Click() = 0;
  // The status line: the name, the source's size and density.
  virtual void WriteStatusLine(const QString& name) = 0;
  // Both image controls take their pictures' own sizes, the panes are centred and repainted.
  virtual void FitImagesToPictures() = 0;
  // The Esc key as the main window takes it (asks whether to stop a run).
  virtual void EscapeKey() = 0;
  // The L and R shortcuts of the quarter turns, taken off while the batch window is active.
  virtual void SetRotateShortcuts(bool on) = 0;
  // Retouch mode ends in the middle of a stroke: the result gets back what its tinted dabs
  // covered, and the stroke is dropped.
  virtual void AbandonStroke() = 0;

};

}  // namespace limnara
