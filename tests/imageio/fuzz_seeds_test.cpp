// The fuzzers start from the seed pictures in fuzz/corpus: each must be a picture the readers
// take whole, or the fuzzers spend their inputs on the first check that refuses it.
#include <gtest/gtest.h>

#include <filesystem>

#include "imageio/picture_files.h"

namespace limnara {
namespace {

TEST(FuzzSeeds, EverySeedPictureIsRead) {
  for (const char* reader : {"bmp", "gif", "jpeg", "png"}) {
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(LIMNARA_FUZZ_CORPUS) / reader)) {
      SCOPED_TRACE(entry.path().string());
      EXPECT_NO_THROW(ReadPicture(entry.path()));
      ++seen;
    }
    EXPECT_GT(seen, 0u) << reader;
  }
}

}  // namespace
}  // namespace limnara
