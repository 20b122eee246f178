#pragma once
// What the drawing, retouch and tool windows and the runs know and do of the main window's
// source and result beyond their pixels: the source's own size, the density and the name the
// pictures go by, whether the result was drawn since the source was opened, the history, the
// status line, and the commands that resample, exchange, invert, turn and fit the pictures. The
// main window implements it as part of its host (drawing/main_window_host.h); code that needs
// only this part takes it from MainPictures().
#include <QString>

namespace limnara {

class PictureCommands {
 public:
  // The source's own size (the panes may show it zoomed). Whatever changes the source's
  // picture sets it.
  int SourceWidth() const { return sourceWidth_; }
  int SourceHeight() const { return sourceHeight_; }
  void SetSourceSize(int width, int height) {
    sourceWidth_ = width;
    sourceHeight_ = height;
  }
  // The density read with the source and saved with the pictures.
  int Dpi() const { return dpi_; }
  void SetDpi(int dpi) { dpi_ = dpi; }
  // The name of the picture opened, or the label of the history step brought back.
  const QString& ImageName() const { return imageName_; }
  void SetImageName(const QString& name) { imageName_ = name; }
  // The result has not been drawn since the source was opened.
  bool NewImageLoaded() const { return newImageLoaded_; }
  void SetNewImageLoaded(bool loaded) { newImageLoaded_ = loaded; }

  // Keeps the source (kind 1) or the result (kind 2) as a new step of the history.
  virtual void SaveToHistory(int kind) = 0;
  // Resamples the source (and the result with it) to width x height; nothing when either is
  // below 2.
  virtual void resizesource(int Width, int Height) = 0;
  // Source and result exchanged with their sizes, labels and snapshots (nothing while busy).
  virtual void swapimages() = 0;
  virtual void NegativeImages() = 0;
  virtual void Rotateleft1Click() = 0;
  virtual void Rotateright1Click() = 0;
  // The status line: the name, the source's size and density.
  virtual void WriteStatusLine(const QString& name) = 0;
  // The status line's whole text.
  virtual void SetStatusText(const QString& text) = 0;
  // Both image controls take their pictures' own sizes, the panes are centred and repainted.
  virtual void FitImagesToPictures() = 0;

 protected:
  ~PictureCommands() = default;

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0;
  int dpi_ = 300;
  QString imageName_ = QStringLiteral("Limnara image");
  bool newImageLoaded_ = true;
};

}  // namespace limnara
