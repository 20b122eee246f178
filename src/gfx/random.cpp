#include "gfx/random.h"

namespace limnara {

std::uint32_t RandSeed = 0;

RandomJump RandomJumpOf(std::uint64_t count) {
  // One draw maps the state s to a * s + c (mod 2^32); repeated squaring of that map gives any
  // number of draws at once.
  RandomJump step{134775813u, 1u}, jump;
  while (count != 0) {
    if (count & 1u) jump = {jump.mul * step.mul, jump.add * step.mul + step.add};
    step = {step.mul * step.mul, step.add * (step.mul + 1u)};
    count >>= 1;
  }
  return jump;
}

}  // namespace limnara
