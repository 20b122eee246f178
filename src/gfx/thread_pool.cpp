#include "gfx/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <mutex>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace limnara {

namespace {

thread_local bool insideParallelWork = false;
thread_local bool callingThreadAlone = false;

// How long the one idle thread that looks out for the next job (or part of a held pool) looks
// before it sleeps too; every other idle thread sleeps at once. The ordered searches hand out a
// part every few hundred microseconds, with their calling thread's own work in between: one
// thread looking catches the part at once and wakes the others, while a core each for all of
// them would cost a desktop that has other work the cores it needs. Counted in time, since a
// pause instruction lasts 10 to 140 cycles depending on the processor.
constexpr auto kLookout = std::chrono::microseconds(50);

// One idle thread at a time looks out; the others sleep. True for the thread that took the
// watch from `watch`, which it gives back by storing false.
inline bool TakeWatch(std::atomic<bool>& watch) {
  bool expected = false;
  return !watch.load(std::memory_order_relaxed) && watch.compare_exchange_strong(expected, true);
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Sleeping and waking straight on the kernel's futex: each sleeper wakes on its own, without a
// mutex to take on the way out that would queue them up and wake them one after another.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

inline void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

inline void FutexWakeAll(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// One ParallelFor call as the workers see it. Ranges are taken in order from `next`, largest
// first: each a share of the items still left, down to a sixteenth of a thread's share (and
// never below the grain). A thread that starts late, or that the machine stops for a while,
// then holds up only a small range at the end, while the large ranges early on keep the cost
// of starting a range (a histogram, a window, a scratch row) as low as fixed ranges did.
// The ranges depend on the count, the grain and the threads alone, never on timing.
struct Job {
  const std::function<void(int, int)>* body = nullptr;
  int count = 0;
  int grain = 1;
  int threads = 1;
  int smallest = 1;
  std::atomic<int> next{0};
  std::atomic<std::uint32_t> finished{0};
  std::atomic<bool> callerAsleep{false};
  std::exception_ptr error;
  std::mutex errorMutex;

  void Plan(int items, int minimum, int threadCount) {
    count = items;
    grain = minimum;
    threads = threadCount;
    smallest = std::max(grain, (count + 16 * threads - 1) / (16 * threads));
    next = 0;
    finished = 0;
  }

  // The next range [begin, end); false when none is left.
  bool Take(int& begin, int& end) {
    int at = next.load(std::memory_order_relaxed);
    for (;;) {
      if (at >= count) return false;
      const int left = count - at;
      const int size = std::min(left, std::max(smallest, (left + 2 * threads - 1) / (2 * threads)));
      if (next.compare_exchange_weak(at, at + size, std::memory_order_relaxed)) {
        begin = at;
        end = at + size;
        return true;
      }
    }
  }

  // Runs ranges until none is left.
  void Work() {
    int begin = 0, end = 0;
    while (Take(begin, end)) {
      try {
        (*body)(begin, end);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
      }
      const auto done = static_cast<std::uint32_t>(end - begin);
      if (finished.fetch_add(done) + done == static_cast<std::uint32_t>(count) && callerAsleep.load())
        FutexWakeAll(finished);
    }
  }

  bool Finished() const { return finished.load() == static_cast<std::uint32_t>(count); }

  // The calling thread, its own ranges done, waits for those still running elsewhere: in a busy
  // loop for a while, since they are the small ones at the end and a sleeping thread takes long
  // to wake on a machine whose cores have rested, then asleep, which leaves its core to a thread
  // the machine has stopped in the middle of a range.
  void AwaitFinished() {
    const auto until = std::chrono::steady_clock::now() + kLookout;
    for (int spin = 1; !Finished(); ++spin) {
      Pause();
      if (spin % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    if (Finished()) return;
    callerAsleep = true;
    for (std::uint32_t now; (now = finished.load()) != static_cast<std::uint32_t>(count);) FutexWait(finished, now);
    callerAsleep = false;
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
    const int threads = callingThreadAlone ? 1 : Threads();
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
    job.Plan(count, grain, threads);
    job_.store(&job);
    generation_.fetch_add(1);
    // A thread looking out wakes the others itself once it sees the job.
    if (!watch_.load()) WakeSleepers();

    insideParallelWork = true;
    job.Work();
    insideParallelWork = false;
    job.AwaitFinished();
    // Workers that took the job's address may still be on their way out of it.
    job_.store(nullptr);
    for (int spin = 1; inside_.load() != 0; ++spin) spin % 64 == 0 ? std::this_thread::yield() : Pause();
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  // The cores this process may run on (a container, `taskset` or a batch system may give it
  // fewer than the machine has): more threads than that only take turns on them.
  static int DefaultThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }

  void Start(int workers) {
    if (static_cast<int>(workers_.size()) == workers) return;
    // A new thread counts the jobs from the one about to be posted: one that starts running only
    // after the post still takes part in it.
    const std::uint32_t before = generation_.load();
    for (int i = static_cast<int>(workers_.size()); i < workers; ++i)
      workers_.emplace_back([this, before] { WorkerLoop(before); });
  }

  void Stop() {
    stopping_ = true;
    generation_.fetch_add(1);
    WakeSleepers();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stopping_ = false;
  }

  void WakeSleepers() {
    if (sleepers_.load() != 0) FutexWakeAll(generation_);
  }

  void WorkerLoop(std::uint32_t seen) {
    insideParallelWork = true;
    for (;;) {
      std::uint32_t now = generation_.load();
      // Work often comes in quick succession: one thread looks for it a little before sleeping.
      if (now == seen && TakeWatch(watch_)) {
        const auto until = std::chrono::steady_clock::now() + kLookout;
        for (int spin = 1; (now = generation_.load()) == seen; ++spin) {
          Pause();
          if (spin % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
        watch_ = false;
        // A job posted while this thread looked out has not woken the others.
        if ((now = generation_.load()) != seen) WakeSleepers();
      }
      if (now == seen) {
        sleepers_.fetch_add(1);
        FutexWait(generation_, seen);
        sleepers_.fetch_sub(1);
        continue;
      }
      if (stopping_.load()) return;
      seen = now;
      // Counted in before the job's address is read, so that its caller waits for this thread
      // to leave it; any job still posted may be worked on, whichever post woke this thread.
      inside_.fetch_add(1);
      if (Job* job = job_.load()) job->Work();
      inside_.fetch_sub(1);
    }
  }

  std::mutex configMutex_;
  int wanted_ = DefaultThreads();
  // Held for the whole of one parallel call, so a second caller runs its work alone.
  std::mutex submitMutex_;

  std::vector<std::thread> workers_;
  // Moved on by each job posted and by the stop; the sleepers wait on it.
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<Job*> job_{nullptr};
  std::atomic<int> inside_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> watch_{false};
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

struct HeldPool::State {
  std::atomic<std::uint32_t> posted{0};  // odd while a part is open
  std::atomic<int> inside{0};
  std::atomic<int> sleepers{0};
  std::atomic<bool> watch{false};
  std::atomic<bool> stop{false};
  int threads = 1;
  Job part;

  void WakeSleepers() {
    if (sleepers.load() != 0) FutexWakeAll(posted);
  }

  // Takes each part posted until lead has returned. Between parts one thread looks out for the
  // next in a busy loop for a while and wakes the others when it comes; they sleep until then.
  void StandBy() {
    std::uint32_t seen = 0;
    auto fresh = [&](std::uint32_t count) { return (count & 1) != 0 && count != seen; };
    while (!stop.load()) {
      std::uint32_t now = posted.load();
      if (!fresh(now) && TakeWatch(watch)) {
        const auto until = std::chrono::steady_clock::now() + kLookout;
        for (int look = 1; !fresh(now = posted.load()) && !stop.load(); ++look) {
          Pause();
          if (look % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
        watch = false;
        // A part posted while this thread looked out has not woken the sleepers.
        if (fresh(now = posted.load())) WakeSleepers();
      }
      if (!fresh(now)) {
        sleepers.fetch_add(1);
        if (!stop.load()) FutexWait(posted, now);
        sleepers.fetch_sub(1);
        continue;
      }
      inside.fetch_add(1);
      if (posted.load() == now) part.Work();
      inside.fetch_sub(1);
      seen = now;
    }
  }
};

HeldPool::HeldPool() : state_(std::make_unique<State>()) {}

HeldPool::~HeldPool() = default;

void HeldPool::Run(const std::function<void()>& lead) {
  State& st = *state_;
  const std::thread::id caller = std::this_thread::get_id();
  bool led = false;
  st.stop = false;
  st.threads = ThreadCount();
  ParallelFor(st.threads, 1, [&](int, int) {
    if (std::this_thread::get_id() == caller && !led) {
      led = true;
      struct Stop {
        State& st;
        ~Stop() {
          st.stop = true;
          st.posted.fetch_add(2);
          FutexWakeAll(st.posted);
        }
      } stop{st};
      lead();
      return;
    }
    st.StandBy();
  });
}

void HeldPool::For(int count, int grain, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  State& st = *state_;
  // Threads still inside the last part read what is set up here.
  while (st.inside.load() != 0) Pause();
  st.part.body = &body;
  st.part.Plan(count, std::max(grain, 1), st.threads);
  const std::uint32_t open = st.posted.load() + 1;
  st.posted = open;
  // A thread looking out wakes the others itself once it sees the part.
  if (!st.watch.load()) st.WakeSleepers();
  st.part.Work();
  while (!st.part.Finished()) Pause();
  st.posted = open + 1;
  if (st.part.error) std::rethrow_exception(std::exchange(st.part.error, nullptr));
}

int ThreadCount() { return callingThreadAlone ? 1 : ThePool().Threads(); }

CallingThreadAlone::CallingThreadAlone(bool alone) : before_(callingThreadAlone) { callingThreadAlone = before_ || alone; }

CallingThreadAlone::~CallingThreadAlone() { callingThreadAlone = before_; }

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
