// Retouch mode on and off from the drawing-parameters window, and the brush cursor.
#include <QBitmap>
#include <QCursor>
#include <QImage>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/retouch_brush_window.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {

// Black pixels of the picture become set bits.
QBitmap BitsOf(const Bitmap& picture) {
  QImage image(picture.Width(), picture.Height(), QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x)
      if (row[3 * x] == 0 && row[3 * x + 1] == 0 && row[3 * x + 2] == 0) image.setPixel(x, y, 1);
  }
  return QBitmap::fromImage(image, Qt::MonoOnly);
}

}  // namespace

void TForm4::CreateCursor() {
  if (!MainForm || !Form13) return;
  const int n = ManualBrushCursorSide(MainForm->Zoom(), Form13->BrushSize(), Form13->Doubled());
  Bitmap mask, colour;
  DrawManualBrushCursor(n, mask, colour);
  // The cursor's own bits are black where the colour picture is black and the mask opaque.
  Bitmap black(n, n);
  black.Fill(clWhite);
  for (int y = 0; y < n; ++y) {
    const std::uint8_t* m = mask.ScanLine(y);
    const std::uint8_t* c = colour.ScanLine(y);
    std::uint8_t* b = black.ScanLine(y);
    for (int i = 0; i < 3 * n; i += 3)
      if (m[i] == 0 && c[i] == 0) b[i] = b[i + 1] = b[i + 2] = 0;
  }
  SetScreenCursor(ScreenCursor::RetouchBrush, QCursor(BitsOf(black), BitsOf(mask), n / 2, n / 2));
  // A nudge of the pointer makes the new cursor show at once.
  const QPoint at = QCursor::pos();
  QCursor::setPos(at + QPoint(1, 1));
  QCursor::setPos(at);
}

void TForm4::Button4Click() {
  if (!MainForm || !Form13) return;
  if (!MainForm->RetouchMode) {
    Button4->repaint();
    Form13->show();
    CreateCursor();
    MainForm->SetResultCursor(ScreenCursor::RetouchBrush);
    MainForm->RetouchMode = true;
    const Bitmap& result = MainForm->Image2();
    ManualBrushMask.Allocate(result.Width(), result.Height());
    MainForm->SaveToHistory(2);
  } else {
    MainForm->RetouchMode = false;
    ManualBrushMask.Release();
    ReleaseScreenCursor(ScreenCursor::RetouchBrush);
    Form13->close();
    MainForm->SetResultCursor(ScreenCursor::Hand);
  }
}

}  // namespace limnara
