#include "effects/program_pictures.h"

#include <cmath>
#include <cstdlib>

#include "imageio/picture_files.h"

#ifndef LIMNARA_DEFAULT_PICTURES_DIR
#define LIMNARA_DEFAULT_PICTURES_DIR ""
#endif

namespace limnara {

std::filesystem::path ProgramPicturesFolder() {
  if (const char* env = std::getenv("LIMNARA_PICTURES"); env && *env) return env;
  return LIMNARA_DEFAULT_PICTURES_DIR;
}

bool ProgramPictureExists(const ProgramPictureInfo& info) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ProgramPicturesFolder() / info.fileName, ec);
}

Bitmap LoadProgramPicture(const ProgramPictureInfo& info) {
  Bitmap bmp = ReadPicture(ProgramPicturesFolder() / info.fileName);
  bmp.SetPixelFormat(info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  return bmp;
}

namespace {

// Light grey with a faint diagonal grain, or for brushes a black disc in the alpha channel.
Bitmap StandIn(const ProgramPictureInfo& info) {
  Bitmap bmp(info.width, info.height, info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  const int bpp = bmp.BytesPerPixel();
  const double cx = info.width / 2.0, cy = info.height / 2.0;
  for (int y = 0; y < info.height; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < info.width; ++x) {
      std::uint8_t* p = row + x * bpp;
      if (info.alpha) {
        const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
        p[0] = p[1] = p[2] = 0;
        p[3] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
      } else {
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(180 + ((x + y) % 7) * 8);
      }
    }
  }
  return bmp;
}

}  // namespace

Bitmap LoadProgramPictureOrStandIn(const ProgramPictureInfo& info, bool& found) {
  found = false;
  if (ProgramPictureExists(info)) {
    try {
      Bitmap bmp = LoadProgramPicture(info);
      found = true;
      return bmp;
    } catch (const PictureError&) {
    }
  }
  return StandIn(info);
}

}  // namespace limnara
