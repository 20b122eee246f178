#include "imageio/picture_files.h"

namespace limnara {
}  // namespace limnara
