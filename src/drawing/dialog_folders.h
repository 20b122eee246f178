#pragma once
// What the main window's file dialogs remember between calls: the folder each starts in and the
// file name each proposed or was given last. The drawing windows and the runs open their own
// dialogs in the same folders. The main window holds it as part of its host
// (drawing/main_window_host.h); code that needs only this part takes it from MainFolders().
#include <QString>

namespace limnara {

class DialogFolders {
 public:
  // Where a picture was opened last; the settings keep it.
  const QString& OpenDir() const { return openDir_; }
  void SetOpenDir(const QString& folder) { openDir_ = folder; }
  // Where a custom brush was loaded from last; the settings keep it.
  const QString& BrushDir() const { return brushDir_; }
  void SetBrushDir(const QString& folder) { brushDir_ = folder; }
  // Where a picture was saved last, for this run of the program only.
  const QString& SaveDir() const { return saveDir_; }
  void SetSaveDir(const QString& folder) { saveDir_ = folder; }
  // The file the open dialog proposes: the picture opened last (the batch and the script set
  // each file they open).
  const QString& OpenFileName() const { return openFileName_; }
  void SetOpenFileName(const QString& file) { openFileName_ = file; }
  // The name the save dialogs proposed or were given last.
  const QString& SaveFileName() const { return saveFileName_; }
  void SetSaveFileName(const QString& file) { saveFileName_ = file; }

 protected:
  ~DialogFolders() = default;

 private:
  QString openDir_, brushDir_, saveDir_;
  QString openFileName_, saveFileName_;
};

}  // namespace limnara
