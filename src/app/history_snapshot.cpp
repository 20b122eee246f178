#include "app/history_snapshot.h"

#include <chrono>
#include <exception>
#include <memory>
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
  // The future keeps its task as long as the step lives: the task's copy goes when the
  // encoding ends, or every step would keep its picture whole beside its JPEG.
  auto encode = [copy = std::make_unique<Bitmap>(picture), rows]() mutable {
    const std::unique_ptr<Bitmap> own = std::move(copy);
    std::vector<std::uint8_t> bytes =
        rows > 0 ? EncodeJpegInBands(*own, kJpegQuality, rows, true) : EncodeJpeg(*own, kJpegQuality);
    bytes.shrink_to_fit();
    return bytes;
  };
  HistorySnapshot snapshot;
  snapshot.pictureBytes_ = picture.ByteCount();
  try {
    snapshot.bytes_ = std::async(std::launch::async, std::move(encode)).share();
  } catch (const std::system_error&) {
    // No thread to be had: the snapshot is taken here and now.
    std::promise<std::vector<std::uint8_t>> now;
    std::vector<std::uint8_t> bytes = EncodeJpegInBands(picture, kJpegQuality);
    bytes.shrink_to_fit();
    now.set_value(std::move(bytes));
    snapshot.bytes_ = now.get_future().share();
  }
  return snapshot;
}

const std::vector<std::uint8_t>& HistorySnapshot::Bytes() const {
  static const std::vector<std::uint8_t> none;
  return bytes_.valid() ? bytes_.get() : none;
}

std::size_t HistorySnapshot::HeldBytes() const {
  if (!Ready()) return pictureBytes_;
  try {
    return Bytes().capacity();
  } catch (const std::exception&) {
    return 0;  // a failed encoding holds nothing
  }
}

void HistorySnapshot::Wait() const {
  if (bytes_.valid()) bytes_.wait();
}

bool HistorySnapshot::Ready() const {
  return !bytes_.valid() || bytes_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace limnara
