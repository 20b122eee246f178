#pragma once
// The toolkit routines the benchmark can run by name.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effects/effect_context.h"

namespace limnara::bench {

// An operation reads `src` and leaves its picture in `dst`; `args` are the numbers given with
// --args, in the routine's argument order after its pictures.
using Operation = std::function<void(EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>& args)>;

const std::map<std::string, Operation>& Operations();

}  // namespace limnara::bench
