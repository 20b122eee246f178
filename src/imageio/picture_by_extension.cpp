/*
 * Saves a picture in the format its file name's extension calls for, in either letter case: JPEG,
 * PNG, or BMP for anything else.
 */
#include <algorithm>
#include <cctype>

#include "imageio/picture_files.h"

namespace limnara {

void WritePictureByExtension(const std::filesystem::path& file, const Bitmap& bmp) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".jpg" || ext == ".jpeg")
    WriteJpeg(file, bmp);
  else if (ext == ".png")
    WritePng(file, bmp);
  else
    WriteBmp(file, bmp);
}

}  // namespace limnara
