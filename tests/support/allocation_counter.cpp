/*
 * Keeps two process-wide byte totals, the amount held now and the highest amount reached, and lets
 * the two measuring classes report them relative to their own start. Under AddressSanitizer its
 * hooks feed the totals; otherwise the allocation functions defined here do, passing the work on
 * to the C library. Making an AllocationPeak resets the shared peak, so peak measurements must not
 * overlap.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define LIMNARA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIMNARA_ASAN 1
#endif
#endif

#ifdef LIMNARA_ASAN
// The sanitizer runtime's own interface; g++ ships the library without its header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                               void (*onFree)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#else
#include <malloc.h>
#endif

namespace {

// Both totals are constant-initialised, so they are ready for allocations made before other static
// objects are constructed.
std::atomic<std::size_t> current{0};
std::atomic<std::size_t> peak{0};

void Took(std::size_t bytes) {
  // fetch_add gives the old value, so bytes is added once more: 100 held and 50 taken makes now
  // 150.
  const std::size_t now = current.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::size_t high = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads high, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
}

void Gave(std::size_t bytes) { current.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace

#ifdef LIMNARA_ASAN

// AddressSanitizer owns malloc; it reports every allocation and release to these hooks.
namespace {
void OnMalloc(const volatile void* ptr, std::size_t size) {
  if (ptr) Took(size);
}
void OnFree(const volatile void* ptr) {
  // The hook receives no size, so the runtime is asked for it.
  if (ptr) Gave(__sanitizer_get_allocated_size(ptr));
}
const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace

bool limnara::testing::CountingAllocations() { return installed != 0; }

#else

// Without a sanitizer, this program's own malloc family stands in front of the C library's,
// which every library the program loads then calls as well.
extern "C" {
// The C library's own entry points; calling malloc from the malloc below would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

static void* Counted(void* p) {
  // The usable size may exceed the request, but free can read the same figure again, so both sides
  // balance.
  if (p) Took(malloc_usable_size(p));
  return p;
}

void* malloc(std::size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(std::size_t n, std::size_t size) { return Counted(__libc_calloc(n, size)); }
void free(void* p) {
  if (p) Gave(malloc_usable_size(p));
  __libc_free(p);
}
void* realloc(void* p, std::size_t size) {
  // Read beforehand, because the old block may be gone after the call.
  const std::size_t before = p ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, size);
  // A failed resize leaves the old block alive and counted; size 0 releases it although the result
  // is null.
  if (q || size == 0) Gave(before);
  return Counted(q);
}
void* memalign(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  // The error is the return value, and the caller's pointer stays untouched.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

bool limnara::testing::CountingAllocations() { return true; }

#endif

limnara::testing::AllocationPeak::AllocationPeak() : start_(current.load(std::memory_order_relaxed)) {
  peak.store(start_, std::memory_order_relaxed);
}

std::size_t limnara::testing::AllocationPeak::Bytes() const {
  const std::size_t high = peak.load(std::memory_order_relaxed);
  // A later AllocationPeak may have reset the peak below this start, where the unsigned difference
  // would wrap.
  return high > start_ ? high - start_ : 0;
}

limnara::testing::AllocationHeld::AllocationHeld() : start_(current.load(std::memory_order_relaxed)) {}

std::ptrdiff_t limnara::testing::AllocationHeld::Bytes() const {
  // Both sides are made signed first, so a fall from 500 to 300 reads -200.
  return static_cast<std::ptrdiff_t>(current.load(std::memory_order_relaxed)) - static_cast<std::ptrdiff_t>(start_);
}
