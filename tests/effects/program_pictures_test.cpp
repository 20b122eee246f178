#include "effects/program_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "imageio/picture_files.h"

extern char** environ;

using namespace limnara;

namespace {

bool IsPng(const ProgramPictureInfo& info) {
  const std::string_view n = info.fileName;
  return n.substr(n.size() - 4) == ".png";
}

Bitmap Load(const ProgramPictureInfo& info) { return ReadPicture(ProgramPicturesFolder() / info.fileName); }

// Mean of (B + G + R) / 3 over a rectangle.
double MeanGrey(const Bitmap& bmp, int x0, int y0, int w, int h) {
  const int bpp = bmp.BytesPerPixel();
  double sum = 0.0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint8_t* p = bmp.ScanLine(y) + x * bpp;
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  return sum / (static_cast<double>(w) * h);
}

double ChannelMean(const Bitmap& bmp, int channel, int x0, int y0, int w, int h) {
  double sum = 0.0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) sum += bmp.ScanLine(y)[3 * x + channel];
  return sum / (static_cast<double>(w) * h);
}

// Mean absolute difference of the red channel between column a and column b over rows y0..y0+h.
double ColumnStep(const Bitmap& bmp, int a, int b, int y0, int h) {
  double sum = 0.0;
  for (int y = y0; y < y0 + h; ++y) sum += std::abs(bmp.ScanLine(y)[3 * a + 2] - bmp.ScanLine(y)[3 * b + 2]);
  return sum / h;
}

double RowStep(const Bitmap& bmp, int a, int b, int x0, int w) {
  double sum = 0.0;
  for (int x = x0; x < x0 + w; ++x) sum += std::abs(bmp.ScanLine(a)[3 * x + 2] - bmp.ScanLine(b)[3 * x + 2]);
  return sum / w;
}

}  // namespace

TEST(ProgramPicturesTest, EveryPictureExistsWithItsSizeAndFormat) {
  for (const ProgramPictureInfo& info : pictures::kAll) {
    SCOPED_TRACE(std::string(info.fileName));
    ASSERT_TRUE(ProgramPictureExists(info)) << ProgramPicturesFolder();
    const std::vector<std::uint8_t> bytes = ReadWholeFile(ProgramPicturesFolder() / info.fileName);
    EXPECT_EQ(DetectPictureKind(bytes.data(), bytes.size()), IsPng(info) ? PictureKind::Png : PictureKind::Jpeg);
    const Bitmap bmp = DecodePicture(bytes);
    EXPECT_EQ(bmp.Width(), info.width);
    EXPECT_EQ(bmp.Height(), info.height);
    if (info.alpha) {
      EXPECT_EQ(bmp.Format(), PixelFormat::pf32bit);
    } else if (bmp.Format() == PixelFormat::pf32bit) {
      // A PNG without a shape of its own is fully opaque.
      for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) ASSERT_EQ(bmp.ScanLine(y)[4 * x + 3], 255);
    }
    // The loader gives the declared format whatever the file holds.
    EXPECT_EQ(LoadProgramPicture(info).Format(), info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  }
}

// The windows' pictures: coloured, with a shape in the alpha channel that lets the window's
// ground show around it.
TEST(ProgramPicturesTest, WindowPicturesHaveTheirSizeAndAColouredShape) {
  for (const ProgramPictureInfo& info : pictures::kWindowPictures) {
    SCOPED_TRACE(std::string(info.fileName));
    ASSERT_TRUE(ProgramPictureExists(info)) << ProgramPicturesFolder();
    const Bitmap bmp = LoadProgramPicture(info);
    EXPECT_EQ(bmp.Width(), info.width);
    EXPECT_EQ(bmp.Height(), info.height);
    int clear = 0, marked = 0, coloured = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const std::uint8_t* p = bmp.ScanLine(y) + 4 * x;
        if (p[3] == 0) ++clear;
        else ++marked;
        if (p[3] > 0 && (p[0] | p[1] | p[2]) != 0) ++coloured;
      }
    EXPECT_GT(clear, 0);
    EXPECT_GT(marked, 0);
    EXPECT_EQ(coloured, marked);
  }
  // The busy animation's frames are not all alike.
  const Bitmap frames = LoadProgramPicture(pictures::BusyFrames);
  const int h = pictures::kBusyFrameHeight, rowBytes = 4 * pictures::kBusyFrameWidth;
  EXPECT_NE(std::memcmp(frames.ScanLine(7), frames.ScanLine(h * pictures::kBusyFrameCount / 2 + 7), rowBytes), 0);
}

