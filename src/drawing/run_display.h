#pragma once
// What a run shows of itself in the main window: the panes around it and their paints, the
// effect's label, the progress and the stop marker, the running menu's commands and the busy
// display over the result. The main window implements it as part of its host
// (drawing/main_window_host.h); code that needs only this part takes it from MainRunDisplay().
#include <QString>

class QAction;

namespace limnara {

class RunDisplay {
 public:
  // Both panes show their pictures at their own size (while an effect draws).
  virtual void ShowPicturesAtOwnSize() = 0;
  // At natural size the result's displayed size follows its picture.
  virtual void ResultFollowsPicture() = 0;
  // Both panes painted at once; a hold on their paints ends with it, and then the source pane
  // paints only where its place, size or look changed since its last paint.
  virtual void RepaintPanesNow() = 0;
  // While held, what would paint a pane (a refresh of the result, the centring, a zoom) leaves
  // it to the RepaintPanesNow that ends the hold, so the end of a run paints each pane once
  // with what it finally shows. Let go without that paint, a pane asked for meanwhile is
  // painted at the next pass of the message loop.
  virtual void HoldPanePaints(bool held) = 0;
  virtual void SetEffectLabel(const QString& label) = 0;
  // The progress bar or the running menu is up.
  virtual bool RunDisplayShown() const = 0;
  // The percentage label as it reads ("42%") and the bar's position.
  virtual QString PercentText() const = 0;
  virtual int ProgressPosition() const = 0;
  // The stop-at-percentage marker back at 100.
  virtual void ResetStopMarker() = 0;
  // The running menu's commands (their texts are the boxes' titles).
  virtual QAction* CancelCommand() const = 0;
  virtual QAction* SaveInProgressCommand() const = 0;

  // The busy display over the result picture: the animation centred on it, playing; or hidden
  // and stopped.
  virtual void ShowBusyAnimation(bool shown) = 0;
  // A still of the result over it, exactly its size, while a frame is painted under it.
  virtual void ShowResultCover(bool shown) = 0;

 protected:
  ~RunDisplay() = default;
};

}  // namespace limnara
