#pragma once
// Where the result goes on the printed page and on the window's small picture of that page.
// All integer arithmetic, truncating as the printer driver's numbers are; products that grow
// with the printer's resolution are formed in 64 bits.
#include <cstdint>

namespace limnara {

struct PrintPage {
  // The page in printer pixels for the current orientation.
  int PW = 0, PH = 0;
  // Printer pixels per screen pixel, horizontally and vertically (at least 1).
  int dx = 1, dy = 1;
  bool Landscape = false;
};

struct PrintPicture {
  // The result's natural size (RW, RH) and the size of its picture (W, H).
  int RW = 0, RH = 0;
  int W = 0, H = 0;
};

// Printer pixels per screen pixel; a printer coarser than the screen still counts 1.
int DotsPerScreenPixel(int printerDpi, int screenDpi);

struct PagePictureLayout {
  bool Valid = false;  // a page to show
  int pw = 0, ph = 0;  // the small page picture
  // The result's rectangle on it; Empty when there is no result to place.
  bool Empty = true;
  int x = 0, y = 0, w = 0, h = 0;
};

// The small page picture: 130 pixels on its short side, the result scaled by S percent and
// moved by (X, Y) page-picture pixels from the centre.
PagePictureLayout LayOutPagePicture(const PrintPage& page, const PrintPicture& picture, int S, int X, int Y);

// The scale that fits the result on the page on both sides, 5 points under the fit, kept
// within 5..1000; 0 when there is nothing to fit.
int FullPageScale(const PrintPage& page, const PrintPicture& picture);

struct PrintedRect {
  bool Valid = false;  // something to print
  std::int64_t left = 0, top = 0, w = 0, h = 0;
};

// The result on the printed page in printer pixels: 94 percent of what the page picture shows,
// the page picture's offset (X, Y) carried over in proportion (pw, ph: the page picture's size).
PrintedRect LayOutPrintedPicture(const PrintPage& page, const PrintPicture& picture, int S, int X, int Y, int pw, int ph);

}  // namespace limnara
