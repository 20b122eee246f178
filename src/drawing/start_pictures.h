#pragma once
// The pictures both panes start with, drawn by the program: a landscape and its pencil grey.
#include "gfx/bitmap.h"

namespace limnara {

Bitmap StartSourcePicture();
Bitmap StartResultPicture();

}  // namespace limnara
