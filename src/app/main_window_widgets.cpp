/*
 * Turns Qt's paint and mouse events on the panes, splitter, toolbar and status bar into pixels and
 * calls on TForm1. A pane paint takes the cached ground from ComposedGround, draws it where
 * DrawnOpaque reports no cover, and lets PaintPicture add the picture and guide lines. paintEvent
 * then records Showing(), which ShowsLastPaint later compares with the present state. ToolbarPanel
 * and HighlightPicture share the window's icon highlight and pass its handlers an x in client-area
 * coordinates. A release of StopMarker and the pointer leaving StatusPanel both end in
 * StopCursorMouseUp.
 */
#include "app/main_window_widgets.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>

#include "app/main_window.h"
#include "app/pane_background.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"
#include "platform/bitmap_image.h"
#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {

PicturePane::PicturePane(TForm1& form, TImage& image, bool source, QWidget* parent)
    : QWidget(parent), form_(form), image_(image), source_(source) {
  // Moves must arrive with no button held too, or the cursor would not change as the pointer
  // crosses the picture's edge.
  setMouseTracking(true);
  // Qt does not erase the pane before a paint, so PaintPane has to cover every pixel with ground
  // or picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PicturePane::OnImage(QPoint p) const { return image_.Visible && image_.Bounds().contains(p); }

// Gives the picture's rectangle, or a null one for no shadow: when the picture is hidden, Timer3
// is active, or the picture reaches both the right and the bottom edge. In a 400 x 300 pane, a 400
// x 200 picture at (0, 0) keeps its shadow, because it ends above the bottom edge.
QRect PicturePane::ShadowRect() const {
  const QRect picture = image_.Bounds();
  const bool reachesEdges = picture.left() + picture.width() >= width() && picture.top() + picture.height() >= height();
  return image_.Visible && !form_.Timer3->Active() && !reachesEdges ? picture : QRect();
}

// Whatever else comes to affect a paint must be added here, or ShowsLastPaint would answer true
// for a pane that is out of date.
PicturePane::Shown PicturePane::Showing() const {
  const Bitmap& bmp = image_.Picture;
  const Bitmap& pixels = image_.Shown();
  return Shown{size(),
               form_.width(),
               form_.DarkStyle(),
               ShadowRect(),
               image_.Bounds(),
               image_.Visible,
               pixels.Bits(),
               QSize(bmp.Width(), bmp.Height()),
               pixels.Stride(),
               GuideX1,
               GuideX2};
}

// Before the first paintEvent lastPaint_ is empty and the answer is false.
bool PicturePane::ShowsLastPaint() const { return lastPaint_ && *lastPaint_ == Showing(); }

const QImage& PicturePane::ComposedGround() const {
  // At least 1 x 1, so that a pane without any area still gives Compose an image it can paint on.
  const int w = std::max(1, width()), h = std::max(1, height());
  const bool dark = form_.DarkStyle();
  const QRect shadow = ShadowRect();
  // The cached view is redrawn when one of its inputs differs. It starts as a null image of width
  // 0, so the first call draws it.
  if (ground_.view.width() != w || ground_.view.height() != h || ground_.formWidth != form_.width() ||
      ground_.dark != dark || ground_.shadow != shadow) {
    Bitmap ground(w, h);
    DrawPaneBackground(ground, form_.width(), dark);
    // The shadow darkens pixels that are already there, so the ground has to be drawn first.
    if (!shadow.isNull())
      DrawPictureShadow(ground, shadow.left(), shadow.top(), shadow.width(), shadow.height(), source_);
    ground_.view = WrapBitmap(ground).convertToFormat(QImage::Format_RGB32);
    ground_.formWidth = form_.width();
    ground_.dark = dark;
    ground_.shadow = shadow;
  }
  return ground_.view;
}

namespace {

// One row of 24-bit pixels in the screen's 32-bit format, opaque.
LIMNARA_WIDE_LANES_ROUTINE(void, ScreenRow, (const std::uint8_t* __restrict s, QRgb* __restrict d, int w)) {
  // Source bytes lie in the order blue, green, red: 10, 20, 30 become 0xff1e140a.
  for (int x = 0; x < w; ++x) d[x] = 0xff000000u | (QRgb{s[3 * x + 2]} << 16) | (QRgb{s[3 * x + 1]} << 8) | s[3 * x];
}

}  // namespace

// The part is in the bitmap's own coordinates and must lie inside it, since nothing is clipped
// here. Each call overwrites the whole copy, so the returned image holds this picture only until
// the next call.
const QImage& PicturePane::ScreenCopy(const Bitmap& bmp, const QRect& part) const {
  if (screenCopy_.size() != part.size()) screenCopy_ = QImage(part.size(), QImage::Format_RGB32);
  const int w = part.width();
  // A pane of ordinary size is converted on this thread alone (a quarter of a millisecond):
  // waking the pool for it would cost what it saves; a very large pane is shared out.
  ParallelFor(part.height(), 16 * RowGrain(w), [&](int begin, int end) {
    // Each range writes only its own rows of the copy, so the ranges can run at the same time.
    for (int y = begin; y < end; ++y)
      ScreenRow(bmp.ScanLine(part.top() + y) + 3 * static_cast<std::size_t>(part.left()),
                reinterpret_cast<QRgb*>(screenCopy_.scanLine(y)), w);
  });
  return screenCopy_;
}

// Only a visible 24-bit picture shown at exactly its own size counts as opaque cover. For a scaled
// one the result is empty, which makes PaintPane lay the full ground and PaintPicture take its
// scaling path.
QRect PicturePane::DrawnOpaque(const QRect& paneRect) const {
  const Bitmap& bmp = image_.Picture;
  const QRect picture = image_.Bounds();
  if (!image_.Visible || bmp.Empty() || picture.size() != QSize(bmp.Width(), bmp.Height()) ||
      bmp.Format() != PixelFormat::pf24bit)
    return {};
  return picture.intersected(paneRect);
}

void PicturePane::PaintPicture(QPainter& p, const QRect& paneRect) const {
  const Bitmap& bmp = image_.Picture;
  const QRect picture = image_.Bounds();
  const QRect visible = picture.intersected(paneRect);
  const QRect opaque = DrawnOpaque(paneRect);
  if (!opaque.isEmpty()) {
    // Moves the rectangle from pane to picture coordinates: with the picture's left at -50, pane
    // column 0 is picture column 50.
    p.drawImage(opaque.topLeft(), ScreenCopy(image_.Shown(), opaque.translated(-picture.topLeft())));
  } else if (image_.Visible && !bmp.Empty() && !visible.isEmpty() && picture.width() > 0 && picture.height() > 0) {
    // Only the part of the picture that the pane shows is scaled, so a large photograph at a
    // high zoom costs no more than the pane's own pixels.
    const double sx = static_cast<double>(bmp.Width()) / picture.width();
    const double sy = static_cast<double>(bmp.Height()) / picture.height();
    // The visible part in bitmap pixels. A bitmap 1000 wide shown 2000 wide has sx = 0.5; with its
    // left at -300, pane column 0 reads from bitmap column 150.
    const QRectF from((visible.left() - picture.left()) * sx, (visible.top() - picture.top()) * sy,
                      visible.width() * sx, visible.height() * sy);
    p.drawImage(QRectF(visible), WrapBitmap(image_.Shown()), from);
  }
  p.setPen(Qt::black);
  // The guides come after the picture so that they stay on top of it. Position 0 is a real line;
  // only negative values hide one.
  if (GuideX1 >= 0) p.drawLine(GuideX1, 0, GuideX1, height());
  if (GuideX2 >= 0) p.drawLine(GuideX2, 0, GuideX2, height());
}

void PicturePane::PaintPane(QPainter& p) const {
  const QImage& ground = ComposedGround();
  // The ground only where the picture leaves it showing: under an opaque picture it would be
  // drawn only to be covered, a pass over the whole pane's memory at every paint of a run.
  const QRect covered = DrawnOpaque(ground.rect());
  if (covered.isEmpty()) {
    p.drawImage(0, 0, ground);
  } else {
    // What remains around the picture is a few rectangles: a 60 x 60 picture at (20, 20) in a 100
    // x 100 pane leaves four, above, left, right and below.
    for (const QRect& part : QRegion(ground.rect()).subtracted(covered)) p.drawImage(part.topLeft(), ground, part);
  }
  PaintPicture(p, ground.rect());
}

// Paints through the same PaintPane as the screen does, but leaves lastPaint_ alone, since nothing
// reached the pane.
QImage PicturePane::Compose() const {
  // Filled with a colour the pane never shows first, so that a part left unpainted stands out.
  QImage view(ComposedGround().size(), QImage::Format_RGB32);
  view.fill(QColor(255, 0, 255));
  QPainter p(&view);
  PaintPane(p);
  return view;
}

void PicturePane::paintEvent(QPaintEvent*) {
  // Straight onto the pane: the ground as it is kept, then the picture over it.
  QPainter painter(this);
  PaintPane(painter);
  lastPaint_ = Showing();
}

void PicturePane::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!OnImage(at)) return;
  if (source_) {
    form_.ImageMouseDown(event->button(), event->globalPosition().toPoint());
    return;
  }
  // The picture keeps the mouse from its press to the release, wherever the pointer goes.
  pressedOnImage_ = true;
  // The position is relative to the picture's top left corner. During a drag it can leave the
  // picture: with Left = 40, a pointer at x = 30 gives -10.
  form_.Image2MouseDown(event->button(), at - QPoint(image_.Left, image_.Top), event->globalPosition().toPoint());
}

