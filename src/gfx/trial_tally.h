#pragma once
// What a batched search spent on trials it evaluated ahead (searched and scored side by side
// on the picture as the batch began) and did not take: those past the point where an earlier
// trial of the batch changed what they read, and the scores made again because an earlier
// trial painted over their square. Kept by the thread that takes the trials in order, for the
// benchmark to show how much of the work side by side was thrown away.
#include <cstdint>

namespace limnara {

struct TrialTally {
  std::int64_t evaluated = 0;  // trials evaluated ahead
  std::int64_t thrown = 0;     // of them, past the end of their batch: made again in the next
  std::int64_t scoredAgain = 0;

  // A batch of `evaluated` trials of which the first `taken` were taken.
  void Batch(std::int64_t evaluatedNow, std::int64_t taken) {
    evaluated += evaluatedNow;
    thrown += evaluatedNow - taken;
  }
};

// The tally of the calling thread's searches since it was last reset.
inline TrialTally& ThisThreadsTrials() {
  thread_local TrialTally tally;
  return tally;
}

}  // namespace limnara
