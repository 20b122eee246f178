#include "app/history_snapshot.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "imageio/picture_files.h"

namespace limnara {

HistorySnapshot HistorySnapshot::Of(const Bitmap& picture) {
  // An empty picture has no encoding: it fails here, before anything is started.
  if (picture.Empty()) (void)EncodeJpeg(picture, kJpegQuality);
  // The bands are chosen now, for the pool the windows use, so the bytes are those the pool
  // would have made; the thread encodes them one after another and leaves the pool alone.
  const int rows = DefaultJpegBandRows(picture.Height());
  Bitmap copy(picture);
  auto encode = [copy = std::move(copy), rows] {
    return rows > 0 ? EncodeJpegInBands(copy, kJpegQuality, rows, true) : EncodeJpeg(copy, kJpegQuality);
  };
  HistorySnapshot snapshot;
  try {
    snapshot.bytes_ = std::async(std::launch::async, std::move(encode)).share();
  } catch (const std::system_error&) {
    // No thread to be had: the snapshot is taken here and now.
    std::promise<std::vector<std::uint8_t>> now;
    now.set_value(EncodeJpegInBands(picture, kJpegQuality));
    snapshot.bytes_ = now.get_future().share();
  }
  return snapshot;
}

const std::vector<std::uint8_t>& HistorySnapshot::Bytes() const {
  static const std::vector<std::uint8_t> none;
  return bytes_.valid() ? bytes_.get() : none;
}

bool HistorySnapshot::Ready() const {
  return !bytes_.valid() || bytes_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace limnara
