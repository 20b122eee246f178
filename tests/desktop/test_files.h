#pragma once
// Files the desktop tests hand the program, in a folder of the test program's own.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <unistd.h>

namespace limnara::desktop {

inline QString Scratch(const QString& name) {
  // Inside the test program's own folder, which goes when the program ends.
  const QString folder = QStringLiteral(LIMNARA_TEST_TMP "/desktop-%1/files").arg(getpid());
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// A small picture to convert.
inline QString SmallPicture() {
  const QString path = Scratch(QStringLiteral("harbour.png"));
  QImage picture(64, 48, QImage::Format_RGB888);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(4 * x, 5 * y, 128));
  picture.save(path);
  return path;
}

}  // namespace limnara::desktop
