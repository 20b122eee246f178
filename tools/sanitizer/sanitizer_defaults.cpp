// Every sanitized program of the build reads the suppressions file by itself, so that a run
// started by the build (the test listing), by ctest or by hand needs no environment for it.
// LSAN_OPTIONS still adds to or overrides these defaults. Weak, because a program links the
// archive once for each library that brings it along.
extern "C" [[gnu::weak]] const char* __lsan_default_options() {
  return "suppressions=" LIMNARA_LSAN_SUPPRESSIONS;
}
