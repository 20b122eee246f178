#pragma once
// Asking for memory ahead of its use, a cache line at a time. The processor's own fetching
// follows a row read from its start; these help where the reads jump: a stroke or a stamp laid
// anywhere on a large picture, the rows of a square asked for before it is scored, the pixel
// under a point the generator will draw a few draws from now.
#include <cstddef>
#include <cstdint>

namespace limnara {

constexpr std::ptrdiff_t kCacheLineBytes = 64;

// Asks for the cache line holding p to be read soon.
inline void PrefetchLine(const void* p) { __builtin_prefetch(p); }

// The same for a line about to be written.
inline void PrefetchLineForWriting(const void* p) { __builtin_prefetch(p, 1); }

// Asks for the line holding the byte `offset` from `base`, which may lie outside any picture
// (a row that does not exist, a column past the edge): no pointer is formed there, and asking
// for memory never faults.
inline void PrefetchLineAt(const void* base, std::ptrdiff_t offset) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) +
                                                   static_cast<std::uintptr_t>(offset)));
}

// Asks for bytes p .. p + bytes - 1 (bytes > 0) to be read soon.
inline void PrefetchSpan(const void* p, std::ptrdiff_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (std::ptrdiff_t at = 0; at < bytes; at += kCacheLineBytes) __builtin_prefetch(c + at);
  __builtin_prefetch(c + bytes - 1);
}

// The same for bytes about to be written.
inline void PrefetchSpanForWriting(const void* p, std::ptrdiff_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (std::ptrdiff_t at = 0; at < bytes; at += kCacheLineBytes) __builtin_prefetch(c + at, 1);
  __builtin_prefetch(c + bytes - 1, 1);
}

// The same with the processor's own request for a line to be written (`prefetchw`), which takes
// the lines out of the other cores' caches: for bytes that threads of the pool read just
// before, written by this one. PrefetchSpanForWriting is only a hint, an ordinary read on the
// baseline processor, but is inlined: take it for lines no other core holds, where this one
// made no difference (measured on the oil pastel and Pencil sketch 4). Kept out of line and out
// of the compiler's sight, which would otherwise drop a call that has no effect it can see.
#if defined(__x86_64__)
__attribute__((target("prfchw"), noipa))
#else
__attribute__((noipa))
#endif
inline void PrefetchSpanToOwn(const void* p, std::ptrdiff_t bytes) { PrefetchSpanForWriting(p, bytes); }

}  // namespace limnara
