#pragma once
// The windows the drawing windows and the runs work with but do not own: the main window, the
// batch window, the data window and the script window. Each registers itself here when it is
// created and leaves when it is destroyed, so that drawing/ needs none of their classes.
#include <QPointer>
#include <QWidget>

#include "effects/effect_context.h"

namespace limnara {

class DialogFolders;
class MainWindowHost;
class PictureCommands;
class RunDisplay;
class TTimer;

// The main window (null before it exists and after it is gone).
extern MainWindowHost* MainForm;
// Its parts, for code that needs nothing else of it (null while MainForm is).
RunDisplay* MainRunDisplay();
PictureCommands* MainPictures();
DialogFolders* MainFolders();
// A window registers itself when it is made and forgets itself when it goes (forgetting a
// window that is no longer the registered one changes nothing).
void RegisterMainWindow(MainWindowHost* window);
void ForgetMainWindow(MainWindowHost* window);
void RegisterBatchWindow(BatchServices* window);
void ForgetBatchWindow(BatchServices* window);
void RegisterRepository(RepositoryServices* window);
void ForgetRepository(RepositoryServices* window);
// The script window, which docks beside the drawing-parameters window.
void RegisterScriptWindow(QWidget* window);
QWidget* ScriptWindow();

// The program's one effect context, over the registered windows; a window that does not exist
// (its creation failed, or a test made only some) is stood in for by a headless one. The
// context is rebuilt at the next call after a window came or went.
EffectContext& ProgramContext();
// The cancel flag and visibility of the batch window, through the context.
inline BatchServices& BatchWindow() { return ProgramContext().Form2; }
// The main window's run timer, owned by the run dispatcher (null before it exists).
TTimer* RunTimer();

}  // namespace limnara
