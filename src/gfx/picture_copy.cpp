#include "gfx/picture_copy.h"

#include <cstring>

#include "gfx/thread_pool.h"

namespace limnara {

void AssignOnPool(Bitmap& to, const Bitmap& from) {
  if (&to == &from) return;
  if (from.Empty()) {
    to.Assign(from);
    return;
  }
  if (to.Width() != from.Width() || to.Height() != from.Height() || to.Format() != from.Format())
    to = Bitmap::ForOverwrite(from.Width(), from.Height(), from.Format());
  // Same size and format, so the same stride: a range of rows is one run of bytes.
  const std::size_t stride = static_cast<std::size_t>(from.Stride());
  ParallelFor(from.Height(), 16 * RowGrain(from.Width()), [&](int begin, int end) {
    std::memcpy(to.ScanLine(begin), from.ScanLine(begin), stride * static_cast<std::size_t>(end - begin));
  });
}

}  // namespace limnara
