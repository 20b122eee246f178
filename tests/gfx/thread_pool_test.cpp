#include "gfx/thread_pool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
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

// Ranges go largest first, so a late thread holds up only a small one at the end, and they
// depend on the count, grain and threads alone. Callers that start one body per thread
// (count = threads, grain 1) and hand out work themselves need one item per range.
TEST_F(ThreadPoolTest, RangesShrinkInOrderAndAreTheSameOnEveryCall) {
  struct Case {
    int threads, count, grain;
  };
  const Case cases[] = {{8, 2880, 3}, {8, 100000, 1}, {8, 1000, 64}, {3, 1001, 10}, {8, 8, 1}, {8, 9, 1}};
  for (const Case& c : cases) {
    SetThreadCount(c.threads);
    auto rangesOfOneCall = [&] {
      std::vector<std::atomic<int>> endOf(static_cast<std::size_t>(c.count));
      ParallelFor(c.count, c.grain, [&](int begin, int end) { endOf[begin] = end; });
      std::vector<std::pair<int, int>> ranges;
      for (int begin = 0; begin < c.count; begin = endOf[begin]) ranges.emplace_back(begin, endOf[begin].load());
      return ranges;
    };
    const std::vector<std::pair<int, int>> ranges = rangesOfOneCall();
    for (std::size_t k = 1; k < ranges.size(); ++k)
      EXPECT_LE(ranges[k].second - ranges[k].first, ranges[k - 1].second - ranges[k - 1].first)
          << c.threads << " " << c.count << " " << k;
    if (c.count <= 2 * c.threads) {
      EXPECT_EQ(ranges.size(), static_cast<std::size_t>(c.count));
    }
    if (c.count >= 64 * c.threads * c.grain) {
      // The first range is several times the last full one: large early, small at the end.
      const int first = ranges.front().second - ranges.front().first;
      const int last = ranges[ranges.size() - 2].second - ranges[ranges.size() - 2].first;
      EXPECT_GE(first, 4 * last) << c.threads << " " << c.count;
    }
    for (int call = 0; call < 3; ++call) EXPECT_EQ(rangesOfOneCall(), ranges) << c.threads << " " << c.count;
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

// The calling thread, done with its own ranges, waits in a busy loop only for a while and then
// sleeps: it must still return only once a range that ran long on another thread has ended,
// and a long run of quick jobs, some posted while threads fall asleep, must lose no wake-up.
TEST_F(ThreadPoolTest, TheCallerReturnsOnlyOnceEveryRangeEndedHoweverLongOneRuns) {
  SetThreadCount(4);
  const auto caller = std::this_thread::get_id();
  for (const int ms : {0, 2, 30}) {
    std::atomic<int> covered{0};
    std::atomic<bool> slowEnded{false}, slowTaken{false};
    ParallelFor(8, 1, [&](int begin, int end) {
      if (std::this_thread::get_id() != caller && !slowTaken.exchange(true)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        slowEnded = true;
      }
      covered += end - begin;
    });
    EXPECT_EQ(covered.load(), 8) << ms;
    EXPECT_EQ(slowTaken.load(), slowEnded.load()) << ms;
  }
  for (int job = 0; job < 3000; ++job) {
    std::atomic<int> covered{0};
    ParallelFor(16, 1, [&](int begin, int end) { covered += end - begin; });
    ASSERT_EQ(covered.load(), 16) << job;
    if (job % 500 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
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

TEST_F(ThreadPoolTest, AHeldPoolCoversEachPartOnceAndHandsBackABodysException) {
  for (const int threads : {1, 4}) {
    SetThreadCount(threads);
    HeldPool held;
    bool ran = false;
    held.Run([&] {
      ran = true;
      for (const int count : {1, 7, 1000, 3}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        held.For(count, 2, [&](int begin, int end) {
          for (int i = begin; i < end; ++i) ++hits[i];
        });
        for (int i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " " << count << " " << i;
      }
      EXPECT_THROW(held.For(100, 1, [](int begin, int end) {
        if (begin <= 37 && 37 < end) throw std::runtime_error("part");
      }), std::runtime_error);
      std::atomic<int> after{0};
      held.For(50, 1, [&](int begin, int end) { after += end - begin; });
      EXPECT_EQ(after.load(), 50);
    });
    EXPECT_TRUE(ran);
  }
}

TEST_F(ThreadPoolTest, ACallingThreadAloneWorksByItselfUntilItsScopeEndsAndOthersKeepThePool) {
  SetThreadCount(4);
  auto rangesHere = [] {
    std::vector<std::pair<int, int>> ranges;
    std::mutex mutex;
    ParallelFor(1000, 1, [&](int begin, int end) {
      std::lock_guard<std::mutex> lock(mutex);
      ranges.emplace_back(begin, end);
    });
    return ranges.size();
  };
  {
    CallingThreadAlone alone;
    EXPECT_EQ(ThreadCount(), 1);
    const auto self = std::this_thread::get_id();
    std::thread::id ranOn;
    int calls = 0;
    ParallelFor(1000, 1, [&](int begin, int end) {
      ranOn = std::this_thread::get_id();
      ++calls;
      EXPECT_EQ(begin, 0);
      EXPECT_EQ(end, 1000);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, self);
    {
      CallingThreadAlone nested;
      EXPECT_EQ(ThreadCount(), 1);
    }
    EXPECT_EQ(ThreadCount(), 1);
    int elsewhere = 0;
    std::size_t rangesElsewhere = 0;
    std::thread([&] {
      elsewhere = ThreadCount();
      rangesElsewhere = rangesHere();
    }).join();
    EXPECT_EQ(elsewhere, 4);
    EXPECT_GT(rangesElsewhere, 1u);
  }
  EXPECT_EQ(ThreadCount(), 4);
  EXPECT_GT(rangesHere(), 1u);
}

}  // namespace

TEST_F(ThreadPoolTest, ThePoolIsSizedByTheCoresThisProcessMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one core allowed";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++kept;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  SetThreadCount(0);
  const int onTwo = ThreadCount();
  std::atomic<int> covered{0};
  ParallelFor(1000, 1, [&](int begin, int end) { covered += end - begin; });
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  SetThreadCount(0);
  EXPECT_EQ(onTwo, 2);
  EXPECT_EQ(covered.load(), 1000);
  EXPECT_EQ(ThreadCount(), CPU_COUNT(&allowed));
}

// Threads that went to sleep between jobs, or between the parts of a held pool, are woken by
// the next one: after a pause longer than any thread looks out, a job whose items each wait
// for a second thread to arrive still finds one.
TEST_F(ThreadPoolTest, SleepingThreadsWakeForTheJobAfterAPause) {
  SetThreadCount(4);
  auto joined = [](const std::function<void(const std::function<void(int, int)>&)>& run) {
    std::atomic<int> arrived{0};
    std::atomic<bool> met{false};
    run([&](int begin, int end) {
      arrived += end - begin;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (arrived.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (arrived.load() >= 2) met = true;
    });
    return met.load();
  };
  for (int pause = 0; pause < 5; ++pause) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause == 0 ? 20 : 2 * pause));
    EXPECT_TRUE(joined([](const std::function<void(int, int)>& body) { ParallelFor(4, 1, body); })) << pause;
  }
  HeldPool held;
  held.Run([&] {
    for (int pause = 0; pause < 5; ++pause) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause == 0 ? 20 : 2 * pause));
      EXPECT_TRUE(joined([&](const std::function<void(int, int)>& body) { held.For(4, 1, body); })) << pause;
    }
  });
}

}  // namespace limnara