void PicturePane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!source_) {
    // A drag that began on the picture is still reported outside it; otherwise only moves over the
    // picture are.
    if (pressedOnImage_ || OnImage(at))
      form_.Image2MouseMove(event->buttons(), at - QPoint(image_.Left, image_.Top), event->globalPosition().toPoint());
    const QCursor onPicture = image_.CrossCursor ? QCursor(Qt::CrossCursor) : form_.Image2Cursor();
    setCursor(OnImage(at) ? onPicture : QCursor(Qt::ArrowCursor));
    return;
  }
  const QCursor onPicture = image_.CrossCursor ? QCursor(Qt::CrossCursor) : CursorFor(ScreenCursor::Hand);
  setCursor(OnImage(at) ? onPicture : QCursor(Qt::ArrowCursor));
  // Plain hovering only sets the cursor; the window hears of moves in the source pane just while
  // it pans or drags a crop.
  if (form_.Panning() || form_.CropDragging()) form_.ImageMouseMove(event->globalPosition().toPoint());
}

void PicturePane::mouseReleaseEvent(QMouseEvent* event) {
  if (!source_) {
    const QPoint at = event->position().toPoint();
    if (pressedOnImage_ || OnImage(at))
      form_.Image2MouseUp(event->button(), at - QPoint(image_.Left, image_.Top), event->globalPosition().toPoint());
    // Cleared wherever the release falls, or later moves outside the picture would still count as
    // a drag.
    pressedOnImage_ = false;
    return;
  }
  // A crop drag may end beyond the picture's edge.
  if (form_.Panning() || form_.CropDragging() || OnImage(event->position().toPoint()))
    form_.ImageMouseUp(event->globalPosition().toPoint());
}