// One drawing at every size: clear corners, an opaque coloured middle, and about the same
// share of the square covered, so the small icons are not a different or a cropped picture.
TEST(ProgramPicturesTest, IconsAreTheSameShapeAtEverySize) {
  double largestCover = 0.0;
  {
    const Bitmap big = LoadProgramPicture(pictures::kIcons.back());
    for (int y = 0; y < big.Height(); ++y)
      for (int x = 0; x < big.Width(); ++x) largestCover += big.ScanLine(y)[4 * x + 3] / 255.0;
    largestCover /= big.Width() * big.Height();
  }
  EXPECT_GT(largestCover, 0.4);
  EXPECT_LT(largestCover, 0.9);
  for (const ProgramPictureInfo& info : pictures::kIcons) {
    SCOPED_TRACE(std::string(info.fileName));
    const Bitmap bmp = LoadProgramPicture(info);
    ASSERT_EQ(bmp.Width(), info.width);
    ASSERT_EQ(bmp.Height(), info.height);
    const int last = info.width - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
      EXPECT_EQ(bmp.ScanLine(y)[4 * x + 3], 0) << x << ", " << y;
    EXPECT_EQ(bmp.ScanLine(info.height / 2)[4 * (info.width / 2) + 3], 255);
    // Mostly the palette's wood: warmer than grey.
    double cover = 0.0, warmth = 0.0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const std::uint8_t* p = bmp.ScanLine(y) + 4 * x;
        cover += p[3] / 255.0;
        warmth += (p[2] - p[0]) * (p[3] / 255.0);
      }
    EXPECT_NEAR(cover / (info.width * info.height), largestCover, 0.08);
    EXPECT_GT(warmth / cover, 30.0);
  }
}

// The installed folder beside the program comes first, the build's second, and the variable
// replaces both; a folder without the pictures is named in the message.
TEST(ProgramPicturesTest, SearchPathAndTheMessageWhenNoFolderHoldsThem) {
  ASSERT_EQ(unsetenv("LIMNARA_PICTURES"), 0);
  const std::vector<std::filesystem::path> folders = ProgramPicturesSearchPath("/opt/lim/bin/limnara");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], std::filesystem::path("/opt/lim/share/limnara/pictures"));
  EXPECT_EQ(folders[1], ProgramPicturesFolder());
  EXPECT_EQ(MissingProgramPicturesMessage(), "");
  EXPECT_EQ(ProgramPicturesSearchPath("").size(), 1u);

  const std::filesystem::path empty = std::filesystem::path(LIMNARA_TEST_TMP) / "no_pictures";
  std::filesystem::create_directories(empty);
  ASSERT_EQ(setenv("LIMNARA_PICTURES", empty.c_str(), 1), 0);
  EXPECT_EQ(ProgramPicturesSearchPath("/opt/lim/bin/limnara"), std::vector<std::filesystem::path>{empty});
  EXPECT_EQ(ProgramPicturesFolder(), empty);
  const std::string message = MissingProgramPicturesMessage();
  EXPECT_NE(message.find("It looked in " + empty.string() + "."), std::string::npos) << message;
  EXPECT_NE(message.find("LIMNARA_PICTURES"), std::string::npos);
  bool found = true;
  LoadProgramPictureOrStandIn(pictures::PaperTiles, found);
  EXPECT_FALSE(found);
  ASSERT_EQ(unsetenv("LIMNARA_PICTURES"), 0);
}

