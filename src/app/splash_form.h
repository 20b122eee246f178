#pragma once
// The splash window shown while the windows are created: the program's picture, the version
// that slides in, the logo that fades in and the percentage of windows made.
#include <QImage>
#include <QLabel>
#include <QWidget>

namespace limnara {

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  TSplashForm();

  // The version label's slide and the logo's fade-in of the start-up.
  void Animate();
  // The percentage label.
  void SetPercent(const QString& text, bool repaintNow);

  QImage Image2;  // the splash picture, 414 x 124 at (3, 8)
  QImage Image3;  // the logo, 124 x 124
  QImage Image1;  // never shown here: the picture the About window's banner carries, 380 x 105
  QLabel* Label1 = nullptr;  // "Version 3.50 "
  QLabel* Label2 = nullptr;  // percentage

 protected:
  void paintEvent(QPaintEvent* event) override;
};

extern TSplashForm* SplashForm;

// The picture the About banner carries: the program's name over a brush stroke, 380 x 105.
QImage DrawBannerPicture();

// The version text of the program.
constexpr const char* kVersionLabel = "Version 3.50 ";
constexpr const char* kResourceCaption = "Limnara 3.50 - beta 2.0";

}  // namespace limnara
