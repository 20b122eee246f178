#include "gfx/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace limnara {

namespace {

thread_local bool insideParallelWork = false;

// A few microseconds of waiting in a busy loop: long enough to catch the next batch of a
// quick loop, short enough to cost little where the machine has other work.
constexpr int kSpins = 300;
// How long an idle worker looks for the next job before it sleeps. The ordered searches
// (strokes, stamps, blobs) hand out a batch every few hundred microseconds, with their
// calling thread's own part in between; a sleeping worker takes about a hundred microseconds
// to wake on a virtual machine, which they would pay at every batch. Counted in time, since a
// pause instruction lasts 10 to 140 cycles depending on the processor.
constexpr auto kWorkerSpin = std::chrono::microseconds(250);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One ParallelFor call as the workers see it: ranges are taken by number from `next`.
struct Job {
  const std::function<void(int, int)>* body = nullptr;
  int count = 0;
  int chunk = 1;
  int chunks = 0;
  std::atomic<int> next{0};
  std::atomic<int> finished{0};
  std::exception_ptr error;
  std::mutex errorMutex;

  // Runs ranges until none is left; true when this call ran the last one.
  bool Work() {
    bool ranLast = false;
    for (int i = next.fetch_add(1); i < chunks; i = next.fetch_add(1)) {
      const int begin = i * chunk;
      const int end = std::min(count, begin + chunk);
      try {
        (*body)(begin, end);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
      }
      if (finished.fetch_add(1) + 1 == chunks) ranLast = true;
    }
    return ranLast;
  }
};

class Pool {
 public:
  ~Pool() { Stop(); }

  int Threads() {
    std::lock_guard<std::mutex> lock(configMutex_);
    return wanted_;
  }

  void SetThreads(int threads) {
    std::lock_guard<std::mutex> submit(submitMutex_);
    std::lock_guard<std::mutex> lock(configMutex_);
    Stop();
    wanted_ = threads > 0 ? threads : DefaultThreads();
  }

  void Run(int count, int grain, const std::function<void(int, int)>& body) {
    if (count <= 0) return;
    grain = std::max(grain, 1);
    const int threads = Threads();
    std::unique_lock<std::mutex> submit(submitMutex_, std::defer_lock);
    if (threads <= 1 || count <= grain || insideParallelWork || !submit.try_lock()) {
      const bool outer = insideParallelWork;
      insideParallelWork = true;
      try {
        body(0, count);
      } catch (...) {
        insideParallelWork = outer;
        throw;
      }
      insideParallelWork = outer;
      return;
    }
    Start(threads - 1);

    Job job;
    job.body = &body;
    job.count = count;
    // A few ranges per thread even out ranges of unequal cost.
    job.chunk = std::max(grain, (count + threads * 4 - 1) / (threads * 4));
    job.chunks = (count + job.chunk - 1) / job.chunk;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      ++generation_;
    }
    wake_.notify_all();

    insideParallelWork = true;
    job.Work();
    insideParallelWork = false;
    for (int spin = 0; spin < kSpins && job.finished.load() != job.chunks; ++spin) Pause();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return job.finished.load() == job.chunks && busyWorkers_ == 0; });
      job_ = nullptr;
    }
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  static int DefaultThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

  void Start(int workers) {
    if (static_cast<int>(workers_.size()) == workers) return;
    for (int i = static_cast<int>(workers_.size()); i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stopping_ = false;
  }

  void WorkerLoop() {
    insideParallelWork = true;
    std::uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = generation_;
    }
    for (;;) {
      Job* job = nullptr;
      // Work often comes in quick succession: look for it a little before sleeping.
      const auto until = std::chrono::steady_clock::now() + kWorkerSpin;
      for (int spin = 1; generation_.load() == seen && !stopping_.load(); ++spin) {
        Pause();
        if (spin % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
      }
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && job_ != nullptr); });
        if (stopping_) return;
        seen = generation_;
        job = job_;
        ++busyWorkers_;
      }
      job->Work();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --busyWorkers_;
      }
      done_.notify_all();
    }
  }

  std::mutex configMutex_;
  int wanted_ = DefaultThreads();
  // Held for the whole of one parallel call, so a second caller runs its work alone.
  std::mutex submitMutex_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  Job* job_ = nullptr;
  std::atomic<std::uint64_t> generation_{0};
  int busyWorkers_ = 0;
  std::atomic<bool> stopping_{false};
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int ThreadCount() { return ThePool().Threads(); }

void SetThreadCount(int threads) { ThePool().SetThreads(threads); }

void ParallelFor(int count, int grain, const std::function<void(int, int)>& body) {
  ThePool().Run(count, grain, body);
}

bool ParallelForPolled(int count, int slice, int grain, const std::function<void(int, int)>& body,
                       const std::function<bool(int)>& poll) {
  slice = std::max(slice, 1);
  for (int begin = 0; begin < count; begin += slice) {
    const int end = std::min(count, begin + slice);
    int polled = begin;
    while (polled < end && poll(polled)) ++polled;
    ParallelFor(polled - begin, grain, [&](int b, int e) { body(begin + b, begin + e); });
    if (polled < end) return false;
  }
  return true;
}

}  // namespace limnara