TEST(ProgramPicturesTest, AlphaBrushesAreBlackWithTheirShapeInAlpha) {
  for (const ProgramPictureInfo& info : pictures::kAll) {
    if (!info.alpha) continue;
    SCOPED_TRACE(std::string(info.fileName));
    const Bitmap bmp = Load(info);
    int visible = 0, graded = 0, opaque = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const std::uint8_t* p = bmp.ScanLine(y) + 4 * x;
        if (p[3] == 0) continue;
        ++visible;
        ASSERT_EQ(p[0] | p[1] | p[2], 0) << "at " << x << ", " << y;
        if (p[3] == 255) ++opaque;
        else ++graded;
      }
    const int area = bmp.Width() * bmp.Height();
    EXPECT_GT(visible, area / 5);   // a real mark, not a speck
    EXPECT_LT(visible, area);       // with transparent surroundings
    if (info.fileName == pictures::PaintBrushSim2.fileName) {
      EXPECT_EQ(graded, 0);
      EXPECT_GT(opaque, 0);
    } else {
      EXPECT_GT(graded, visible / 4);  // bristle streaks in the coverage
    }
  }
}

TEST(ProgramPicturesTest, Painting4BrushesFillMostOfTheirPicture) {
  for (const ProgramPictureInfo& info : {pictures::Painting4Brush, pictures::Painting4Brush1, pictures::Painting4Brush2,
                                         pictures::Painting4Brush3}) {
    SCOPED_TRACE(std::string(info.fileName));
    const Bitmap bmp = Load(info);
    // Along the middle row the dab covers most of the length, and its coverage varies across
    // the rows (the streaks run along x).
    int covered = 0;
    for (int x = 0; x < bmp.Width(); ++x) covered += bmp.ScanLine(bmp.Height() / 2)[4 * x + 3] > 0;
    EXPECT_GT(covered, bmp.Width() * 3 / 4);
    const int x = bmp.Width() / 2;
    int lo = 255, hi = 0;
    for (int y = bmp.Height() / 4; y < bmp.Height() * 3 / 4; ++y) {
      lo = std::min<int>(lo, bmp.ScanLine(y)[4 * x + 3]);
      hi = std::max<int>(hi, bmp.ScanLine(y)[4 * x + 3]);
    }
    EXPECT_GT(hi - lo, 40);
  }
}

TEST(ProgramPicturesTest, HatchTilesRunFromDarkestToLightestInReadingOrder) {
  const Bitmap bmp = Load(pictures::HatchTiles);
  double previous = -1.0;
  for (int k = 0; k < 9; ++k) {
    const double mean = MeanGrey(bmp, (k % 3) * 100, (k / 3) * 200, 100, 200);
    EXPECT_GT(mean, previous + 10.0) << "tile " << k;
    previous = mean;
  }
}

TEST(ProgramPicturesTest, PencilShadingsRunFromDarkestToLightestInReadingOrder) {
  const Bitmap bmp = Load(pictures::PencilShadings);
  double previous = -1.0;
  for (int k = 0; k < 10; ++k) {
    const double mean = MeanGrey(bmp, (k % 5) * 256, (k / 5) * 205, 256, 205);
    EXPECT_GT(mean, previous + 10.0) << "tile " << k;
    previous = mean;
  }
}

TEST(ProgramPicturesTest, PencilTextureColumnsAreTonesOfHalfTheirIndex) {
  const Bitmap bmp = Load(pictures::PencilTexture);
  // The sketch reads column 2 x grey: each band of columns averages about half its index.
  for (int band = 0; band < 8; ++band) {
    const int x0 = band * 64;
    const double mean = MeanGrey(bmp, x0, 1, 63, 164);
    EXPECT_NEAR(mean, (x0 + 31.5) / 2.0, 12.0) << "columns from " << x0;
  }
  // Along a column the rows differ: strokes and the gaps between them.
  double sum = 0.0, sum2 = 0.0;
  for (int y = 1; y <= 164; ++y) {
    const int v = bmp.ScanLine(y)[3 * 256];
    sum += v;
    sum2 += v * v;
  }
  const double mean = sum / 164.0;
  EXPECT_GT(std::sqrt(sum2 / 164.0 - mean * mean), 8.0);
}

