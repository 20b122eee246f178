#pragma once
// The controls of the main window that paint or handle the mouse in their own way. Each
// hands its events to the window's handlers, which hold the behaviour.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "gfx/bitmap.h"

class QPainter;

namespace limnara {

class TForm1;
struct TImage;

// A pane's paint box: the striped ground, the shadow and the visible part of its picture.
class PicturePane : public QWidget {
  Q_OBJECT
 public:
  PicturePane(TForm1& form, TImage& image, bool source, QWidget* parent);
  // Vertical guide lines drawn over the pane while the split moves (-1: none).
  int GuideX1 = -1;
  int GuideX2 = -1;
  bool OnImage(QPoint p) const;
  // The composed picture of the pane as it is painted.
  QImage Compose() const;
  // Whether the pane's last paint drew what a paint now would draw, as far as the place, size
  // and look of the pane and its picture go (not the picture's pixels, which the caller
  // vouches for).
  bool ShowsLastPaint() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TForm1& form_;
  TImage& image_;
  bool source_;
  bool pressedOnImage_ = false;
  // The striped ground with the picture's shadow, in the screen's format: it depends only on
  // the pane's size, the window's width, the look and where the shadow falls, and a run
  // repaints the pane many times with all of them unchanged, so it is drawn once.
  struct Ground {
    QImage view;
    int formWidth = 0;
    bool dark = false;
    QRect shadow;  // empty: no shadow
  };
  const QImage& ComposedGround() const;
  QRect ShadowRect() const;
  // What a paint depends on besides the picture's pixels.
  struct Shown {
    QSize pane;
    int formWidth = 0;
    bool dark = false;
    QRect shadow;
    QRect picture;
    bool visible = false;
    const std::uint8_t* bits = nullptr;
    QSize pictureSize;
    int stride = 0;
    int guide1 = -1;
    int guide2 = -1;
    bool operator==(const Shown&) const = default;
  };
  Shown Showing() const;
  std::optional<Shown> lastPaint_;
  // The visible part of the picture and the guide lines, over the ground `p` paints on.
  void PaintPicture(QPainter& p, const QRect& paneRect) const;
  // The part of the pane that PaintPicture covers with opaque pixels (empty where it may not).
  QRect DrawnOpaque(const QRect& paneRect) const;
  // The whole pane: the ground where it shows, then the picture.
  void PaintPane(QPainter& p) const;
  // A 24-bit picture at its own size is drawn from a copy of its visible part in the screen's
  // format: Qt has no direct path from 24-bit pixels to the screen, and its general path cuts
  // each paint into bands for threads of its own, which the paint then waits for beside the
  // program's pool (a millisecond or more a paint on a busy machine). The copy is kept for the
  // next paint of the same size.
  const QImage& ScreenCopy(const Bitmap& bmp, const QRect& part) const;
  mutable Ground ground_;
  mutable QImage screenCopy_;
};

// The window's client area: lays itself out with the window and paints the frames.
class ClientArea : public QWidget {
  Q_OBJECT
 public:
  ClientArea(TForm1& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TForm1& form_;
};

class Splitter : public QWidget {
  Q_OBJECT
 public:
  Splitter(TForm1& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TForm1& form_;
};

class ToolbarPanel : public QWidget {
  Q_OBJECT
 public:
  ToolbarPanel(TForm1& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Shows the highlight on the icon under the point; says whether there is one.
  bool HighlightIconAt(QPoint p);
  TForm1& form_;
};

class HighlightPicture : public QWidget {
  Q_OBJECT
 public:
  HighlightPicture(TForm1& form, QWidget* parent);
  QPixmap Picture;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TForm1& form_;
};

class StatusPanel : public QWidget {
  Q_OBJECT
 public:
  StatusPanel(TForm1& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TForm1& form_;
};

class StopMarker : public QWidget {
  Q_OBJECT
 public:
  StopMarker(TForm1& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TForm1& form_;
};

}  // namespace limnara
