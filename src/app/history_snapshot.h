#pragma once
// One picture of the undo history as its JPEG bytes. The encoding of a large picture takes
// milliseconds that the end of a run would otherwise wait for, so it goes on on a thread of
// its own while the window moves on; whoever reads the bytes (undo, redo) waits for them then,
// and a snapshot dropped or destroyed still being encoded waits for its thread, so nothing is
// lost when the program closes right after a run.
#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

#include "gfx/bitmap.h"

namespace limnara {

class HistorySnapshot {
 public:
  HistorySnapshot() = default;
  // Takes a copy of `picture` and encodes it as the history keeps it (quality 95, the bands
  // the pool would make of it), on a thread of its own. An empty picture fails here, as its
  // encoding would.
  static HistorySnapshot Of(const Bitmap& picture);

  // The JPEG bytes, once encoded; an encoding that failed throws its error here.
  const std::vector<std::uint8_t>& Bytes() const;
  operator const std::vector<std::uint8_t>&() const { return Bytes(); }
  // The encoding has ended.
  bool Ready() const;
  // Waits until it has.
  void Wait() const;
  // The memory the snapshot holds: its JPEG once encoded, the picture's copy until then.
  // Never waits for the encoding.
  std::size_t HeldBytes() const;

 private:
  std::shared_future<std::vector<std::uint8_t>> bytes_;
  std::size_t pictureBytes_ = 0;
};

}  // namespace limnara