TEST(ProgramPicturesTest, PaperTilesAreTenSeamlessGrainsAroundNeutralGrey) {
  const Bitmap bmp = Load(pictures::PaperTiles);
  std::vector<std::vector<int>> tiles;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE("tile " + std::to_string(k));
    const int ox = (k % 5) * 256, oy = (k / 5) * 256;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ChannelMean(bmp, c, ox, oy, 256, 256), 128.0, 3.0);
    double sum2 = 0.0;
    std::vector<int> reds;
    for (int y = oy; y < oy + 256; ++y)
      for (int x = ox; x < ox + 256; ++x) {
        const int r = bmp.ScanLine(y)[3 * x + 2];
        reds.push_back(r);
        sum2 += (r - 128.0) * (r - 128.0);
      }
    EXPECT_GT(std::sqrt(sum2 / (256.0 * 256.0)), 5.0);  // real grain, not a flat grey
    // Across the tile's edges the grain goes on as it does between neighbouring columns.
    double inner = 0.0, innerRows = 0.0;
    for (int x = 1; x < 255; ++x) inner += ColumnStep(bmp, ox + x, ox + x + 1, oy, 256) / 254.0;
    for (int y = 1; y < 255; ++y) innerRows += RowStep(bmp, oy + y, oy + y + 1, ox, 256) / 254.0;
    EXPECT_LT(ColumnStep(bmp, ox + 255, ox, oy, 256), 1.6 * inner + 1.0);
    EXPECT_LT(RowStep(bmp, oy + 255, oy, ox, 256), 1.6 * innerRows + 1.0);
    tiles.push_back(std::move(reds));
  }
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b) {
      double diff = 0.0;
      for (std::size_t i = 0; i < tiles[a].size(); ++i) diff += std::abs(tiles[a][i] - tiles[b][i]);
      EXPECT_GT(diff / tiles[a].size(), 4.0) << "tiles " << a << " and " << b;
    }
}

TEST(ProgramPicturesTest, BrushSheetHoldsThirtyEightDarkMarksOnWhite) {
  const Bitmap bmp = Load(pictures::BrushCells);
  for (int t = 0; t < 40; ++t) {
    SCOPED_TRACE("cell " + std::to_string(t));
    const int ox = (t % 5) * 250, oy = (t / 5) * 250;
    int ink = 0, darkest = 255, outside = 255;
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 250; ++x) {
        const int r = bmp.ScanLine(oy + y)[3 * (ox + x) + 2];
        ink += r < 245;
        darkest = std::min(darkest, r);
        // A turned mark must not lose paint at the corners: outside the inscribed disc the
        // cell is white.
        if (std::hypot(x - 124.5, y - 124.5) > 124.0) outside = std::min(outside, r);
      }
    EXPECT_GE(outside, 245);
    if (t < 38) {
      EXPECT_GT(ink, 250 * 250 / 20);
      EXPECT_LT(darkest, 60);
    } else {
      EXPECT_EQ(ink, 0);
    }
  }
}

