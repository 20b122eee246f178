#pragma once
// The toolkit routines the benchmark can run by name.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effects/effect_context.h"

namespace limnara::bench {

// An operation reads `src` and leaves its picture in `dst`; `args` are the numbers given with
// --args, in the routine's argument order after its pictures.
using Operation = std::function<void(EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>& args)>;
using OperationTable = std::map<std::string, Operation>;

const OperationTable& Operations();
// The file named with --in, for the operations that read it themselves.
std::string& InputFile();

// Each group of routines adds its own entries.
void AddRuntimeOps(OperationTable& ops);
void AddGeometryOps(OperationTable& ops);
void AddFilterOps(OperationTable& ops);
void AddToneOps(OperationTable& ops);
void AddMedianOps(OperationTable& ops);
void AddIoOps(OperationTable& ops);
void AddSourceOps(OperationTable& ops);

// The i-th --args value, or the fallback when fewer were given.
inline int Arg(const std::vector<double>& args, std::size_t i, int fallback) {
  return i < args.size() ? static_cast<int>(args[i]) : fallback;
}

// Where the timed part of a run begins. The runner sets it just before it calls the operation;
// an in-place routine, run on a copy of the source, moves it past the copy, which prepares the
// run and is no work of the routine.
std::chrono::steady_clock::time_point& TimedPartBegins();

// dst becomes a copy of src, made before the timed part.
inline void CopyBeforeTiming(const Bitmap& src, Bitmap& dst) {
  dst.Assign(src);
  TimedPartBegins() = std::chrono::steady_clock::now();
}

// An in-place routine run on a copy of the source.
template <typename Routine>
Operation InPlace(Routine routine) {
  return [routine](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    CopyBeforeTiming(src, dst);
    routine(dst);
  };
}

}  // namespace limnara::bench
