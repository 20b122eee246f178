// One picture reader, called directly on the fuzzer's bytes. Built once per reader with
// LIMNARA_FUZZ_DECODER naming it. Any exception other than PictureError, a crash or a
// sanitizer report is a finding; so is an allocation beyond libFuzzer's -malloc_limit_mb.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imageio/picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const limnara::Bitmap bmp = limnara::LIMNARA_FUZZ_DECODER(data, size);
    // A picture that was read has pixels, inside the limits every reader promises.
    if (bmp.Empty() || bmp.Width() > limnara::kMaxPictureSide || bmp.Height() > limnara::kMaxPictureRows)
      std::abort();
  } catch (const limnara::PictureError&) {
  }
  return 0;
}