TEST(ProgramPicturesTest, PencilStrokesAreDarkLinesOnWhite) {
  const Bitmap straight = Load(pictures::PencilStroke);
  const Bitmap curved = Load(pictures::PencilStroke2);
  auto red = [](const Bitmap& b, int x, int y) { return static_cast<int>(b.ScanLine(y)[x * b.BytesPerPixel() + 2]); };
  // The straight line crosses the whole width through the middle rows and nothing else.
  for (int x = 0; x < 100; ++x) {
    int darkest = 255;
    for (int y = 45; y <= 54; ++y) darkest = std::min(darkest, red(straight, x, y));
    EXPECT_LE(darkest, 200) << "column " << x;
    for (int y : {0, 20, 40, 60, 80, 99}) EXPECT_GT(red(straight, x, y), 240) << x << ", " << y;
  }
  // The curved one tapers: dark in the middle, faint or absent at its very ends, and its
  // middle lies above its ends.
  auto darkestRow = [&](int x, int& row) {
    int darkest = 255;
    for (int y = 0; y < 100; ++y)
      if (red(curved, x, y) < darkest) {
        darkest = red(curved, x, y);
        row = y;
      }
    return darkest;
  };
  int midRow = 0, endRow = 0, edgeRow = 0;
  EXPECT_LT(darkestRow(50, midRow), 120);
  EXPECT_GT(darkestRow(3, edgeRow), darkestRow(50, midRow) + 60);
  darkestRow(15, endRow);
  EXPECT_LE(midRow + 3, endRow);
}

TEST(ProgramPicturesTest, SurfacesHaveTheToneTheirReadersExpect) {
  // The vintage effect leaves a pixel unchanged where the old paper's red is 190.
  const Bitmap paper = Load(pictures::OldPaper);
  EXPECT_NEAR(ChannelMean(paper, 2, 0, 0, paper.Width(), paper.Height()), 190.0, 3.0);
  EXPECT_GT(ChannelMean(paper, 2, 0, 0, paper.Width(), paper.Height()),
            ChannelMean(paper, 0, 0, 0, paper.Width(), paper.Height()) + 20.0);  // yellowed
  // The pastel stroke: pure white around a dark stroke that covers a good part of the picture.
  const Bitmap pastel = Load(pictures::PastelStroke);
  int stroke = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x) stroke += pastel.ScanLine(y)[3 * x + 2] < 250;
  EXPECT_GT(stroke, 500 * 500 / 8);
  EXPECT_LT(stroke, 500 * 500 / 2);
  EXPECT_LT(MeanGrey(pastel, 230, 230, 40, 40), 140.0);
  EXPECT_GE(MeanGrey(pastel, 0, 0, 30, 30), 254.0);
  // Paint textures: grey pictures with real structure.
  for (const ProgramPictureInfo& info : {pictures::WatercolorTexture, pictures::ImpastoTexture}) {
    SCOPED_TRACE(std::string(info.fileName));
    const Bitmap bmp = Load(info);
    double sum = 0.0, sum2 = 0.0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
        ASSERT_LE(std::abs(p[0] - p[2]), 2);
        sum += p[2];
        sum2 += p[2] * p[2];
      }
    const double n = static_cast<double>(bmp.Width()) * bmp.Height();
    EXPECT_GT(std::sqrt(sum2 / n - (sum / n) * (sum / n)), 10.0);
  }
}

#ifdef LIMNARA_PICTURE_GENERATOR
namespace {

int RunGenerator(const std::filesystem::path& folder) {
  std::string program = LIMNARA_PICTURE_GENERATOR, target = folder.string();
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ProgramPicturesTest, GeneratorGivesTheSameBytesEveryRun) {
  const std::filesystem::path base = std::filesystem::path(LIMNARA_TEST_TMP) / "pictures";
  std::filesystem::remove_all(base);
  ASSERT_EQ(RunGenerator(base / "first"), 0);
  ASSERT_EQ(RunGenerator(base / "second"), 0);
  std::vector<ProgramPictureInfo> every(pictures::kAll.begin(), pictures::kAll.end());
  every.insert(every.end(), pictures::kWindowPictures.begin(), pictures::kWindowPictures.end());
  every.insert(every.end(), pictures::kIcons.begin(), pictures::kIcons.end());
  for (const ProgramPictureInfo& info : every) {
    SCOPED_TRACE(std::string(info.fileName));
    const auto first = ReadWholeFile(base / "first" / info.fileName);
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == ReadWholeFile(base / "second" / info.fileName));
  }
  std::filesystem::remove_all(base);
}
#endif
