#include "gfx/random.h"

namespace limnara {

std::uint32_t RandSeed = 0;

}  // namespace limnara
