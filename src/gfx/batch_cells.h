#pragma once
// Work taken in batches, measured side by side on the picture as it stood when the batch began
// and then taken in order, has to know whether an earlier item of the same batch changed what
// a later one read. The picture is divided into cells of 32 x 32 pixels; each cell keeps a
// byte naming the last batch that changed a pixel in it (the cells are looked up at random for
// every item, so they are kept small enough for the nearest cache; the names go round every
// 255 batches, the cells cleared then). A test may say "changed" for a pixel that was not (its
// cell was), never the other way round.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace limnara {

class BatchCells {
 public:
  BatchCells(int width, int height)
      : width_(width), height_(height), columns_((std::max(width, 1) + kSize - 1) >> kShift),
        changedIn_(static_cast<std::size_t>(columns_) * ((std::max(height, 1) + kSize - 1) >> kShift), 0) {}

  // Begins the next batch, in which no cell has changed yet.
  void NextBatch() {
    ++batch_;
    if (++name_ == 0) {
      std::fill(changedIn_.begin(), changedIn_.end(), std::uint8_t{0});
      name_ = 1;
    }
  }
  // The number of the current batch (0 before the first).
  std::uint32_t Batch() const { return batch_; }

  // Columns x0..x1 and rows y0..y1 (inclusive; clipped to the picture) changed in this batch.
  void MarkChanged(int x0, int y0, int x1, int y1) {
    Cells(*this, x0, y0, x1, y1, [&](std::uint8_t& cell) {
      cell = name_;
      return false;
    });
  }

  // Whether a pixel of columns x0..x1 and rows y0..y1 may have changed in this batch.
  bool AnyChanged(int x0, int y0, int x1, int y1) const {
    return Cells(*this, x0, y0, x1, y1, [&](const std::uint8_t& cell) { return cell == name_; });
  }

 private:
  static constexpr int kShift = 5;
  static constexpr int kSize = 1 << kShift;

  // Visits the cells of the clipped rectangle until `visit` says true.
  template <typename Self, typename Visit>
  static bool Cells(Self& self, int x0, int y0, int x1, int y1, Visit&& visit) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, self.width_ - 1);
    y1 = std::min(y1, self.height_ - 1);
    if (x0 > x1 || y0 > y1) return false;
    for (int r = y0 >> kShift; r <= y1 >> kShift; ++r)
      for (int c = x0 >> kShift; c <= x1 >> kShift; ++c)
        if (visit(self.changedIn_[static_cast<std::size_t>(r) * self.columns_ + c])) return true;
    return false;
  }

  int width_, height_, columns_;
  std::vector<std::uint8_t> changedIn_;
  std::uint32_t batch_ = 0;
  std::uint8_t name_ = 0;  // of the current batch in the cells
};

// The rectangles a batch changed, looked up through their cells first: the cells rule out most
// tests at once, and the rectangles answer exactly where a small rectangle covers little of its
// cells.
class BatchRects {
 public:
  BatchRects(int width, int height) : cells_(width, height) {}

  // Begins the next batch, with no rectangle yet.
  void NextBatch() {
    cells_.NextBatch();
    rects_.clear();
  }
  bool Empty() const { return rects_.empty(); }
  // The cells of the rectangles: "changed" for any pixel of a cell one of them reaches.
  const BatchCells& Cells() const { return cells_; }

  // Columns x0..x1 and rows y0..y1 (inclusive) changed in this batch.
  void Add(int x0, int y0, int x1, int y1) {
    cells_.MarkChanged(x0, y0, x1, y1);
    rects_.push_back({x0, y0, x1, y1});
  }

  // Whether columns x0..x1 and rows y0..y1 (inclusive) meet a rectangle of this batch inside
  // the picture.
  bool AnyMeets(int x0, int y0, int x1, int y1) const {
    if (rects_.empty() || !cells_.AnyChanged(x0, y0, x1, y1)) return false;
    for (const Rect& r : rects_)
      if (r.x0 <= x1 && x0 <= r.x1 && r.y0 <= y1 && y0 <= r.y1) return true;
    return false;
  }

 private:
  struct Rect {
    int x0, y0, x1, y1;
  };
  BatchCells cells_;
  std::vector<Rect> rects_;
};

}  // namespace limnara
