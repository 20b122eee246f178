// The drawing-parameters window shrinking into a thumbnail over the main window, and growing back
// to its place and size when the mouse comes onto the thumbnail.
#include <QMenuBar>
#include <cmath>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "effects/geometry.h"
#include "platform/bitmap_image.h"
#include "platform/window_helpers.h"

namespace limnara {

// Steps the window through 90 square frames between full size and an 80-pixel thumbnail at offset
// (11, 112) from the main window. The side is 5 * s: shrinking, s runs from 105 (525 pixels, at
// the saved place) to 16 (80 pixels); growing runs the same path backwards. Image7Click must have
// stored SavedLeft, SavedTop and the picture before Image8MouseEnter can restore them.
void TForm4::AnimateThumbnail(bool shrinking) {
  if (!MainForm) return;
  const double a = (SavedLeft - MainForm->Window()->x() - 11) / 89.0;
  const double b = (SavedTop - MainForm->Window()->y() - 112) / 89.0;
  for (int i = 0; i < 90; ++i) {
    const int s = shrinking ? 105 - i : 16 + i;
    const int left = MainForm->Window()->x() + static_cast<int>(std::floor((s - 16) * a)) + 11;
    const int top = MainForm->Window()->y() + static_cast<int>(std::floor((s - 16) * b)) + 112;
    setGeometry(left, top, 5 * s, 5 * s);
    SetOpacity(this, shrinking ? (s - 45) / 2 + 180 : (s + 45) / 2 + 180);
    Panel1->repaint();
  }
}

void TForm4::Image7Click() {
  const QPoint place = WindowPlace(this);
  SavedLeft = place.x();
  SavedTop = place.y();
  savedWidth_ = width();
  savedHeight_ = height();
  // Grabbed before the menu and frame go, so the picture shows the window as it stood.
  thumbnailBitmap_ = BitmapFromImage(grab().toImage());
  keepMinimized_ = true;
  Panel1->show();
  Panel1->raise();
  LayOutWindow();
  Bitmap thumbnail(80, 80);
  if (!thumbnailBitmap_.Empty()) ResizeBilinear(thumbnailBitmap_, thumbnail);
  Image8->Picture = thumbnailBitmap_;
  MainMenu1->hide();
  SetWindowFlagKeepingWindow(this, Qt::FramelessWindowHint, true);
  Image8->show();
  LayOutWindow();
  AnimateThumbnail(true);
  // The last shrinking frame leaves (16 - 45) / 2 + 180 = 166, so the resting opacity is set here.
  SetOpacity(this, 180);
  Image8->Picture = thumbnail;
  Image8->update();
  if (MainForm) move(MainForm->Window()->x() + 11, MainForm->Window()->y() + 112);
  Image6->show();
  Image7->hide();
}

void TForm4::Image8MouseEnter() {
  if (!Panel1Visible()) return;
  Image8->Picture = thumbnailBitmap_;
  LayOutWindow();
  AnimateThumbnail(false);
  // Painting stays off until the frame, menu and size are all back, which hides the intermediate
  // states.
  setUpdatesEnabled(false);
  SetWindowFlagKeepingWindow(this, Qt::FramelessWindowHint, false);
  MainMenu1->show();
  resize(width() - 1, height());
  resize(width() + 1, height());
  Panel1->hide();
  // Each dimension falls back on its own: a saved 80 x 600 comes back as 525 x 600.
  resize(savedWidth_ < 100 ? 525 : savedWidth_, savedHeight_ < 100 ? 562 : savedHeight_);
  PlaceWindow(this, QPoint(SavedLeft, SavedTop));
  LayOutWindow();
  setUpdatesEnabled(true);
  SetOpacity(this, 255);
}

}  // namespace limnara
