// A program that leaks twice on purpose: once inside fontconfig, which the suppressions
// cover, and once in its own code, which they must not. leak_check.sh expects the second
// leak reported and the first one suppressed.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

// Kept out of line so that the report names it.
[[gnu::noinline]] char* LeakOfOurOwn() {
  char* block = new char[4096];
  std::memset(block, 1, 4096);
  return block;
}

}  // namespace

int main() {
  if (void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW)) {
    using Init = void* (*)();
    if (auto init = reinterpret_cast<Init>(dlsym(fontconfig, "FcInitLoadConfigAndFonts"))) init();
  } else {
    std::fprintf(stderr, "leak_probe: fontconfig not found, only our own leak is made\n");
  }
  volatile char* lost = LeakOfOurOwn();
  lost = nullptr;
  (void)lost;
  return 0;
}