// Qt sends this in place of the second press, so pressedOnImage_ is not set by it, yet the second
// release still reaches mouseReleaseEvent.
void PicturePane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!OnImage(event->position().toPoint())) return;
  if (source_)
    form_.Image1DblClick();
  else
    form_.Image2DblClick();
}

void PicturePane::enterEvent(QEnterEvent*) { form_.PaneMouseEnter(); }

bool PicturePane::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (OnImage(help->pos()) && image_.ShowHint && !image_.Hint.isEmpty())
      QToolTip::showText(help->globalPos(), image_.Hint, this);
    else
      QToolTip::hideText();
    // Tooltip events end here, so QWidget does not handle them as well.
    return true;
  }
  return QWidget::event(event);
}

ClientArea::ClientArea(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {}

void ClientArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  form_.FormPaint(painter);
}

void ClientArea::resizeEvent(QResizeEvent*) {
  Guarded([this] { form_.FormResize(); });
}

Splitter::Splitter(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  setCursor(Qt::SplitHCursor);
}

void Splitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking is off here, so moves come only while some button is down; the flag tells
  // whether it is the left one. The x is relative to the splitter and turns negative to its left.
  form_.ResizeImageMouseMove(event->position().toPoint().x(), event->buttons() & Qt::LeftButton);
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) { form_.ResizeImageMouseUp(event->position().toPoint().x()); }

// The release that ends the double click follows, so ResizeImageMouseUp runs after this handler.
void Splitter::mouseDoubleClickEvent(QMouseEvent*) { form_.ResizeImageDblClick(); }

ToolbarPanel::ToolbarPanel(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) { setMouseTracking(true); }

void ToolbarPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor window = palette().color(QPalette::Window);
  QLinearGradient ground(0, 0, 0, height());
  ground.setColorAt(0, window.lighter(118));
  ground.setColorAt(1, window.darker(108));
  painter.fillRect(rect(), ground);
}

void ToolbarPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (form_.SkinEdit1->isVisible()) {
    const QRect box = form_.SkinEdit1->geometry();
    // Only the horizontal distance counts, with 10 pixels of slack: a box spanning x = 200 to 249
    // stays open for pointers from 190 to 259.
    if (p.x() < box.left() - 10 || p.x() > box.right() + 10) {
      form_.SkinEdit1->hide();
      form_.writezoomvalue();
    }
  }
  HighlightIconAt(p);
}

// Icons 5 and 6 each have an "off" label that stands in for them while it is visible. The first
// visible label containing the point wins. When none does, a highlight already showing is left as
// it is.
bool ToolbarPanel::HighlightIconAt(QPoint p) {
  for (int i = 1; i <= 17; ++i) {
    QLabel* candidate = form_.icon[i];
    if (i == 5 && form_.icon5off->isVisible()) candidate = form_.icon5off;
    if (i == 6 && form_.icon6off->isVisible()) candidate = form_.icon6off;
    if (candidate && candidate->isVisible() && candidate->geometry().contains(p)) {
      form_.ShowIconHighlight(candidate);
      return true;
    }
  }
  return false;
}

// A window that closed over the toolbar took the highlight away, and a pointer that has not
// moved since brings no move to show it again: the press shows it and is its click.
void ToolbarPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The handler takes x in client-area coordinates, the same as HighlightPicture passes, so a
  // click means the same whichever widget receives it.
  if (HighlightIconAt(p)) form_.highlightMouseDown(mapTo(form_.Client(), p).x(), event->button());
}

void ToolbarPanel::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (HighlightIconAt(p)) form_.highlightMouseUp(mapTo(form_.Client(), p).x(), event->button());
}

void ToolbarPanel::leaveEvent(QEvent*) {
  // When the pointer has moved onto the highlight itself, hiding it would take it from under the
  // pointer; HighlightPicture hides it on its own leave event.
  if (!form_.highlight->underMouse()) form_.HideIconHighlight();
}

HighlightPicture::HighlightPicture(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  setCursor(Qt::PointingHandCursor);
}

void HighlightPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Picture);
}

void HighlightPicture::mousePressEvent(QMouseEvent* event) {
  form_.highlightMouseDown(mapTo(form_.Client(), event->position().toPoint()).x(), event->button());
}

void HighlightPicture::mouseReleaseEvent(QMouseEvent* event) {
  form_.highlightMouseUp(mapTo(form_.Client(), event->position().toPoint()).x(), event->button());
}

void HighlightPicture::leaveEvent(QEvent*) { form_.HideIconHighlight(); }

StatusPanel::StatusPanel(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {}

void StatusPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window).darker(112));
}

void StatusPanel::enterEvent(QEnterEvent*) {
  form_.StopCursor->show();
  form_.StopPercentEdit->show();
}

// Leaving the panel has the same effect as releasing the marker.
void StatusPanel::leaveEvent(QEvent*) { form_.StopCursorMouseUp(); }

StopMarker::StopMarker(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  // The width of 20 puts the tip drawn at x = 10 in the middle of the marker.
  setFixedSize(20, 22);
  setCursor(CursorFor(ScreenCursor::Hand));
}

void StopMarker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 0, 0), 1));
  p.setBrush(QColor(215, 40, 40));
  // A pointer whose tip, at x = 10, marks the stop percentage on the bar.
  p.drawPolygon(QPolygonF({QPointF(4, 3), QPointF(16, 3), QPointF(16, 12), QPointF(10, 19), QPointF(4, 12)}));
}

void StopMarker::mousePressEvent(QMouseEvent*) { form_.StopCursorMouseDown(); }

void StopMarker::mouseMoveEvent(QMouseEvent* event) {
  // Measured in Panel2's coordinates, so the value does not depend on where the marker stands.
  form_.StopCursorMouseMove(mapTo(form_.Panel2, event->position().toPoint()).x());
}

void StopMarker::mouseReleaseEvent(QMouseEvent*) { form_.StopCursorMouseUp(); }

}  // namespace limnara
