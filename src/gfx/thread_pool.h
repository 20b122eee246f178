#pragma once
// The program's one pool of worker threads, shared by full runs and the preview. Work is
// handed out only where each part writes pixels no other part reads or writes, so a result is
// the same byte for byte whatever the number of threads. The calling thread takes part in the
// work and is the only one that ever talks to the windows (progress, cancel, events).
#include <algorithm>
#include <functional>
#include <memory>

namespace limnara {

// Threads used for parallel work, the calling thread included: the cores this process may run
// on (its affinity) unless set. 1 runs everything on the calling thread.
int ThreadCount();
// 0 goes back to the cores this process may run on. Not to be called while parallel work runs.
void SetThreadCount(int threads);

// While one made with `alone` lives, the thread that made it works alone: ThreadCount() is 1
// there and its ParallelFor calls run on it, so routines choose their one-thread forms. For
// work too small to pay for waking the pool; the pool and other threads are not affected.
class CallingThreadAlone {
 public:
  explicit CallingThreadAlone(bool alone = true);
  ~CallingThreadAlone();
  CallingThreadAlone(const CallingThreadAlone&) = delete;
  CallingThreadAlone& operator=(const CallingThreadAlone&) = delete;

 private:
  bool before_;
};

// Calls body(begin, end) on consecutive ranges that together cover [0, count) exactly once,
// each at least `grain` long except the last, and returns when all have ended. The ranges
// shrink from the first to the last and are the same on every call with the same count, grain
// and threads; count = ThreadCount() with grain 1 gives one item per range. A call made
// from inside a body, or while another thread's call holds the pool, runs on the calling
// thread alone. The first exception a body throws is thrown again here once every range ended.
void ParallelFor(int count, int grain, const std::function<void(int begin, int end)>& body);

// ParallelFor in consecutive slices of `slice` items, for loops that poll the windows once
// per item: before a slice is worked on, the calling thread calls poll(i) for each of its items
// in order. When poll(i) returns false, only the items before i are worked on and the call
// returns false.
bool ParallelForPolled(int count, int slice, int grain, const std::function<void(int begin, int end)>& body,
                       const std::function<bool(int item)>& poll);

// The pool's threads held for the whole of a routine whose parallel parts come in quick
// succession with the calling thread's own work between them (a batch of stamps every fraction
// of a millisecond, less than a sleeping thread takes to wake on a virtual machine). Between
// parts one of the other threads looks out for the next in a busy loop for a short while and
// starts on it at once, waking the rest, which sleep meanwhile and leave their cores to the
// calling thread and to other programs; once it too has found nothing for a while, a part is
// posted with a call to wake them.
class HeldPool {
 public:
  HeldPool();
  ~HeldPool();
  HeldPool(const HeldPool&) = delete;
  HeldPool& operator=(const HeldPool&) = delete;

  // Runs lead on the calling thread while the pool's other threads stand by; returns once lead
  // has. A pool already in use, or one thread, leaves lead to run alone.
  void Run(const std::function<void()>& lead);
  // From inside lead: body(begin, end) on ranges covering [0, count) once, as ParallelFor gives
  // them, on the calling thread and those standing by; returns when all ended, throwing again
  // the first exception a body threw.
  void For(int count, int grain, const std::function<void(int begin, int end)>& body);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A grain for ranges of rows `width` pixels wide: work worth handing to another thread is
// about 16,384 pixels at least.
inline int RowGrain(int width) { return std::max(1, 16384 / std::max(1, width)); }

}  // namespace limnara
