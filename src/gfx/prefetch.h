#pragma once
// Asking for memory ahead of its use, a cache line at a time. The processor's own fetching
// follows a row read from its start; these help where the reads jump: a stroke or a stamp laid
// anywhere on a large picture, the rows of a square asked for before it is scored.
#include <cstddef>

namespace limnara {

constexpr std::ptrdiff_t kCacheLineBytes = 64;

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

}  // namespace limnara
