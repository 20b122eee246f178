// Small files that claim enormous pictures end in a clear error and cost what their bytes are
// worth, not what their headers claim. The cost is measured by the allocations of the read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "imageio/picture_files.h"
#include "picture_test_helpers.h"
#include "support/allocation_counter.h"

namespace limnara {
namespace {

using fixtures::Bytes;

// A file of a few hundred bytes may cost a few megabytes, never more.
constexpr std::size_t kSmallFileBudget = 8u << 20;

struct ReadCost {
  std::string error;  // empty when the picture was read
  std::size_t peakBytes = 0;
};

ReadCost Read(const std::filesystem::path& file) {
  ReadCost cost;
  testing::AllocationPeak peak;
  try {
    ReadPicture(file);
  } catch (const PictureError& e) {
    cost.error = e.what();
  }
  cost.peakBytes = peak.Bytes();
  return cost;
}

ReadCost Decode(const Bytes& bytes) {
  ReadCost cost;
  testing::AllocationPeak peak;
  try {
    DecodePicture(bytes);
  } catch (const PictureError& e) {
    cost.error = e.what();
  }
  cost.peakBytes = peak.Bytes();
  return cost;
}

TEST(HostileFiles, TheCountingSeesAPicture) {
  ASSERT_TRUE(testing::CountingAllocations());
  testing::AllocationPeak peak;
  { Bitmap big(1000, 1000); }
  EXPECT_GE(peak.Bytes(), 3'000'000u);
}

// Every file in the folder once made a reader misbehave; the named ones are the cases that
// made these limits necessary.
TEST(HostileFiles, RegressionInputsFailQuicklyAndCheaply) {
  const std::map<std::string, const char*> expected = {
      // A text chunk that claims 1.76 GB, in a 45-byte file.
      {"png_text_chunk_claims_1_7_gb.png", "ends too early"},
      // Headers claiming 30000 x 13333 over a few bytes of pixel data.
      {"png_claims_30000x13333.png", "too few for the 399990000 pixels"},
      {"gif_claims_30000x13333.gif", "too few for the 399990000 pixels"},
      {"jpeg_claims_30000x13333.jpg", "too few for the 399990000 pixels"},
      // Valid arithmetic-coded pictures of one flat grey.
      {"jpeg_flat_12304x14745.jpg", "too few for the 181422480 pixels"},
      {"jpeg_flat_24112x2933.jpg", "too few for the 70720496 pixels"},
  };
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LIMNARA_PICTURE_REGRESSIONS)) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md") continue;
    SCOPED_TRACE(name);
    const ReadCost cost = Read(entry.path());
    EXPECT_LT(cost.peakBytes, kSmallFileBudget);
    const auto it = expected.find(name);
    if (it == expected.end()) continue;
    ++seen;
    EXPECT_NE(cost.error.find(it->second), std::string::npos) << cost.error;
  }
  EXPECT_EQ(seen, expected.size());
}

// The limits refuse no real file: a flat white picture, the most a writer can compress, at a
// size beyond the megapixel any file may hold, so that the proportion decides.
TEST(HostileFiles, FlatPicturesBeyondAMegapixelAreRead) {
  Bitmap white(3000, 1000);
  const Bytes png = EncodePng(white);
  const Bytes jpeg = EncodeJpeg(white);
  for (const Bytes* file : {&png, &jpeg}) {
    const ReadCost cost = Decode(*file);
    EXPECT_EQ(cost.error, "");
    // The picture itself, and not much more.
    EXPECT_LT(cost.peakBytes, 3 * white.ByteCount());
  }
}

TEST(HostileFiles, ACutFileCostsWhatItHolds) {
  // A large valid picture cut to a few hundred bytes: the header still tells the full size.
  const Bitmap picture = fixtures::PatternPicture(2400, 1200);
  for (const Bytes& whole : {EncodePng(picture), EncodeJpeg(picture)}) {
    const ReadCost cost = Decode(Bytes(whole.begin(), whole.begin() + 600));
    EXPECT_NE(cost.error, "");
    EXPECT_LT(cost.peakBytes, kSmallFileBudget);
  }
}

}  // namespace
}  // namespace limnara
