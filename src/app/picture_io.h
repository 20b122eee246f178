#pragma once
// How an address's answer becomes a picture.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "drawing/picture_names.h"
#include "gfx/bitmap.h"

namespace limnara {

// The picture in a downloaded answer, recognised by its first bytes (BMP, GIF, PNG, JPEG), as
// 24 bits; "Unrecognized file format!" for anything else.
Bitmap PictureFromDownload(const std::vector<std::uint8_t>& body);

}  // namespace limnara
