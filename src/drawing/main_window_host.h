#pragma once
// What the drawing windows, the runs and the tool windows see of the main window, in parts:
// the run display (drawing/run_display.h), the picture commands (drawing/picture_commands.h)
// and the dialog folders (drawing/dialog_folders.h), each of which code that needs only it takes
// alone; and here the rest: the window itself, its look and language, the chosen frame, the
// retouch stroke, the print command and the few commands other windows start there. TForm1
// implements it.
#include <QString>

#include "drawing/dialog_folders.h"
#include "drawing/picture_commands.h"
#include "drawing/run_display.h"
#include "effects/effect_context.h"
#include "platform/visual_styles.h"
#include "platform/window_helpers.h"

class QAction;
class QWidget;

namespace limnara {

class MainWindowHost : public MainWindowServices, public RunDisplay, public PictureCommands, public DialogFolders {
 public:
  // The frame the frames window put on last (its index in the frames window's list); the
  // settings keep it.
  int FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(int style) { frameStyle_ = style; }
  // The interface language's internal name ("English", "Hangul", ...), or "void" while no
  // language was ever chosen.
  const QString& LanguageName() const { return language_; }
  void SetLanguageName(const QString& name) { language_ = name; }
  // A retouch stroke is being rendered: the dispatcher, the live preview and further dabs wait.
  bool StrokeRendering() const { return strokeRendering_; }
  void SetStrokeRendering(bool rendering) { strokeRendering_ = rendering; }

  // The window itself: the parent of dialogs, what other windows place themselves by.
  virtual QWidget* Window() = 0;
  // Started with "-silent".
  virtual bool Silent() const = 0;
  // The "Draw" command: shows the drawing-parameters window unless something stands against it.
  virtual void Sketchit1Click() = 0;
  virtual VisualStyle Style() const = 0;
  virtual void SetStyle(VisualStyle style) = 0;
  // The keyboard focus to the toolbar, away from every other window's controls.
  virtual void FocusToolbar() = 0;
  // The cursor over the result picture (the hand, or the retouch brush).
  virtual void SetResultCursor(ScreenCursor which) = 0;
  // Retouch mode ends in the middle of a stroke: the result gets back what its tinted dabs
  // covered, and the stroke is dropped.
  virtual void AbandonStroke() = 0;

  // The print command, greyed out when there is no printer.
  virtual QAction* PrintCommand() const = 0;
  // The Esc key as the main window takes it (asks whether to stop a run).
  virtual void EscapeKey() = 0;
  // The L and R shortcuts of the quarter turns, taken off while the batch window is active.
  virtual void SetRotateShortcuts(bool on) = 0;

 private:
  int frameStyle_ = 0;
  QString language_ = QStringLiteral("void");
  bool strokeRendering_ = false;
};

}  // namespace limnara
