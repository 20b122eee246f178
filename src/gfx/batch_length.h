#pragma once
// How many trials a batch evaluated ahead may hold. The trials of a batch are searched and
// scored side by side on the picture as the batch began and then taken in order; where one
// taken changed what a later one read, the batch ends early there and the trials after it are
// thrown away. A batch is therefore kept to a share of the trials taken lately between two
// such ends, weighed by what each trial covers (ends come about as often per square pixel
// tried at every brush size).
#include <algorithm>
#include <cstddef>

namespace limnara {

class BatchLength {
 public:
  // A batch holds `share` of the trials taken between two early ends lately.
  explicit BatchLength(double share) : share_(share) {}

  // How a batch went: `taken` trials of `weight` each were taken, and it ended early if `cut`.
  void Note(std::size_t taken, double weight, bool cut) {
    constexpr double kFade = 0.97;
    weightTaken_ = weightTaken_ * kFade + static_cast<double>(taken) * weight;
    ends_ = ends_ * kFade + (cut ? 1 : 0);
  }

  // The next batch's length for trials of `weight` each, within [least, most].
  std::size_t Next(double weight, std::size_t least, std::size_t most) const {
    const double between = weightTaken_ / (ends_ + 1) / weight;
    return std::clamp<std::size_t>(std::min(most, static_cast<std::size_t>(between * share_)), least,
                                   std::max(least, most));
  }

 private:
  double share_;
  double weightTaken_ = 0, ends_ = 0;
};

}  // namespace limnara
