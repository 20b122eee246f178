#include "drawing/start_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace limnara {

namespace {

// Green hills under a pale sky: the source the program starts with.
Bitmap DrawStartLandscape() {
  Bitmap bmp(640, 480);
  for (int y = 0; y < bmp.Height(); ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      int r, g, b;
      const int hill1 = 300 + static_cast<int>(40.0 * std::sin(x / 90.0));
      const int hill2 = 360 + static_cast<int>(30.0 * std::sin(x / 55.0 + 1.3));
      if (y < hill1) {
        r = 150 + y / 6;
        g = 190 + y / 10;
        b = 235 - y / 12;
      } else if (y < hill2) {
        r = 90 - (y - hill1) / 4;
        g = 150 - (y - hill1) / 5;
        b = 60;
      } else {
        r = 70 + (x % 13 == 0 ? 12 : 0);
        g = 125 - (y - hill2) / 6;
        b = 45;
      }
      row[3 * x] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
      row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
      row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    }
  }
  return bmp;
}
}  // namespace

Bitmap StartSourcePicture() { return DrawStartLandscape(); }

Bitmap StartResultPicture() {
  // The same landscape as a soft pencil grey: a hint of what the program makes of it.
  Bitmap bmp = DrawStartLandscape();
  for (int y = 0; y < bmp.Height(); ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      const int grey = (row[3 * x] + 6 * row[3 * x + 1] + 3 * row[3 * x + 2]) / 10;
      const int paper = 255 - (255 - grey) / 2 - ((x * 7 + y * 3) % 11);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(paper, 0, 255));
    }
  }
  return bmp;
}

}  // namespace limnara
