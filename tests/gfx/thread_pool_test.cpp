#include "gfx/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace limnara {
namespace {

// Leaves the pool at the machine's cores whatever a test set.
class ThreadPoolTest : public ::testing::Test {
 protected:
  void TearDown() override { SetThreadCount(0); }
};

TEST_F(ThreadPoolTest, EveryIndexIsCoveredOnceInRangesOfAtLeastTheGrain) {
  struct Case {
    int threads, count, grain;
  };
  const Case cases[] = {{1, 100, 1}, {8, 1, 1}, {8, 7, 3}, {8, 1000, 1}, {8, 1000, 64}, {3, 1001, 10}, {8, 0, 1}};
  for (const Case& c : cases) {
    SetThreadCount(c.threads);
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.count));
    std::atomic<int> shortRanges{0};
    ParallelFor(c.count, c.grain, [&](int begin, int end) {
      if (end - begin < c.grain && end != c.count) ++shortRanges;
      for (int i = begin; i < end; ++i) ++hits[i];
    });
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[i].load(), 1) << c.threads << " " << c.count << " " << i;
    EXPECT_EQ(shortRanges.load(), 0) << c.threads << " " << c.count;
  }
}

TEST_F(ThreadPoolTest, WorkSpreadsOverThreadsAndNestedCallsStayOnTheirThread) {
  SetThreadCount(4);
  std::atomic<int> outer{0}, inner{0};
  std::atomic<bool> nestedLeftThread{false};
  ParallelFor(64, 1, [&](int begin, int end) {
    const auto self = std::this_thread::get_id();
    for (int i = begin; i < end; ++i) {
      ++outer;
      ParallelFor(10, 1, [&](int b, int e) {
        if (std::this_thread::get_id() != self) nestedLeftThread = true;
        inner += e - b;
      });
    }
  });
  EXPECT_EQ(outer.load(), 64);
  EXPECT_EQ(inner.load(), 640);
  EXPECT_FALSE(nestedLeftThread.load());
}

TEST_F(ThreadPoolTest, AnExceptionReachesTheCallerAfterEveryRangeEnded) {
  SetThreadCount(8);
  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelFor(200, 1,
                           [&](int begin, int end) {
                             ran += end - begin;
                             if (begin == 0) throw std::runtime_error("out of memory");
                           }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 200);
  // The pool still works afterwards.
  std::atomic<int> again{0};
  ParallelFor(50, 1, [&](int begin, int end) { again += end - begin; });
  EXPECT_EQ(again.load(), 50);
}

TEST_F(ThreadPoolTest, PolledWorkPollsEachItemBeforeItsSliceAndStopsWhereThePollSaysSo) {
  SetThreadCount(8);
  std::vector<int> polls;
  std::vector<std::atomic<int>> done(100);
  const bool finished = ParallelForPolled(
      100, 30, 1,
      [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          // Every item of the slice was polled before any of them is worked on.
          EXPECT_GE(static_cast<int>(polls.size()), std::min(i / 30 * 30 + 30, 45));
          ++done[i];
        }
      },
      [&](int item) {
        polls.push_back(item);
        return item < 44;
      });
  EXPECT_FALSE(finished);
  ASSERT_EQ(polls.size(), 45u);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(polls[i], i);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(done[i].load(), i < 44 ? 1 : 0) << i;
  EXPECT_TRUE(ParallelForPolled(5, 2, 1, [](int, int) {}, [](int) { return true; }));
}

}  // namespace
}  // namespace limnara
